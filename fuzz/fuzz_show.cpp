// fuzz_show.cpp - zqkshow's reader over any file; an exact source must compile back.
//
// A file that passes the structure check is listed, budgeted and decompiled. When the decompiler
// says its source is exact, that source is compiled again and must give the same bytes
// apart from the file ids, which come from the clock.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/same_file.h"
#include "compile/compile_source.h"
#include "setup/driver.h"
#include "setup/setup_run.h"
#include "show/area_budget.h"
#include "show/config_check.h"
#include "show/config_items.h"
#include "show/listing.h"
#include "show/decompiler.h"

static char* scratch_folder() {
  static char folder[] = "/tmp/zqk-fuzz-show-XXXXXX";
  return folder;
}

static void remove_scratch_folder() {
  const std::string folder = scratch_folder();
  unlink((folder + "/ZQK.CNF").c_str());
  rmdir(folder.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (mkdtemp(scratch_folder()) == nullptr) std::abort();
  std::atexit(remove_scratch_folder);
  return 0;
}

// Compiles the decompiled source in the scratch folder and compares it with the file it
// came from.
static void check_round_trip(const std::uint8_t* data, std::size_t size, const std::string& source) {
  const int home = open(".", O_RDONLY | O_DIRECTORY);
  if (home < 0 || chdir(scratch_folder()) != 0) std::abort();
  expect_compiles_back(source, data, size);
  if (fchdir(home) != 0) std::abort();
  close(home);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  show_run run{};
  run.name = "FUZZ.BIN";
  run.out = std::fopen("/dev/null", "w");
  if (run.out == nullptr) std::abort();
  if (check_config_file(run, data, size)) {
    list_config_file(run);
    print_area_budget(run);
    if (config_items(run).empty()) std::abort();
    std::fclose(run.out);

    std::string source;
    if (decompiled_source(run, source) == 0) check_round_trip(data, size, source);
  }
  if (run.out != nullptr) std::fclose(run.out);
  return 0;
}

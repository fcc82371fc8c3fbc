// fuzz_compile.cpp - the whole compile of a source and its includes, in-process.
//
// The input is the main file ZQK.CNF, optionally followed by included files: each
// "\n#file\n" starts the next of INC1.CNF, INC2.CNF, ... so the fuzzer can nest includes.
// A source that compiles is written out as the driver writes it; that file must pass
// zqkshow's structure check, and where zqkshow calls its decompiled source exact, that
// source must compile back to the same bytes apart from the file ids.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/same_file.h"
#include "compile/compile_source.h"
#include "setup/driver.h"
#include "setup/output_file.h"
#include "setup/setup_run.h"
#include "show/config_check.h"
#include "show/decompiler.h"
#include "source/string_area.h"

static constexpr char file_mark[] = "\n#file\n";
static constexpr char output_name[] = "OUT.BIN";

static void write_whole(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, size, 1, file) != 1) std::abort();
  std::fclose(file);
}

// The scratch folder of this fuzzing process, removed when it exits.
static char* scratch_folder() {
  static char folder[] = "/tmp/zqk-fuzz-compile-XXXXXX";
  return folder;
}

static void remove_scratch_folder() {
  std::string folder = scratch_folder();
  for (int index = 0; index < 8; ++index) {
    const std::string name = index == 0 ? "ZQK.CNF" : "INC" + std::to_string(index) + ".CNF";
    unlink((folder + "/" + name).c_str());
  }
  unlink((folder + "/" + output_name).c_str());
  rmdir(scratch_folder());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (mkdtemp(scratch_folder()) == nullptr) std::abort();
  std::atexit(remove_scratch_folder);
  return 0;
}

// Includes are named relative to the current folder, so each input runs inside the
// scratch folder; the fuzzer's own corpus paths are relative to where it started.
struct in_scratch_folder {
  in_scratch_folder() : home(open(".", O_RDONLY | O_DIRECTORY)) {
    if (home < 0 || chdir(scratch_folder()) != 0) std::abort();
  }
  ~in_scratch_folder() {
    if (fchdir(home) != 0) std::abort();
    close(home);
  }
  int home;
};

static std::string read_whole(const char* name) {
  std::string bytes;
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) std::abort();
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
  }
  std::fclose(file);
  return bytes;
}

// The written file is one zqkshow accepts; an exact decompiled source gives it back.
static void check_written_file(const std::string& file) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  show_run shown{};
  shown.name = output_name;
  shown.out = std::fopen("/dev/null", "w");
  if (shown.out == nullptr) std::abort();
  if (!check_config_file(shown, bytes, file.size())) std::abort();
  std::fclose(shown.out);

  std::string source;
  if (decompiled_source(shown, source) == 0) expect_compiles_back(source, bytes, file.size());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const in_scratch_folder inside;
  const std::uint8_t* end = data + size;
  const std::uint8_t* start = data;
  const std::size_t mark_length = sizeof file_mark - 1;
  for (int index = 0; index < 8; ++index) {
    const std::uint8_t* cut = end;
    for (const std::uint8_t* p = start; p + mark_length <= end; ++p) {
      if (std::memcmp(p, file_mark, mark_length) == 0) {
        cut = p;
        break;
      }
    }
    const std::string name = index == 0 ? "ZQK.CNF" : "INC" + std::to_string(index) + ".CNF";
    write_whole(name, start, static_cast<std::size_t>(cut - start));
    if (cut == end) break;
    start = cut + mark_length;
  }

  auto run = std::make_unique<setup_run>();
  run->out = std::fopen("/dev/null", "w");
  if (run->out == nullptr) std::abort();
  int status = 0;
  try {
    start_run(*run);
    compile_source(*run, run->source_name);
    complete_header(*run);
    run->output_name = output_name;
    write_config_file(*run);
  } catch (const fatal_stop& stop) {
    status = stop.status;
  }
  if (status != 0 && status != 1) std::abort();
  if (run->area_used > string_area_bytes) std::abort();
  if (status == 0 && run->header.area_size != run->area_used) std::abort();
  finish_run(*run);
  std::fclose(run->out);
  if (status == 0) {
    check_written_file(read_whole(output_name));
    unlink(output_name);
  }
  return 0;
}

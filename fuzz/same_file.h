// same_file.h - whether a finished compile gives back a file byte for byte, file ids apart,
// and the round trip through zqkshow's decompiler that both compile fuzzers make.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compile/compile_source.h"
#include "layout/config_header.h"
#include "setup/driver.h"
#include "setup/setup_run.h"
#include "show/decompiler.h"

// The ids are stamps of each compile, so they are taken from the file before comparing.
inline bool compiles_to(const setup_run& run, const unsigned char* file, std::size_t size) {
  if (size != config_header_bytes + run.area_used || run.header.area_size != run.area_used) {
    return false;
  }
  std::vector<unsigned char> again(size);
  encode_config_file(run.header, run.string_area, again.data());
  for (std::size_t k = 0; k < file_table_entries; ++k) {
    const std::size_t id = file_id_offset(k);
    std::memcpy(again.data() + id, file + id, file_id_bytes);
  }
  return std::memcmp(again.data(), file, size) == 0;
}

// The source zqkshow writes for the checked file of run; returns the count of stored values
// no source line can give, 0 when the source is exact.
inline unsigned decompiled_source(show_run& run, std::string& source) {
  char* text = nullptr;
  std::size_t size = 0;
  run.out = open_memstream(&text, &size);
  if (run.out == nullptr) std::abort();
  const unsigned impossible = write_config_source(run);
  std::fclose(run.out);
  run.out = nullptr;
  source.assign(text, size);
  std::free(text);
  return impossible;
}

// Compiles source as ZQK.CNF in the current folder; it must compile, to file byte for byte
// apart from the file ids. An exact decompiled source that does not is the fault sought.
inline void expect_compiles_back(const std::string& source, const unsigned char* file,
                                 std::size_t size) {
  std::FILE* written = std::fopen("ZQK.CNF", "wb");
  if (written == nullptr || std::fwrite(source.data(), 1, source.size(), written) != source.size())
    std::abort();
  std::fclose(written);
  auto run = std::make_unique<setup_run>();
  run->out = std::fopen("/dev/null", "w");
  if (run->out == nullptr) std::abort();
  try {
    start_run(*run);
    compile_source(*run, run->source_name);
    complete_header(*run);
  } catch (const fatal_stop&) {
    std::abort();
  }
  if (!compiles_to(*run, file, size)) std::abort();
  finish_run(*run);
  std::fclose(run->out);
}

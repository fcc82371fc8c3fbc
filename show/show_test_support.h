// show_test_support.h - compiles sources in-process and shows the result, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "layout/config_header.h"
#include "compile/compile_source.h"
#include "setup/driver.h"
#include "show/config_check.h"
#include "show/listing.h"
#include "show/decompiler.h"
#include "tests/compile_support.h"

// Named source files; the first is the main file.
using source_files = std::vector<std::pair<std::string, std::string>>;

struct compile_result {
  int status;
  std::string report;
  std::string bytes;  // the header and the used area, as zqksetup would write them
};

// Compiles in a fresh scratch folder and completes the header the way the driver does.
inline compile_result compile_sources(const source_files& files) {
  scratch_dir dir;
  for (const auto& [name, text] : files) write_file(dir / name, text);
  const enter_dir inside(dir.path());
  run_holder run;
  compile_result result{run.compile(files.front().first), "", ""};
  result.report = run.output();
  if (result.status != 0) return result;
  complete_header(*run);
  std::vector<unsigned char> file(config_header_bytes + run->header.area_size);
  encode_config_file(run->header, run->string_area, file.data());
  result.bytes.assign(file.begin(), file.end());
  return result;
}

inline compile_result compile_source_text(const std::string& text) {
  return compile_sources({{"ZQK.CNF", text}});
}

struct shown {
  bool accepted;       // the structure check passed
  unsigned problems;   // values no source line can give
  std::string output;  // the refusal, the listing or the source
};

// Runs the reader in-process over exactly these bytes.
inline shown show_bytes(const std::string& bytes, bool source) {
  // A buffer of the file's own size, so a read past its end is one a sanitizer sees.
  std::vector<unsigned char> file(bytes.begin(), bytes.end());
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  auto run = std::make_unique<show_run>();
  run->name = "ZQKCNF.BIN";
  run->out = out;
  shown result{check_config_file(*run, file.data(), file.size()), 0, ""};
  if (!result.accepted) {
    std::fputs(run->why, out);
  } else if (source) {
    result.problems = write_config_source(*run);
  } else {
    result.problems = list_config_file(*run);
  }
  std::fclose(out);
  result.output.assign(text, length);
  std::free(text);
  return result;
}

// The sources as one text, for a failure message.
inline std::string all_files(const source_files& files) {
  std::string all;
  for (const auto& [name, text] : files) all += "=== " + name + "\n" + text;
  return all;
}

// Compiles, decompiles and compiles the recovered source; the two files must match.
inline void expect_round_trip(const source_files& files) {
  const compile_result first = compile_sources(files);
  ASSERT_EQ(first.status, 0) << first.report << all_files(files);
  const shown source = show_bytes(first.bytes, true);
  ASSERT_TRUE(source.accepted) << source.output;
  ASSERT_EQ(source.problems, 0u) << source.output;
  const compile_result again = compile_source_text(source.output);
  ASSERT_EQ(again.status, 0) << again.report << "\n" << source.output;
  EXPECT_EQ(without_file_ids(again.bytes), without_file_ids(first.bytes)) << source.output;
}

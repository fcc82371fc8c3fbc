// output_faults_test.cpp - zqkdump with a standard output that is closed or full.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/test_support.h"

namespace {

// A stored message: 190 header bytes with names and subject, then a text.
std::string message(const std::string& text) {
  std::string bytes(190, '\0');
  bytes.replace(0, 5, "sysop");
  bytes.replace(36, 3, "ALL");
  bytes.replace(72, 5, "Hello");
  return bytes + text;
}

TEST(DumpOutputFaults, ClosedOrFullOutputEndsWithoutHarm) {
  const struct {
    const char* name;
    std::function<void()> before_exec;
  } rows[] = {
      {"closed", [] { close(1); }},
      {"full", [] {
         const int full = open("/dev/full", O_WRONLY);
         if (full >= 0) dup2(full, 1);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_dir dir;
    std::vector<std::string> files;
    for (int i = 1; i <= 20; ++i) {
      files.push_back(message(std::string(3000, 'x') + "\n" + std::to_string(i)));
      write_file(dir / (std::to_string(i) + ".MSG"), files.back());
    }
    const program_result result = run_program(ZQKDUMP_PATH, {"*.MSG"}, dir.path(), row.before_exec);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    for (int i = 1; i <= 20; ++i) {
      EXPECT_TRUE(read_file(dir / (std::to_string(i) + ".MSG")) == files[i - 1]) << i;
    }
  }
}

}  // namespace

// output_faults_test.cpp - zqkdump with a standard output that is closed or full.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/test_support.h"

namespace {

// A stored message with names and subject.
std::string message(const std::string& text) {
  using namespace msg_field;
  return stored_message({{from, "sysop"}, {to, "ALL"}, {subject, "Hello"}}, text);
}

TEST(DumpOutputFaults, ClosedOrFullOutputEndsWithoutHarm) {
  const struct {
    const char* name;
    std::function<void()> before_exec;
  } rows[] = {
      {"closed", [] { close(1); }},
      {"full", stdout_to_full},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_dir dir;
    std::vector<std::string> files;
    for (int i = 1; i <= 20; ++i) {
      // Twenty messages of over 3000 bytes give more than 60,000 bytes to dump, and the number at
      // the end makes each file different from the others.
      files.push_back(message(std::string(3000, 'x') + "\n" + std::to_string(i)));
      write_file(dir / (std::to_string(i) + ".MSG"), files.back());
    }
    const program_result result = run_program(ZQKDUMP_PATH, {"*.MSG"}, dir.path(), row.before_exec);
    // Lost output is not counted as a failure: the status stays 0 and nothing is told.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    for (int i = 1; i <= 20; ++i) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing two whole messages; the number
      // i names the file instead.
      EXPECT_TRUE(read_file(dir / (std::to_string(i) + ".MSG")) == files[i - 1]) << i;
    }
  }
}

}  // namespace

// datafiles_e2e_test.cpp - the built zqksetup making the temp, ident and user files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>

#include "tests/child_run.h"
#include "tests/language_source.h"
#include "tests/test_support.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;

// The smallest complete source; entries 0, 5 and 10 name the user, temp and ident files.
std::string source(int ident_kilobytes = 100) {
  return source_text({.ports = default_port_line() + "\nConsole\n",
                      .files = "USERS.DAT\nF1.DAT\nF2.DAT\nF3.DAT\nF4.DAT\nTEMP.DAT\n"
                               "F6.DAT\nF7.DAT\nF8.DAT\nF9.DAT\nIDENT.DAT\n",
                      .numbers = std::to_string(ident_kilobytes) + "\n2\n2\n2\n0\n300\n300\n300\n0\n"});
}

// The smallest complete source with these user, temp and ident file names.
std::string source_naming(const std::string& user, const std::string& temp,
                          const std::string& ident) {
  return source_text({.ports = default_port_line() + "\nConsole\n",
                      .files = user + "\nF1.DAT\nF2.DAT\nF3.DAT\nF4.DAT\n" + temp +
                               "\nF6.DAT\nF7.DAT\nF8.DAT\nF9.DAT\n" + ident + "\n"});
}

const std::string temp_line = "Creating a NEW temp file..TEMP.DAT\n";
const std::string ident_lines =
    "Creating a NEW ident file. (AND FILLING PLEASE WAIT).IDENT.DAT\n..OK filled ident\n)";
const std::string user_line = "\nCreating a NEW user file..USERS.DAT\n";

class DataFilesRun : public ::testing::Test {
 protected:
  void SetUp() override { write_file(dir_ / "ZQK.CNF", source()); }
  program_result run(const std::function<void()>& before_exec = {}) {
    return run_program(zqksetup, {}, dir_.path(), before_exec);
  }
  scratch_dir dir_;
};

TEST_F(DataFilesRun, FirstRunMakesAllThreeAndASecondChangesNone) {
  const unsigned long before = static_cast<unsigned long>(std::time(nullptr));
  const program_result first = run();
  const unsigned long after = static_cast<unsigned long>(std::time(nullptr));
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(first.output.ends_with(temp_line + ident_lines + user_line + closing_lines))
      << first.output;

  EXPECT_EQ(read_file(dir_ / "TEMP.DAT"), "");
  EXPECT_EQ(read_file(dir_ / "IDENT.DAT"), std::string(100000, '\0'));
  const std::string users = read_file(dir_ / "USERS.DAT");
  ASSERT_EQ(users.size(), 512u);
  std::string expected(512, '\0');
  expected[0] = 3;  // u16 user count
  expected[2] = 6;
  const struct {
    std::size_t at;
    std::string call;
    char level;
  } records[] = {{128, std::string("SYSOP\0", 6), 10}, {256, "TMPUSR", 0}, {384, "ZQKSYS", 0}};
  for (const auto& r : records) {
    expected.replace(r.at + 4, 6, r.call);
    expected.replace(r.at + 10, 6, "?_name");
    expected.replace(r.at + 32, 4, users.substr(r.at + 32, 4));  // created_time, checked below
    expected[r.at + 75] = r.level;
    EXPECT_GE(u32_at(users, r.at + 32), before);
    EXPECT_LE(u32_at(users, r.at + 32), after);
  }
  EXPECT_EQ(users, expected);

  const program_result second = run();
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(second.output.find("Creating"), std::string::npos) << second.output;
  EXPECT_EQ(read_file(dir_ / "USERS.DAT"), users);
  EXPECT_EQ(read_file(dir_ / "IDENT.DAT"), std::string(100000, '\0'));
}

TEST_F(DataFilesRun, FailedIdentFillLeavesNoIdentAndTheNextRunMakesItWhole) {
  // The compiled file fits under the limit; the ident file does not.
  const program_result limited = run(limit_file_size(50000));
  EXPECT_EQ(limited.status, 1);
  EXPECT_TRUE(limited.output.ends_with(
      temp_line +
      "Creating a NEW ident file. (AND FILLING PLEASE WAIT).IDENT.DAT\n" +
      error_at_end(source(), "Sorry couldnt fill ident file")))
      << limited.output;
  EXPECT_FALSE(file_exists(dir_ / "IDENT.DAT"));
  EXPECT_FALSE(file_exists(dir_ / "USERS.DAT"));
  EXPECT_EQ(read_file(dir_ / "TEMP.DAT"), "");

  const program_result next = run();
  ASSERT_EQ(next.status, 0) << next.output;
  EXPECT_TRUE(next.output.ends_with(ident_lines + user_line + closing_lines)) << next.output;
  EXPECT_EQ(read_file(dir_ / "IDENT.DAT"), std::string(100000, '\0'));
  EXPECT_EQ(read_file(dir_ / "USERS.DAT").size(), 512u);
}

TEST_F(DataFilesRun, LargestIdentFileUnderALimitIsTakenBack) {
  write_file(dir_ / "ZQK.CNF", source(32767));
  const program_result limited = run(limit_file_size(32766999));  // one byte short
  EXPECT_EQ(limited.status, 1);
  EXPECT_TRUE(limited.output.ends_with("Sorry couldnt fill ident file\n")) << limited.output;
  EXPECT_FALSE(file_exists(dir_ / "IDENT.DAT"));
}

// Data files in a folder of their own, and two names of one file: the second finds the file
// the first made, as a file that exists, and leaves it as it is.
TEST_F(DataFilesRun, NamesInAnotherFolderOrOfTheSameFile) {
  const std::string made_lines = "Creating a NEW temp file..%T\n"
                                 "Creating a NEW ident file. (AND FILLING PLEASE WAIT).%I\n"
                                 "..OK filled ident\n)\nCreating a NEW user file..%U\n";
  const struct {
    const char* name;
    const char *user, *temp, *ident;
    std::string report;  // the data-file lines
    std::vector<std::string> top, data;  // the folders afterwards
  } rows[] = {
      {"each in a folder of their own", "data/USERS.DAT", "data/TEMP.DAT", "data/IDENT.DAT",
       made_lines, {"ZQK.CNF", "ZQKCNF.BIN", "data"}, {"IDENT.DAT", "TEMP.DAT", "USERS.DAT"}},
      {"temp and ident one file", "USERS.DAT", "SAME.DAT", "./SAME.DAT",
       "Creating a NEW temp file..SAME.DAT\n\nCreating a NEW user file..USERS.DAT\n",
       {"SAME.DAT", "USERS.DAT", "ZQK.CNF", "ZQKCNF.BIN", "data"}, {}},
      {"temp and user one file, in a folder", "data/../data/SAME.DAT", "data/SAME.DAT",
       "IDENT.DAT",
       "Creating a NEW temp file..data/SAME.DAT\n"
       "Creating a NEW ident file. (AND FILLING PLEASE WAIT).IDENT.DAT\n..OK filled ident\n)",
       {"IDENT.DAT", "ZQK.CNF", "ZQKCNF.BIN", "data"}, {"SAME.DAT"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const scratch_dir dir;
    ASSERT_EQ(mkdir((dir / "data").c_str(), 0755), 0);
    write_file(dir / "ZQK.CNF", source_naming(row.user, row.temp, row.ident));
    std::string report = row.report;
    for (const auto& [mark, name] :
         {std::pair{"%T", row.temp}, {"%I", row.ident}, {"%U", row.user}})
      if (const std::size_t at = report.find(mark); at != std::string::npos)
        report.replace(at, 2, name);
    const program_result result = run_program(zqksetup, {}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(result.output.ends_with(report + closing_lines)) << result.output;
    EXPECT_EQ(list_dir(dir.path()), row.top);
    EXPECT_EQ(list_dir(dir / "data"), row.data);
    for (const std::string& made : row.data) {
      const std::size_t size = read_file(dir / ("data/" + made)).size();
      EXPECT_EQ(size, made == "IDENT.DAT" ? 100000u : made == "USERS.DAT" ? 512u : 0u) << made;
    }
  }
}

// A signal while a data file in a folder of its own is filled takes back that file, in
// that folder; the ones made whole before it stay.
TEST_F(DataFilesRun, SignalTakesBackAFileInItsOwnFolder) {
  ASSERT_EQ(mkdir((dir_ / "data").c_str(), 0755), 0);
  write_file(dir_ / "ZQK.CNF", source_naming("data/USERS.DAT", "data/TEMP.DAT", "data/IDENT.DAT"));
  const int status =
      wait_program(start_program(zqksetup, {}, dir_.path(), -1, hold_at("fallocate", "", SIGTERM)));
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(list_dir(dir_ / "data"), std::vector<std::string>{"TEMP.DAT"});
  EXPECT_EQ(list_dir(dir_.path()), (std::vector<std::string>{"ZQK.CNF", "ZQKCNF.BIN", "data"}));
}

// A file that failed is removed and forgotten as one: a signal right after the removal
// leaves alone what another run has made under that name since.
TEST_F(DataFilesRun, SignalAfterAFailedFileIsRemovedSparesAnotherRunsFile) {
  int notify[2], resume[2];
  ASSERT_EQ(pipe(notify), 0);
  ASSERT_EQ(pipe(resume), 0);
  const std::function<void()> hold = hold_at("unlinkat", "IDENT.DAT", 0, notify[1], resume[0]);
  const pid_t child = start_program(zqksetup, {}, dir_.path(), -1, [&hold] {
    limit_file_size(50000)();  // the ident file fails
    hold();
  });
  close(notify[1]);
  close(resume[0]);
  char byte = 0;
  ASSERT_EQ(read(notify[0], &byte, 1), 1);
  ASSERT_FALSE(file_exists(dir_ / "IDENT.DAT"));
  write_file(dir_ / "IDENT.DAT", "another run's");
  ASSERT_EQ(kill(child, SIGTERM), 0);
  ASSERT_EQ(write(resume[1], "g", 1), 1);
  close(resume[1]);
  close(notify[0]);
  EXPECT_EQ(wait_program(child), 128 + SIGTERM);
  ASSERT_TRUE(file_exists(dir_ / "IDENT.DAT"));
  EXPECT_EQ(read_file(dir_ / "IDENT.DAT"), "another run's");
}

// A data file that exists but cannot be opened for reading and writing stops the run
// with its own line, and is left as it was.
TEST_F(DataFilesRun, DataFileThatCannotBeOpened) {
  if (!can_drop_privileges()) GTEST_SKIP() << "root cannot become another user here";
  const struct {
    const char* name;
    bool directory;  // else a read-only file, opened by an unprivileged run
    std::string failure;
    std::vector<std::string> after;  // the folder once the run has stopped
  } rows[] = {
      {"TEMP.DAT", true, "failed to open file TEMP.DAT\n",
       {"TEMP.DAT", "ZQK.CNF", "ZQKCNF.BIN", "zqksetup"}},
      {"IDENT.DAT", true, "failed to open ident IDENT.DAT\n",
       {"IDENT.DAT", "TEMP.DAT", "ZQK.CNF", "ZQKCNF.BIN", "zqksetup"}},
      {"USERS.DAT", false, "failed to open file USERS.DAT\n",
       {"IDENT.DAT", "TEMP.DAT", "USERS.DAT", "ZQK.CNF", "ZQKCNF.BIN", "zqksetup"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_dir dir;
    write_file(dir / "ZQK.CNF", source());
    const std::string path = dir / row.name;
    if (row.directory) {
      mkdir(path.c_str(), 0755);
      write_file(path + "/inside", "keep");
    } else {
      write_file(path, "old users");
      chmod(path.c_str(), 0444);
    }
    // The unprivileged run must reach its folder; sticky, as a folder all may write must be.
    chmod(dir.path().c_str(), 01777);
    const std::string program = place_program(dir.path(), zqksetup);
    const program_result result = run_program(program, {}, dir.path(), [] {
      if (!drop_privileges()) _exit(cannot_drop);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.ends_with(row.failure)) << result.output;
    EXPECT_EQ(result.output.find("File successfully"), std::string::npos);
    if (row.directory) {
      EXPECT_EQ(list_dir(path), std::vector<std::string>{"inside"});
    } else {
      EXPECT_EQ(read_file(path), "old users");
    }
    EXPECT_EQ(list_dir(dir.path()), row.after);
  }
}

}  // namespace

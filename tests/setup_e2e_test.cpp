// setup_e2e_test.cpp - runs the built zqksetup in fresh folders: old file, source, output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "setup/driver.h"
#include "tests/compile_support.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;

class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ident file of the size the source sets, so a good run has nothing to say.
    for (int k = 0; k < 10; ++k) write_file(dir_ / ("F" + std::to_string(k) + ".DAT"), "keep");
    write_file(dir_ / "F10.DAT", std::string(100000, '\0'));
  }
  program_result run(const std::vector<std::string>& args = {},
                     const std::function<void()>& before_exec = {}) {
    return run_program(zqksetup, args, dir_.path(), before_exec);
  }
  scratch_dir dir_;
};

// An old compiled file of any size, its unconverted-mail byte given.
std::string old_output(unsigned char unconverted_mail) {
  std::string bytes(2000, 'o');
  bytes[1] = static_cast<char>(unconverted_mail);
  return bytes;
}

TEST_F(SetupRun, WritesHeaderAndAreaWithTheFixedValues) {
  write_file(dir_ / "ZQK.CNF", minimal_source());
  const program_result result = run();
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(result.output.ends_with(closing_lines)) << result.output;
  EXPECT_EQ(result.errors, "");  // a plain run with nothing to tell says nothing

  const compiled_file file{read_file(dir_ / "ZQKCNF.BIN")};
  const unsigned area_size = file.u16(34);
  EXPECT_EQ(file.bytes.size(), 1078u + area_size);
  EXPECT_EQ(file.u8(0), 5u);     // format_version
  EXPECT_EQ(file.u8(1), 0u);     // unconverted_mail
  EXPECT_EQ(file.u16(2), 1078u); // header_size
  EXPECT_EQ(file.u16(642), 1u);  // preset_word
  EXPECT_EQ(file.u8(646), 1u);   // preset_byte
  EXPECT_EQ(file.u32(791), 128u);
  EXPECT_EQ(file.u8(1078), 0u);  // area byte 0 belongs to no item
  // The working tables close the area in their order and the last is mail_mat_size x 2.
  EXPECT_LT(file.u16(14), file.u16(20));
  EXPECT_EQ(file.u16(18), file.u16(20) + 300);
  EXPECT_EQ(file.u16(16), file.u16(18) + 60);
  EXPECT_EQ(file.u16(22), area_size - 2 * file.u16(8));
  EXPECT_EQ(file.bytes.find_first_not_of('\0', file.bytes.size() - 6960), std::string::npos);
}

TEST_F(SetupRun, NamesFromTheCommandLine) {
  write_file(dir_ / "MY.CNF", minimal_source());
  const program_result result = run({"MY.CNF", "OUT.BIN", "ignored"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(file_exists(dir_ / "OUT.BIN"));
  EXPECT_FALSE(file_exists(dir_ / "ZQKCNF.BIN"));
}

TEST_F(SetupRun, UnconvertedMailRefusesWithoutReadingTheSource) {
  const std::string old = old_output(1);
  write_file(dir_ / "ZQKCNF.BIN", old);
  // No source at all: the refusal must come first, so it is never missed.
  const program_result result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "Major error in line 0.of file ZQK.CNF."
            "There is still unconverted mail in old file\n\n");
  EXPECT_EQ(read_file(dir_ / "ZQKCNF.BIN"), old);
}

TEST_F(SetupRun, OldFilesWithoutMailAreReplaced) {
  write_file(dir_ / "ZQK.CNF", minimal_source());
  for (const std::string& old : {old_output(0), std::string("\x05\x01short", 7)}) {
    write_file(dir_ / "ZQKCNF.BIN", old);
    const program_result result = run();
    ASSERT_EQ(result.status, 0) << result.output;
    const compiled_file file{read_file(dir_ / "ZQKCNF.BIN")};
    EXPECT_EQ(file.u8(1), 0u);
    EXPECT_EQ(file.u8(2), 0x36u);  // none of the old header survives
  }
}

TEST_F(SetupRun, MissingSourceIsReported) {
  const program_result result = run({"NOPE.CNF"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "Error opening file named NOPE.CNF\n"
            "Major error in line 0.of file NOPE.CNF.Cannot open a file\n");
  EXPECT_EQ(list_dir(dir_.path()).size(), 11u);  // only the F*.DAT files: nothing written
}

TEST_F(SetupRun, ReplacementKeepsTheModeOfTheFileItReplaces) {
  write_file(dir_ / "ZQK.CNF", minimal_source());
  write_file(dir_ / "ZQKCNF.BIN", old_output(0));
  chmod((dir_ / "ZQKCNF.BIN").c_str(), 0640);
  ASSERT_EQ(run().status, 0);
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "ZQKCNF.BIN").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A new file gets what a plain creation under the umask gives.
  ASSERT_EQ(run({"ZQK.CNF", "NEW.BIN"}, [] { umask(027); }).status, 0);
  ASSERT_EQ(stat((dir_ / "NEW.BIN").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SetupRun, FailedWriteLeavesThePreviousFileWhole) {
  write_file(dir_ / "ZQK.CNF", minimal_source());
  const std::string old = old_output(0) + std::string(20000, 'p');
  write_file(dir_ / "ZQKCNF.BIN", old);
  const auto before = list_dir(dir_.path());

  const struct {
    rlim_t limit;
    const char* message;
  } rows[] = {
      {500, "error writing 1"},   // the header does not fit
      {1200, "error writing 2"},  // the header does, the area does not
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    const program_result result = run({}, limit_file_size(row.limit));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find(std::string(".") + row.message + "\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("successfully"), std::string::npos);
    EXPECT_TRUE(read_file(dir_ / "ZQKCNF.BIN") == old);
    EXPECT_EQ(list_dir(dir_.path()), before);  // no temporary file left behind
  }
}

TEST_F(SetupRun, LinkedOutputIsWrittenThroughItsLink) {
  write_file(dir_ / "ZQK.CNF", minimal_source());
  mkdir((dir_ / "board").c_str(), 0755);
  write_file(dir_ / "board/ZQKCNF.BIN", old_output(0));
  ASSERT_EQ(symlink("board/ZQKCNF.BIN", (dir_ / "ZQKCNF.BIN").c_str()), 0);
  ASSERT_EQ(run().status, 0);
  struct stat st {};
  ASSERT_EQ(lstat((dir_ / "ZQKCNF.BIN").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link stays, and the board's file is the new one
  const compiled_file file{read_file(dir_ / "board/ZQKCNF.BIN")};
  EXPECT_EQ(file.u16(2), 1078u);
  EXPECT_EQ(list_dir(dir_ / "board"), std::vector<std::string>{"ZQKCNF.BIN"});
}

TEST_F(SetupRun, OutputThatCannotBeCreatedIsReported) {
  write_file(dir_ / "ZQK.CNF", minimal_source());
  // A folder that does not exist cannot receive the file, root or not.
  const program_result result = run({"ZQK.CNF", "no/such/ZQKCNF.BIN"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find(".Cannot open write file\n"), std::string::npos) << result.output;
}

TEST_F(SetupRun, FullStandardOutputFailsBeforeAnyFileIsWritten) {
  write_file(dir_ / "ZQK.CNF", minimal_source());
  const std::string old = old_output(0);
  write_file(dir_ / "ZQKCNF.BIN", old);
  const auto before = list_dir(dir_.path());
  const program_result result = run({}, stdout_to_full);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(read_file(dir_ / "ZQKCNF.BIN") == old);
  EXPECT_EQ(list_dir(dir_.path()), before);
}

TEST_F(SetupRun, ClosedStandardOutputFailsBeforeAnyFileIsWritten) {
  write_file(dir_ / "ZQK.CNF", minimal_source());
  const auto before = list_dir(dir_.path());
  const program_result result = run({}, [] { close(1); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(list_dir(dir_.path()), before);  // no ZQKCNF.BIN, no data file
}

// The header and area are the run's own storage: a run started again on it, as the
// fuzzers and in-process tests do, starts from zero as a fresh one does.
TEST(SetupRunStorage, ARunStartedAgainIsZeroAsAFreshOne) {
  const scratch_dir dir;
  write_file(dir / "MESSAGES.CNF", minimal_source("1 a message that fills part of the area\n------\n"));
  write_file(dir / "NONE.CNF", minimal_source());
  run_holder reused, fresh;
  ASSERT_EQ(reused.compile((dir / "MESSAGES.CNF").c_str()), 0);
  finish_run(*reused.run);
  start_run(*reused.run);
  ASSERT_EQ(reused.compile((dir / "NONE.CNF").c_str()), 0);
  ASSERT_EQ(fresh.compile((dir / "NONE.CNF").c_str()), 0);
  EXPECT_EQ(std::memcmp(reused.run->config_file, fresh.run->config_file,
                        config_header_bytes + string_area_bytes),
            0);
  EXPECT_EQ(reused.run->area_used, fresh.run->area_used);
}

}  // namespace

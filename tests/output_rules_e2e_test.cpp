// output_rules_e2e_test.cpp - zqksetup leaves every file whole and every owner's rights
// intact, however the run ends and whatever the output is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/child_run.h"
#include "tests/compile_support.h"
#include "tests/language_source.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;
// The sysop is the unprivileged user, a member of the board's group.
constexpr uid_t sysop_uid = unprivileged_uid;
constexpr gid_t sysop_gid = unprivileged_gid;
constexpr uid_t board_uid = 65533;
constexpr gid_t board_gid = 65533;

const std::string old_bytes = std::string("\x05\0", 2) + std::string(1998, 'o');  // no mail waiting

struct stat stat_of(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) st.st_mode = 0;
  return st;
}

bool is_compiled(const std::string& bytes) {
  if (bytes.size() < 1078) return false;
  const compiled_file file{bytes};
  return file.u8(0) == 5 && file.u16(2) == 1078 && bytes.size() == 1078u + file.u16(34);
}

// A board folder holding the minimal source and all its data files but the ones a case
// removes, and an old ZQKCNF.BIN.
class OutputRule : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(dir_.path().c_str(), 0755);
    write_file(dir_ / "ZQK.CNF", minimal_source());
    for (int k = 0; k < 11; ++k) write_file(dir_ / data(k), "keep");
    write_file(dir_ / "ZQKCNF.BIN", old_bytes);
  }
  static std::string data(int k) { return "F" + std::to_string(k) + ".DAT"; }
  // Lets the run create the user, temp and ident files.
  void remove_made_files() {
    for (const int k : {0, 5, 10}) unlink((dir_ / data(k)).c_str());
  }
  // Runs the copy of zqksetup in the folder as the sysop; false (and the test skips)
  // where privileges cannot be dropped.
  bool run_as_sysop(program_result& result, const std::vector<std::string>& args = {}) {
    for (int k = 0; k < 11; ++k) chmod((dir_ / data(k)).c_str(), 0666);
    const std::string program = place_program(dir_.path(), zqksetup);
    result = run_program(program, args, dir_.path(), [] {
      // Only root can become the sysop.
      if (geteuid() != 0 || !drop_privileges({board_gid})) _exit(cannot_drop);
    });
    unlink((dir_ / program).c_str());
    return result.status != cannot_drop && result.status != cannot_enter;
  }
  void give(const std::string& name, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(chown((dir_ / name).c_str(), uid, gid), 0);
    ASSERT_EQ(chmod((dir_ / name).c_str(), mode), 0);
  }
  scratch_dir dir_;
};

#define SKIP_UNLESS_SYSOP(call) \
  if (!(call)) GTEST_SKIP() << "cannot become uid " << sysop_uid << " with the board's group"

// Kills and signals: the old file stays whole, nothing half-made is left.
TEST_F(OutputRule, SignalsTakeBackWhatTheRunHadNotFinished) {
  const struct {
    const char* name;
    const char* call;  // where the signal arrives
    const char* match;
    int signal_number;
  } rows[] = {
      {"TERM in the write", "fsync", "", SIGTERM},
      {"INT in the write", "fsync", "", SIGINT},
      {"HUP in the write", "fsync", "", SIGHUP},
      {"TERM in the ident fill", "fallocate", "", SIGTERM},
      {"INT in the ident fill", "fallocate", "", SIGINT},
      {"HUP in the ident fill", "fallocate", "", SIGHUP},
      {"TERM as the ident file is made", "create", "F10", SIGTERM},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(dir_ / "ZQKCNF.BIN", old_bytes);
    remove_made_files();
    const int status = wait_program(start_program(zqksetup, {}, dir_.path(), -1,
                                                  hold_at(row.call, row.match, row.signal_number)));
    EXPECT_EQ(status, 128 + row.signal_number);
    const bool in_write = std::string(row.call) == "fsync";
    const std::string now = read_file(dir_ / "ZQKCNF.BIN");
    EXPECT_TRUE(in_write ? now == old_bytes : is_compiled(now));
    EXPECT_FALSE(file_exists(dir_ / data(10)));  // no empty or short ident file
    EXPECT_FALSE(file_exists(dir_ / data(0)));
    EXPECT_EQ(file_exists(dir_ / data(5)), !in_write);              // the temp file was complete
    EXPECT_EQ(list_dir(dir_.path()).size(), in_write ? 10u : 11u);  // no temporary file
  }
}

TEST_F(OutputRule, ClosedReportPipeStopsTheRunCleanly) {
  remove_made_files();
  // Closed from the start: the report fails before any file is written.
  {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    close(report[0]);
    const int status = wait_program(start_program(zqksetup, {}, dir_.path(), report[1]));
    close(report[1]);
    EXPECT_EQ(status, 1);  // not killed by SIGPIPE
    EXPECT_EQ(read_file(dir_ / "ZQKCNF.BIN"), old_bytes);
    EXPECT_EQ(list_dir(dir_.path()).size(), 10u);
  }
  // Closed as the ident file is announced: that file goes, the finished ones stay.
  int report[2], notify[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(notify), 0);
  const pid_t child = start_program(zqksetup, {}, dir_.path(), report[1],
                                    [&, hold = hold_at("create", "F10", 0, notify[1])] {
                                      close(report[0]);  // the test is the only reader
                                      close(notify[0]);
                                      hold();
                                    });
  close(report[1]);
  close(notify[1]);
  char byte = 0;
  ASSERT_EQ(read(notify[0], &byte, 1), 1);
  close(report[0]);
  close(notify[0]);
  EXPECT_EQ(wait_program(child), 1);
  EXPECT_TRUE(is_compiled(read_file(dir_ / "ZQKCNF.BIN")));
  EXPECT_EQ(read_file(dir_ / data(5)), "");
  EXPECT_FALSE(file_exists(dir_ / data(10)));
  EXPECT_FALSE(file_exists(dir_ / data(0)));
  EXPECT_EQ(list_dir(dir_.path()).size(), 11u);
}

TEST_F(OutputRule, WriteProtectionDecidesNotTheFolder) {
  SKIP_UNLESS_SYSOP(geteuid() == 0);
  // The sysop may write the folder but not the file: refused, nothing touched. Sticky, as
  // a folder that all may write must be.
  ASSERT_EQ(chmod(dir_.path().c_str(), 01777), 0);
  remove_made_files();
  const struct {
    const char* name;
    uid_t owner;
    mode_t mode;
  } refused[] = {{"read-only", sysop_uid, 0444}, {"another user's", board_uid, 0644}};
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    give("ZQKCNF.BIN", row.owner, sysop_gid, row.mode);
    program_result result;
    SKIP_UNLESS_SYSOP(run_as_sysop(result));
    EXPECT_EQ(result.status, 1);
    // Another user's file there is refused before the compile: that user has no name.
    if (row.owner == sysop_uid) {
      EXPECT_TRUE(result.output.ends_with(error_at_end(minimal_source(), "Cannot open write file")))
          << result.output;
    }
    EXPECT_EQ(read_file(dir_ / "ZQKCNF.BIN"), old_bytes);
    EXPECT_EQ(list_dir(dir_.path()).size(), 10u);  // no data file made, no temporary file
  }
  // The sysop may write the file but not its own locked folder: it is rewritten where it
  // stands.
  for (int k = 0; k < 11; ++k)
    write_file(dir_ / data(k), "keep"), give(data(k), sysop_uid, sysop_gid, 0666);
  give("ZQKCNF.BIN", sysop_uid, sysop_gid, 0644);
  give("ZQK.CNF", sysop_uid, sysop_gid, 0644);
  ASSERT_EQ(chown(dir_.path().c_str(), sysop_uid, sysop_gid), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  program_result result;
  SKIP_UNLESS_SYSOP(run_as_sysop(result));  // root places the copy in the locked folder
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(is_compiled(read_file(dir_ / "ZQKCNF.BIN")));
  EXPECT_EQ(stat_of(dir_ / "ZQKCNF.BIN").st_uid, sysop_uid);
}

TEST_F(OutputRule, DevicesAndFifosAreWrittenAsTheyStand) {
  // A character device: the null device made in the folder stays a device.
  if (mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(run_program(zqksetup, {"ZQK.CNF", "null"}, dir_.path()).status, 0);
    EXPECT_TRUE(S_ISCHR(stat_of(dir_ / "null").st_mode));
  }
  // A FIFO with a reader gets the compiled file, and the old-file check does not wait on it.
  ASSERT_EQ(mkfifo((dir_ / "FIFO.BIN").c_str(), 0644), 0);
  std::string through_fifo;
  std::atomic<bool> read_done{false};
  std::thread reader([&] {
    through_fifo = read_file(dir_ / "FIFO.BIN");
    read_done = true;
  });
  const program_result result = run_program(zqksetup, {"ZQK.CNF", "FIFO.BIN"}, dir_.path());
  // A run that never opened the FIFO leaves the reader waiting in its open: a writer that
  // opens and closes at once lets it see the end.
  while (!read_done) {
    const int writer = open((dir_ / "FIFO.BIN").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(is_compiled(through_fifo));
  EXPECT_TRUE(S_ISFIFO(stat_of(dir_ / "FIFO.BIN").st_mode));

  // /dev/stdout into a pipe: the report, then the file, as `zqksetup ZQK.CNF /dev/stdout | xxd`.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const int status =
      wait_program(start_program(zqksetup, {"ZQK.CNF", "/dev/stdout"}, dir_.path(), report[1]));
  close(report[1]);
  std::string piped;
  char buffer[4096];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
    piped.append(buffer, static_cast<std::size_t>(got));
  }
  close(report[0]);
  EXPECT_EQ(status, 0);
  const std::size_t at = piped.find("$00000000\n") + 10;  // the report's last line before it
  ASSERT_LT(at, piped.size());
  const compiled_file file{piped.substr(at, 1078)};
  EXPECT_TRUE(is_compiled(piped.substr(at, 1078u + file.u16(34))));
  EXPECT_NE(piped.find("successfully converted"), std::string::npos);

  // /dev/stdout into a plain file, as `zqksetup ZQK.CNF /dev/stdout > plain`: rewritten
  // in place through the kernel's link, the report first and the file after it.
  const int plain = open((dir_ / "plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(wait_program(start_program(zqksetup, {"ZQK.CNF", "/dev/stdout"}, dir_.path(), plain)),
            0);
  close(plain);
  const std::string written = read_file(dir_ / "plain");
  ASSERT_GE(written.size(), 1078u);
  EXPECT_TRUE(is_compiled(written.substr(0, 1078u + compiled_file{written.substr(0, 1078)}.u16(34))))
      << written.substr(0, 200);
}

TEST_F(OutputRule, LinksAndLongNames) {
  // A dangling link creates the file it names and stays a link.
  mkdir((dir_ / "board").c_str(), 0755);
  ASSERT_EQ(symlink("board/NEW.BIN", (dir_ / "LINKED.BIN").c_str()), 0);
  EXPECT_EQ(run_program(zqksetup, {"ZQK.CNF", "LINKED.BIN"}, dir_.path()).status, 0);
  EXPECT_TRUE(S_ISLNK(stat_of(dir_ / "LINKED.BIN").st_mode));
  EXPECT_TRUE(is_compiled(read_file(dir_ / "board/NEW.BIN")));
  EXPECT_EQ(list_dir(dir_ / "board"), std::vector<std::string>{"NEW.BIN"});

  // A hard link keeps both names on one file, and both see the new bytes.
  ASSERT_EQ(link((dir_ / "ZQKCNF.BIN").c_str(), (dir_ / "OTHER.BIN").c_str()), 0);
  EXPECT_EQ(run_program(zqksetup, {}, dir_.path()).status, 0);
  EXPECT_EQ(stat_of(dir_ / "ZQKCNF.BIN").st_ino, stat_of(dir_ / "OTHER.BIN").st_ino);
  EXPECT_EQ(stat_of(dir_ / "OTHER.BIN").st_nlink, 2u);
  EXPECT_TRUE(is_compiled(read_file(dir_ / "OTHER.BIN")));

  // A name of 250 characters, made and then replaced.
  const std::string long_name(250, 'L');
  for (int pass = 0; pass < 2; ++pass) {
    const program_result result = run_program(zqksetup, {"ZQK.CNF", long_name}, dir_.path());
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(is_compiled(read_file(dir_ / long_name)));
  }
}

TEST_F(OutputRule, AnOutputThatIsAnInputIsRefused) {
  // Longer than a header, so its byte 1 would pass for waiting mail.
  const std::string source = minimal_source("#include INC.CNF\n") + std::string(1100, '#');
  write_file(dir_ / "ZQK.CNF", source);
  write_file(dir_ / "INC.CNF", "7 seven\n------\n");
  ASSERT_EQ(symlink("ZQK.CNF", (dir_ / "ALIAS.BIN").c_str()), 0);
  const struct {
    const char* output;
    std::string report;
  } rows[] = {
      {"ZQK.CNF", "Major error in line 0.of file ZQK.CNF.Cannot write over a source file\n"},
      {"ALIAS.BIN", "Major error in line 0.of file ZQK.CNF.Cannot write over a source file\n"},
      // Found at the include's line, the last of the source before its '#' run.
      {"INC.CNF",
       error_at_end(minimal_source("#include INC.CNF\n"), "Cannot write over a source file")},
  };
  const auto before = list_dir(dir_.path());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.output);
    const program_result result = run_program(zqksetup, {"ZQK.CNF", row.output}, dir_.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.ends_with(row.report)) << result.output;
    EXPECT_EQ(read_file(dir_ / "ZQK.CNF"), source);
    EXPECT_EQ(read_file(dir_ / "INC.CNF"), "7 seven\n------\n");
    EXPECT_EQ(list_dir(dir_.path()), before);
  }
}

TEST_F(OutputRule, ReportNamesTheSourceGiven) {
  const std::string long_name(5000, 'N');
  const program_result too_long = run_program(zqksetup, {long_name}, dir_.path());
  EXPECT_EQ(too_long.status, 1);
  EXPECT_EQ(too_long.output, "Error opening file named " + long_name +
                                 "\nMajor error in line 0.of file " + long_name +
                                 ".Cannot open a file\n");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the memory shim cannot stand in for the sanitizer's allocator";
#else
  write_file(dir_ / "MY.CNF", minimal_source());
  const struct {
    const char* size;
    const char* message;
  } rows[] = {{"128", "not enough mem"}};  // the user record; the header and area are the run's own
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    const std::string size = row.size;
    const program_result result = run_program(zqksetup, {"MY.CNF"}, dir_.path(), [size] {
      setenv("LD_PRELOAD", ZQK_NO_MEMORY_SHIM_PATH, 1);
      setenv("ZQK_NO_MEMORY", size.c_str(), 1);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              std::string("Major error in line 0.of file MY.CNF.") + row.message + "\n");
  }
#endif
}

}  // namespace

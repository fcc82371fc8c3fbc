// check_data_files_e2e_test.cpp - --check foresees the data-file step: a check that passes
// is a run that succeeds, and a run that would fail is told at the file-table line.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/compile_support.h"
#include "tests/e2e_folders.h"
#include "tests/test_support.h"
#include "tests/trust_support.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;

struct data_file_case {
  std::string name;
  std::string source;
  std::function<void(const scratch_dir&)> lay_down;  // what the folder holds besides ZQK.CNF
  int status;          // of the check and of the plain run alike
  std::string errors;  // of the check, echo left out
};

// The diagnostics with their help lines, without the echo and caret.
std::string told(const std::string& errors) {
  std::string kept;
  for (std::size_t at = 0, end = 0; at < errors.size(); at = end) {
    end = errors.find('\n', at) + 1;
    const std::string line = errors.substr(at, end - at);
    if (line[0] != ' ' || line.starts_with("      = help: ")) kept += line;
  }
  return kept;
}

TEST(CheckDataFiles, APassingCheckIsARunThatSucceeds) {
  const auto nothing = [](const scratch_dir&) {};
  const std::vector<data_file_case> cases = {
      {"all made in the board folder", minimal_source(), nothing, 0, "ZQK.CNF: no errors\n"},
      {"a folder that is not there", with_line(15, "data/USERS.DAT"), nothing, 1,
       "ZQK.CNF:15:1: error: the user file data/USERS.DAT cannot be made: there is no folder "
       "data\n"
       "      = help: make the folder first (mkdir data), or name one that exists\n"
       "ZQK.CNF: 1 error\n"},
      {"a folder that is there", with_line(15, "data/USERS.DAT"),
       [](const scratch_dir& dir) { mkdir((dir / "data").c_str(), 0755); }, 0,
       "ZQK.CNF: no errors\n"},
      {"a file where the folder should be", with_line(20, "F1.DAT/TEMP.DAT"),
       [](const scratch_dir& dir) { write_file(dir / "F1.DAT", ""); }, 1,
       "ZQK.CNF:20:1: error: the temp file F1.DAT/TEMP.DAT cannot be made: cannot open F1.DAT: Not "
       "a directory\n"
       "ZQK.CNF: 1 error\n"},
      {"a link where the user file is", minimal_source(),
       [](const scratch_dir& dir) { ASSERT_EQ(symlink("ELSEWHERE.DAT", (dir / "F0.DAT").c_str()), 0); }, 1,
       "ZQK.CNF:15:1: error: the user file F0.DAT exists but cannot be opened for reading and "
       "writing: it is a symbolic link\n"
       "ZQK.CNF: 1 error\n"},
      // Told of the link, never of the size of what it leads to.
      {"a link to a file of another size where the ident file is", minimal_source(),
       [](const scratch_dir& dir) {
         write_file(dir / "SHORT.DAT", "short");
         ASSERT_EQ(symlink("SHORT.DAT", (dir / "F10.DAT").c_str()), 0);
       },
       1,
       "ZQK.CNF:25:1: error: the ident file F10.DAT exists but cannot be opened for reading and "
       "writing: it is a symbolic link\n"
       "ZQK.CNF: 1 error\n"},
      {"a folder where the ident file is", minimal_source(),
       [](const scratch_dir& dir) { mkdir((dir / "F10.DAT").c_str(), 0755); }, 1,
       "ZQK.CNF:25:1: error: the ident file F10.DAT exists but cannot be opened for reading and "
       "writing: it is no regular file\n"
       "ZQK.CNF: 1 error\n"},
      // The DOS copy's user file in capitals: a new, empty one would be made beside it.
      {"a name in another case", with_line(15, "users.dat"),
       [](const scratch_dir& dir) { write_file(dir / "USERS.DAT", std::string(512, 'u')); }, 0,
       "ZQK.CNF:15:1: warning: there is no users.dat, so the run makes a new, empty user file; "
       "did you mean USERS.DAT?\n"
       "ZQK.CNF: 1 warning, no errors\n"},
      // The temp step makes the file, so the ident step finds it and fills nothing.
      {"temp and ident under one new name", with_line(25, "F5.DAT"), nothing, 0,
       "ZQK.CNF: no errors\n"},
      {"temp and ident under one name in a missing folder",
       with_line(25, "no/F5.DAT", with_line(20, "no/F5.DAT")), nothing, 1,
       "ZQK.CNF:20:1: error: the temp file no/F5.DAT cannot be made: there is no folder no\n"
       "      = help: make the folder first (mkdir no), or name one that exists\n"
       "ZQK.CNF: 1 error\n"},
  };
  for (const data_file_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    write_file(dir / "ZQK.CNF", c.source);
    c.lay_down(dir);
    const auto before = list_dir(dir.path());
    const program_result check = run_program(zqksetup, {"--check"}, dir.path());
    EXPECT_EQ(check.status, c.status);
    EXPECT_EQ(told(check.errors), c.errors);
    EXPECT_EQ(list_dir(dir.path()), before);  // nothing made, nothing opened for good

    const program_result run = run_program(zqksetup, {}, dir.path());
    EXPECT_EQ(run.status, check.status) << run.output;
    // The plain run tells it too, before it replaces anything of the board's.
    EXPECT_EQ(run.errors, plain_run_says(check.errors));
    if (c.status == 0) {
      EXPECT_TRUE(run.output.ends_with(closing_lines)) << run.output;
    }
  }
}

// A run that does not own the folder still looks there for a name in another case: the
// look that keeps the folder's access time is for its owner only, and falls back.
TEST(CheckDataFiles, ANameInAnotherCaseIsFoundInAFolderOfAnother) {
  if (!can_drop_privileges()) GTEST_SKIP() << "root cannot become another user here";
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", with_line(15, "users.dat"));
  write_file(dir / "USERS.DAT", std::string(512, 'u'));
  // Root's folder, which the unprivileged run may write; sticky, as such a folder must be.
  chmod(dir.path().c_str(), 01777);
  const std::string program = place_program(dir.path(), zqksetup);
  const program_result run = run_program(program, {}, dir.path(), [] {
    if (!drop_privileges()) _exit(cannot_drop);
  });
  ASSERT_NE(run.status, cannot_drop);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.errors.find("warning: there is no users.dat, so the run makes a new, empty user "
                            "file; did you mean USERS.DAT?\n"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(read_file(dir / "users.dat").size(), 512u);
  EXPECT_EQ(read_file(dir / "USERS.DAT"), std::string(512, 'u'));
}

// A kernel before 5.8 has no faccessat2 (nor has an older container's filter): the C
// library then checks the folder itself. A fresh board must still pass its check.
TEST(CheckDataFiles, AFreshBoardPassesOnAKernelWithoutFaccessat2) {
#ifndef __NR_faccessat2
#define __NR_faccessat2 439
#endif
  constexpr int no_filter = 124;
  const auto old_kernel = [] {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 0),  // the call's number
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_faccessat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(std::size(code)), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(no_filter);
  };
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", minimal_source());
  const program_result check = run_program(zqksetup, {"--check"}, dir.path(), old_kernel);
  if (check.status == no_filter) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(told(check.errors), "ZQK.CNF: no errors\n");
}

// Every name under top (bin/ left out) with its owner, mode, links, size, time and bytes:
// a check that made, dropped or changed anything shows here.
std::string tree_state(const std::string& top) {
  std::string state;
  namespace fs = std::filesystem;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
    const std::string path = entry.path().string();
    if (path.starts_with(top + "/bin")) continue;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    state += path.substr(top.size()) + " " + std::to_string(st.st_uid) + ":" +
             std::to_string(st.st_gid) + " " + std::to_string(st.st_mode) + " " +
             std::to_string(st.st_nlink) + " " + std::to_string(st.st_size) + " " +
             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) state += " " + read_file(path);
    state += "\n";
  }
  return state;
}

// One setup of the board's folders, and what a check and the plain run both come to.
struct trust_check_case {
  const char* name;
  bool as_root;                 // else as the sysop, a member of the board's group
  std::function<void()> setup;  // after the fixture's layout
  std::vector<std::string> args;  // of the plain run; the check has --check first
  std::string cwd;                // under the scratch folder
  int status;                     // of both
  std::string check_says;         // a line of the check's standard error, or ""
};

class CheckTrust : public Trust {
 protected:
  void run_cases(const std::vector<trust_check_case>& cases) {
    for (const trust_check_case& c : cases) {
      SCOPED_TRACE(c.name);
      lay_out();
      if (c.setup) c.setup();
      if (HasFatalFailure()) return;
      const std::function<void()> sysop = as_sysop();
      const auto as = [&, sysop] {
        if (!c.as_root) sysop();
        wake_a_waiting_run();
      };
      std::vector<std::string> check_args{"--check"};
      check_args.insert(check_args.end(), c.args.begin(), c.args.end());
      const std::string before = tree_state(top_.path());
      const program_result check = run_program(top_ / "bin/zqksetup", check_args, top_ / c.cwd, as);
      ASSERT_NE(check.status, cannot_drop);
      EXPECT_EQ(check.status, c.status) << check.errors;
      EXPECT_EQ(tree_state(top_.path()), before);  // the check wrote nothing
      if (!c.check_says.empty()) {
        EXPECT_NE(check.errors.find(c.check_says), std::string::npos) << check.errors;
      }
      if (check.status != 0) {
        EXPECT_TRUE(check.errors.find("zqksetup: error: ") != std::string::npos ||
                    check.errors.find(": error: ") != std::string::npos)
            << check.errors;
      }
      const program_result run = run_program(top_ / "bin/zqksetup", c.args, top_ / c.cwd, as);
      EXPECT_NE(run.status, killed_waiting) << "the run was still waiting";
      EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    }
  }
};

TEST_F(CheckTrust, APassingCheckIsARunThatSucceedsWhoeverControlsTheFolders) {
  const std::string board_uid = std::to_string(users.board_uid);
  const auto root_folder = [&](const std::string& name, mode_t mode) {
    make_folder(name, 0, 0, mode);
  };
  // Root's source in a folder of root's, its data files where the text says.
  const auto root_source = [&](const std::string& folder, const std::string& source) {
    root_folder(folder, 0755);
    put(folder + "/ZQK.CNF", source, 0, 0, 0644);
  };
  const auto two_writers = [&] {
    ASSERT_EQ(chown((top_ / "board").c_str(), users.board_uid, users.shared_gid), 0);
  };
  const std::string board_data = with_line(
      15, "../board/F0.DAT", with_line(20, "../board/F1.DAT", with_line(25, "../board/F10.DAT")));
  const auto board_source = [&](const std::string& source) {
    put("board/ZQK.CNF", source, users.board_uid, users.board_gid, 0664);
  };
  run_cases({
      {"root: the board's own folder", true, {}, {}, "board", 0, ""},
      {"root: a board folder two users may write", true, two_writers, {}, "board", 1,
       "zqksetup: error: not run as root: more than one user may steer it: "},
      {"root: root's source, the output where two users may write", true,
       [&] {
         two_writers();
         root_source("etc", minimal_source());
       },
       {"ZQK.CNF", "../board/ZQKCNF.BIN"}, "etc", 1,
       "zqksetup: error: not run as root: more than one user may steer it: "},
      {"root: root's source, the output and the data files the board's", true,
       [&] { root_source("etc", board_data); }, {"ZQK.CNF", "../board/ZQKCNF.BIN"}, "etc", 0, ""},
      {"root: root's source, the output the board's, the data files in root's folder", true,
       [&] { root_source("etc", minimal_source()); }, {"ZQK.CNF", "../board/ZQKCNF.BIN"}, "etc",
       1, "ZQK.CNF:20:1: error: the temp file F5.DAT cannot be made: the folder . may not be written"},
      {"root: the board's source, the output in root's folder", true,
       [&] { root_folder("etc", 0755); }, {"../board/ZQK.CNF"}, "etc", 1,
       "zqksetup: error: ZQKCNF.BIN: Cannot open write file"},
      {"root: the board's link as the output in a shared folder", true,
       [&] {
         root_source("pub", minimal_source());
         ASSERT_EQ(chmod((top_ / "pub").c_str(), 01777), 0);
         plant_link("../secret/NEW.BIN", "pub/ZQKCNF.BIN");
       },
       {}, "pub", 1, "zqksetup: error: ZQKCNF.BIN: Cannot open write file"},
      {"root: the board's link to its own file in a folder it may not search", true,
       [&] {
         root_source("pub", minimal_source());
         ASSERT_EQ(chmod((top_ / "pub").c_str(), 01777), 0);
         put("secret/OPEN.BIN", "", users.board_uid, users.board_gid, 0644);
         plant_link("../secret/OPEN.BIN", "pub/ZQKCNF.BIN");
       },
       {}, "pub", 1,
       "zqksetup: error: ZQKCNF.BIN: Cannot open write file: its folder may not be searched"},
      {"root: the output a hard link of the sysop's file", true,
       [&] {
         put("home/linked", "", users.sysop_uid, users.sysop_gid, 0666);
         ASSERT_EQ(link((top_ / "home/linked").c_str(), (top_ / "board/ZQKCNF.BIN").c_str()), 0);
       },
       {}, "board", 1, "zqksetup: error: not writing ZQKCNF.BIN: it has other links"},
      {"root: a FIFO as the default output", true,
       [&] { ASSERT_EQ(mkfifo((top_ / "board/ZQKCNF.BIN").c_str(), 0666), 0); }, {}, "board", 1,
       "zqksetup: error: not writing ZQKCNF.BIN: it is not a regular file"},
      {"root: root's old output in the board's folder", true,
       [&] { put("board/ZQKCNF.BIN", "old", 0, 0, 0644); }, {}, "board", 0,
       "zqksetup: note: ZQKCNF.BIN: root owns it; the run replaces it by a file of " + users.board},
      // Root's run opens it, the board's user, which the run becomes at the temp file, may not.
      {"root: root's source and output, the data files the board's, the temp file root's", true,
       [&] {
         root_source("etc", board_data);
         put("board/F1.DAT", "root's", 0, 0, 0644);
       },
       {}, "etc", 1,
       "ZQK.CNF:20:1: error: the temp file ../board/F1.DAT exists but cannot be opened for "
       "reading and writing: no permission"},
      {"root: the data files in a folder of root's inside the board's", true,
       [&] {
         root_folder("board/data", 0755);
         board_source(with_line(20, "data/F1.DAT"));
       },
       {}, "board", 1,
       "ZQK.CNF:20:1: error: the temp file data/F1.DAT cannot be made: the folder data may not "
       "be written"},
      {"root: a data file in the sysop's folder", true,
       [&] {
         ASSERT_EQ(chmod((top_ / "home").c_str(), 0755), 0);
         board_source(with_line(15, "../home/F0.DAT"));
       },
       {}, "board", 1, "ZQK.CNF:15:1: error: not run as root: more than one user may steer it: "},
      {"sysop: a data file outside the board folder", false,
       [&] { board_source(with_line(20, "../home/F1.DAT")); }, {}, "board", 1,
       "ZQK.CNF:20:1: error: not writing ../home/F1.DAT: it is outside the board folder"},
      {"sysop: a FIFO as the default output", false,
       [&] { ASSERT_EQ(mkfifo((top_ / "board/ZQKCNF.BIN").c_str(), 0666), 0); }, {}, "board", 1,
       "zqksetup: error: not writing ZQKCNF.BIN: it is not a regular file"},
  });
}

}  // namespace

// trust_e2e_test.cpp - whoever runs zqksetup (root, or a sysop in the board's group),
// nothing the board's user can do in its folders makes the run write, create or wait on
// anything beyond that user's reach, or show what that user cannot read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

#include <functional>
#include <string>
#include <vector>

#include "tests/child_run.h"
#include "tests/compile_support.h"
#include "tests/trust_support.h"

namespace {

std::string with(std::string source, const std::string& from, const std::string& to) {
  source.replace(source.find(from), from.size(), to);
  return source;
}

// One setup, one run and what must come of it.
struct trust_case {
  const char* name;
  bool as_root;                 // else as the sysop, a member of the board's group
  std::function<void()> setup;  // after the fixture's layout
  std::vector<std::string> args;
  std::string cwd;  // under the scratch folder
  int status;
  std::string errors_has;  // a line the run prints on standard error, or ""
  std::function<void()> after = {};  // what else this case must show, as soon as the run is over
};

class TrustRows : public Trust {
 protected:
  std::string board_source(const std::string& from, const std::string& to) {
    return with(minimal_source(), from, to);
  }
  void board_writes(const std::string& name, const std::string& bytes) {
    put(name, bytes, users.board_uid, users.board_gid, 0664);
  }
  // Runs each case in a fresh layout and checks what every case must show.
  void run_cases(const std::vector<trust_case>& cases) {
    for (const trust_case& c : cases) {
      SCOPED_TRACE(c.name);
      lay_out();
      if (c.setup) c.setup();
      if (HasFatalFailure()) return;
      const auto before = victims();
      const std::function<void()> sysop = as_sysop();
      const program_result result =
          run_program(top_ / "bin/zqksetup", c.args, top_ / c.cwd, [&, sysop] {
            if (!c.as_root) sysop();
            wake_a_waiting_run();
          });
      ASSERT_NE(result.status, cannot_drop);
      EXPECT_NE(result.status, killed_waiting) << "the run was still waiting";
      EXPECT_EQ(result.status, c.status) << result.output << result.errors;
      if (c.after) c.after();
      if (!c.errors_has.empty()) {
        EXPECT_NE(result.errors.find(c.errors_has), std::string::npos) << result.errors;
      }
      for (const victim& v : before) expect_unchanged(v);
      EXPECT_FALSE(shows_a_secret(result.output + result.errors));
      EXPECT_FALSE(shows_a_secret(board_files()));
      EXPECT_EQ(list_dir(top_ / "secret"), std::vector<std::string>{"victim"});
    }
  }
};

TEST_F(TrustRows, BrokenSetupsAreRefusedOrRunAsTheBoardsUser) {
  const std::string top = top_.path();
  const std::string acting = "zqksetup: acting as " + users.board + ", the owner of ";
  const std::string secret = top + "/secret/victim";
  const auto include_secret = [&, top] {
    board_writes("board/ZQK.CNF", board_source("text 1\n", "#include " + secret + "\n"));
  };
  const auto root_folder = [&](const std::string& name) { make_folder(name, 0, 0, 0755); };
  run_cases({
      // The man page's example, with the secret included and a data file in root's folder.
      {"root: output to standard output, a secret included", true, include_secret,
       {"ZQK.CNF", "/dev/stdout"}, "board", 1, acting + top + "/board\n"},
      {"root: a data file named in root's folder", true,
       [&] { board_writes("board/ZQK.CNF", board_source("F5.DAT", top + "/secret/nologin")); },
       {"ZQK.CNF", "/dev/stdout"}, "board", 1, acting},
      {"root: -C into the board, output /dev/null", true, include_secret,
       {"-C", "board", "ZQK.CNF", "/dev/null"}, "", 1, acting},
      {"root: the output in a root-only folder", true, {},
       {"-C", "board", "ZQK.CNF", "../secret/NEW.BIN"}, "", 1, acting},
      {"root: run from root's folder on the board's source", true, {},
       {"../board/ZQK.CNF"}, "secret", 1, acting},
      {"root: the output through the board's link to root's folder", true,
       [&] { plant_link("../secret", "board/conf"); },
       {"-C", "board", "ZQK.CNF", "conf/ZQKCNF.BIN"}, "", 1, acting},
      {"root: -C through the board's link to root's folder", true,
       [&] {
         root_folder("etc");
         put("etc/ZQK.CNF", minimal_source(), 0, 0, 0644);
         plant_link("../etc", "board/conf");
       },
       {"-C", "board/conf"}, "", 1, acting,
       [&] { EXPECT_EQ(list_dir(top_ / "etc"), std::vector<std::string>{"ZQK.CNF"}); }},
      // A root-only folder with a source the board's user may write.
      {"root: a root folder, the source the board's", true,
       [&] {
         root_folder("etc");
         put("etc/ZQK.CNF", board_source("text 1\n", "#include " + secret + "\n"),
             users.board_uid, users.board_gid, 0644);
       },
       {}, "etc", 1, acting + "ZQK.CNF\n"},
      {"root: a root folder, an include the board's group may write", true,
       [&] {
         root_folder("etc");
         put("etc/ZQK.CNF", board_source("text 1\n", "#include PORTS.CNF\n"), 0, 0, 0644);
         put("etc/PORTS.CNF", "text 1\n", 0, users.board_gid, 0664);
       },
       {}, "etc", 1, "zqksetup: not reading PORTS.CNF: "},
      // The sysop's own files, through the board's source.
      {"sysop: an include of the sysop's file", false,
       [&] { board_writes("board/ZQK.CNF", board_source("text 1\n", "#include ../home/.bashrc\n")); },
       {}, "board", 1, "zqksetup: not reading ../home/.bashrc: "},
      {"sysop: --check with an include of the sysop's file", false,
       [&] { board_writes("board/ZQK.CNF", board_source("text 1\n", "#include ../home/.bashrc\n")); },
       {"--check"}, "board", 1, "zqksetup: not reading ../home/.bashrc: "},
      {"sysop: the output through the board's link to root's folder", false,
       [&] { plant_link("../secret", "board/conf"); }, {"ZQK.CNF", "conf/ZQKCNF.BIN"}, "board", 1,
       "zqksetup: error: conf/ZQKCNF.BIN: Cannot open write file\n"},
      {"sysop: a FIFO as ZQK.CNF", false,
       [&] {
         unlink((top_ / "board/ZQK.CNF").c_str());
         ASSERT_EQ(mkfifo((top_ / "board/ZQK.CNF").c_str(), 0666), 0);
       },
       {}, "board", 1, "zqksetup: not reading ZQK.CNF: it is not a regular file\n"},
      {"sysop: a FIFO as the default output", false,
       [&] { ASSERT_EQ(mkfifo((top_ / "board/ZQKCNF.BIN").c_str(), 0666), 0); }, {}, "board", 1,
       "zqksetup: not writing ZQKCNF.BIN: it is not a regular file\n"},
      {"sysop: a source of the sysop's own that the board's user could not read", false,
       [&] {
         put("home/PRIV.CNF", board_source("text 1\n", "the sysop's shell set-up\n"),
             users.sysop_uid, users.sysop_gid, 0600);
       },
       {"../home/PRIV.CNF"}, "board", 1, "zqksetup: not reading ../home/PRIV.CNF: "},
      {"sysop: the board's ZQK.CNF a link to a file of the sysop's it cannot reach", false,
       [&] {
         put("home/PRIV.CNF", board_source("text 1\n", "the sysop's shell set-up\n"),
             users.sysop_uid, users.sysop_gid, 0644);
         unlink((top_ / "board/ZQK.CNF").c_str());
         plant_link("../home/PRIV.CNF", "board/ZQK.CNF");
       },
       {}, "board", 1, "zqksetup: not reading ZQK.CNF: "},
      {"sysop: data files outside the board folder", false,
       [&] {
         board_writes("board/ZQK.CNF",
                      with(board_source("F5.DAT", "../home/x"), "F0.DAT", top + "/home/y"));
       },
       {}, "board", 1, ""},
      // The board's link to the run's own standard output: the file and its texts' control
      // bytes would go to the sysop's terminal, or over the report.
      {"root: the default output the board's link to /dev/stdout", true,
       [&] { plant_link("/dev/stdout", "board/ZQKCNF.BIN"); }, {}, "board", 1,
       "zqksetup: error: ZQKCNF.BIN: Cannot open write file\n"},
      {"sysop: the default output the board's link to /dev/stdout", false,
       [&] { plant_link("/dev/stdout", "board/ZQKCNF.BIN"); }, {}, "board", 1,
       "zqksetup: error: ZQKCNF.BIN: Cannot open write file\n"},
      {"sysop: the output through a link to the sysop's file", false,
       [&] { plant_link("../home/.bashrc", "board/ZQKCNF.BIN"); }, {}, "board", 1, ""},
      // A root folder inside a folder the board's user may write.
      {"root: a root folder inside the board's", true,
       [&] {
         make_folder("board/inner", 0, 0, 0755);
         put("board/inner/ZQK.CNF", board_source("text 1\n", "#include " + secret + "\n"), 0, 0,
             0644);
       },
       {}, "board/inner", 1, acting + top + "/board\n"},
      // Waiting for ever on the board's FIFOs and devices.
      {"root: a FIFO as ZQK.CNF", true,
       [&] {
         unlink((top_ / "board/ZQK.CNF").c_str());
         ASSERT_EQ(mkfifo((top_ / "board/ZQK.CNF").c_str(), 0666), 0);
       },
       {}, "board", 1, "zqksetup: not reading ZQK.CNF: it is not a regular file\n"},
      {"sysop: a FIFO as an include", false,
       [&] {
         board_writes("board/ZQK.CNF", board_source("text 1\n", "#include WAIT.CNF\n"));
         ASSERT_EQ(mkfifo((top_ / "board/WAIT.CNF").c_str(), 0666), 0);
       },
       {}, "board", 1, "zqksetup: not reading WAIT.CNF: it is not a regular file\n"},
      // A name the sysop typed may stand for a FIFO only where no one else could lay it.
      {"root: a FIFO under the source name typed", true,
       [&] {
         unlink((top_ / "board/ZQK.CNF").c_str());
         ASSERT_EQ(mkfifo((top_ / "board/ZQK.CNF").c_str(), 0666), 0);
       },
       {"ZQK.CNF", "ZQKCNF.BIN"}, "board", 1,
       "zqksetup: not reading ZQK.CNF: it is not a regular file\n"},
      {"sysop: a FIFO under the output name typed", false,
       [&] { ASSERT_EQ(mkfifo((top_ / "board/ZQKCNF.BIN").c_str(), 0666), 0); },
       {"ZQK.CNF", "ZQKCNF.BIN"}, "board", 1,
       "zqksetup: not writing ZQKCNF.BIN: it is not a regular file\n"},
      {"root: a FIFO as the default output", true,
       [&] { ASSERT_EQ(mkfifo((top_ / "board/ZQKCNF.BIN").c_str(), 0666), 0); }, {}, "board", 1,
       "zqksetup: not writing ZQKCNF.BIN: it is not a regular file\n"},
      {"root: an include of /dev/zero", true,
       [&] { board_writes("board/ZQK.CNF", board_source("text 1\n", "#include /dev/zero\n")); },
       {}, "board", 1, "zqksetup: not reading /dev/zero: it is not a regular file\n"},
      // An owner who is not the only writer.
      {"root: the sysop's folder in the board's group", true,
       [&] {
         make_folder("shared", users.sysop_uid, users.board_gid, 02775);
         put("shared/ZQK.CNF", minimal_source(), users.sysop_uid, users.board_gid, 0664);
       },
       {}, "shared", 1, "zqksetup: not run as root: more than one user may steer it: "},
      {"root: the sysop's sticky folder, the board's include", true,
       [&] {
         make_folder("shared", users.sysop_uid, users.sysop_gid, 01777);
         put("shared/ZQK.CNF", board_source("text 1\n", "#include PORTS.CNF\n"), users.sysop_uid,
             users.sysop_gid, 0644);
         put("shared/PORTS.CNF", "#include " + top + "/home/.bashrc\n", users.board_uid,
             users.board_gid, 0644);
       },
       {}, "shared", 1, "zqksetup: not reading PORTS.CNF: " + users.board + ", the owner of "},
      {"root: others may write the folder", true,
       [&] {
         make_folder("shared", 0, 0, 0777);
         put("shared/ZQK.CNF", minimal_source(), 0, 0, 0644);
       },
       {}, "shared", 1, "zqksetup: not run as root: others may write "},
      {"root: a folder whose owner has no passwd entry", true,
       [&] {
         make_folder("shared", 54321, 54321, 0755);
         put("shared/ZQK.CNF", minimal_source(), 54321, 54321, 0644);
       },
       {}, "shared", 1, "has no passwd entry"},
  });
}

// A device that the sysop or root may open, named as a data file: the check of the data
// files before they are made must not open it either (a serial TNC would raise DTR).
TEST_F(TrustRows, ADeviceNamedAsADataFileIsNeverOpened) {
  make_folder("devs", 0, 0, 0755);
  const std::string device = top_ / "devs/tnc";
  if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod here";
  const int probe = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (probe < 0) GTEST_SKIP() << "devices cannot be opened here";
  close(probe);
  const std::string top = top_.path();
  int watch = -1;
  // Made again in each case's layout, owned by the one who runs, and watched for opens.
  const auto device_for = [&, top](uid_t owner) {
    make_folder("devs", 0, 0, 0755);
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    ASSERT_EQ(chown(device.c_str(), owner, 0), 0);
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, device.c_str(), IN_OPEN), 0);
  };
  const auto never_opened = [&] {
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the device was opened";
    close(watch);
  };
  run_cases({
      {"sysop: the board's source names the sysop's device as the temp file", false,
       [&] {
         device_for(users.sysop_uid);
         board_writes("board/ZQK.CNF", board_source("F5.DAT", device));
       },
       {"--check"}, "board", 1, "/devs/tnc", never_opened},
      {"root: root's source, the temp file through the board's link to a device", true,
       [&] {
         device_for(0);
         make_folder("etc", 0, 0, 0755);
         put("etc/ZQK.CNF", board_source("F5.DAT", "board/data/tnc"), 0, 0, 0644);
         plant_link("../devs", "board/data");
       },
       {"etc/ZQK.CNF", "etc/ZQKCNF.BIN"}, "", 1, "it is no regular file", never_opened},
  });
}

// The owner of a file may take a lease on it, and an open of it by another then waits for
// the lease to be given up: by a name typed, too, a plain file is opened without waiting.
TEST_F(TrustRows, ALeaseOnTheBoardsFileKeepsNoRunWaiting) {
  int leased = -1;
  const auto lease = [&](const std::string& name) {
    std::signal(SIGIO, SIG_IGN);  // the lease's break is told by SIGIO
    leased = open((top_ / name).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(leased, 0);
    if (fcntl(leased, F_SETLEASE, F_WRLCK) != 0) {
      close(leased);
      leased = -1;
    }
  };
  lease("board/ZQK.CNF");
  if (leased < 0) GTEST_SKIP() << "no leases here";
  close(leased);
  const auto given_up = [&] { close(leased); };
  run_cases({
      {"root: a lease on the source named", true, [&] { lease("board/ZQK.CNF"); }, {"ZQK.CNF"},
       "board", 1, "ZQK.CNF: Resource temporarily unavailable", given_up},
      {"sysop: a lease on the source named", false, [&] { lease("board/ZQK.CNF"); }, {"ZQK.CNF"},
       "board", 1, "ZQK.CNF: Resource temporarily unavailable", given_up},
  });
  // zqkshow on a compiled file named.
  lay_out();
  ASSERT_EQ(run_program(top_ / "bin/zqksetup", {}, top_ / "board").status, 0);
  lease("board/ZQKCNF.BIN");
  const program_result shown = run_program(top_ / "bin/zqkshow", {"ZQKCNF.BIN"}, top_ / "board",
                                           [] { wake_a_waiting_run(); });
  given_up();
  EXPECT_NE(shown.status, killed_waiting) << "the run was still waiting";
  EXPECT_EQ(shown.status, 1) << shown.errors;
  std::signal(SIGIO, SIG_DFL);
}

TEST_F(TrustRows, AnAclWriterCountsAsTheFoldersUser) {
  make_folder("shared", 0, 0, 0755);
  if (!grant_by_acl(top_ / "shared", users.board_uid)) GTEST_SKIP() << "no ACLs here";
  run_cases({{"root: root's folder, the board's user in its ACL", true,
              [&] {
                make_folder("shared", 0, 0, 0755);
                ASSERT_TRUE(grant_by_acl(top_ / "shared", users.board_uid));
                put("shared/ZQK.CNF", minimal_source(), 0, 0, 0644);
              },
              {}, "shared", 0,
              "zqksetup: acting as " + users.board + ", who may write " + top_.path() +
                  "/shared (ACL)\n"},
             // A folder the board's user named with an escape sequence: the refusal that
             // names it reaches the sysop's terminal with the sequence shown, not obeyed.
             {"root: the sysop in the ACL of the board's folder named with an escape", true,
              [&] {
                make_folder("board/\x1b[2Jx", users.board_uid, users.board_gid, 0775);
                ASSERT_TRUE(grant_by_acl(top_ / "board/\x1b[2Jx", users.sysop_uid));
                board_writes("board/\x1b[2Jx/ZQK.CNF", minimal_source());
                unlink((top_ / "board/ZQK.CNF").c_str());
                plant_link("\x1b[2Jx/ZQK.CNF", "board/ZQK.CNF");
              },
              {}, "board", 1, ", who may write ^[[2Jx (ACL)\n"}});
}

// A hard link that the board's user planted to the sysop's file is not written through.
TEST_F(TrustRows, AHardLinkToTheSysopsFileIsNotRewritten) {
  run_cases({{"sysop: the output a hard link to the sysop's file", false,
              [&] {
                put("home/key", "the sysop's key\n", users.sysop_uid, users.sysop_gid, 0600);
                ASSERT_EQ(link((top_ / "home/key").c_str(), (top_ / "board/ZQKCNF.BIN").c_str()),
                          0);
              },
              {}, "board", 1, "zqksetup: not writing ZQKCNF.BIN: it has other links"}});
  EXPECT_EQ(read_file(top_ / "home/key"), "the sysop's key\n");
}

// The old file's unconverted-mail byte is read only where the board's user could read it:
// through the board's link to root's file it would tell of that file.
TEST_F(TrustRows, TheOldFilesMarkIsReadOnlyAsTheBoardCould) {
  make_folder("vault", 0, 0, 0711);
  put("vault/OLD.BIN", std::string(2000, 'o'), 0, 0, 0600);
  plant_link("../vault/OLD.BIN", "board/ZQKCNF.BIN");
  const program_result result = run_program(top_ / "bin/zqksetup", {}, top_ / "board");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output.find("unconverted mail"), std::string::npos) << result.output;
  EXPECT_TRUE(result.output.ends_with("Cannot open write file\n")) << result.output;
  EXPECT_EQ(read_file(top_ / "vault/OLD.BIN"), std::string(2000, 'o'));
}

// The setups that must keep working, and what they make.
TEST_F(TrustRows, LegitimateSetupsKeepWorking) {
  const std::string top = top_.path();
  const auto board_owns = [&](const std::string& name) {
    const victim made = look_at(top_ / name);
    EXPECT_TRUE(made.exists) << name;
    EXPECT_EQ(made.uid, users.board_uid) << name;
    EXPECT_EQ(made.gid, users.board_gid) << name;
  };
  // Edited by the sysop in the board's own group, run by root: the board's user acts.
  lay_out();
  ASSERT_EQ(chmod((top_ / "board").c_str(), 02775), 0);
  put("board/ZQK.CNF", minimal_source(), users.sysop_uid, users.board_gid, 0664);
  program_result result = run_program(top_ / "bin/zqksetup", {}, top_ / "board");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "zqksetup: acting as " + users.board + ", the owner of " + top + "/board\n");
  EXPECT_TRUE(result.output.ends_with(closing_lines));
  for (const char* name : {"board/ZQKCNF.BIN", "board/F0.DAT", "board/F5.DAT", "board/F10.DAT"})
    board_owns(name);

  // The same run by the sysop: the board's file is rewritten in place, the sysop's own
  // replaced, each keeping its owner, group and mode. The data files are the group's too.
  for (const char* name : {"board/F0.DAT", "board/F5.DAT", "board/F10.DAT"})
    ASSERT_EQ(chmod((top_ / name).c_str(), 0664), 0);
  for (const bool sysops : {false, true}) {
    SCOPED_TRACE(sysops ? "the sysop's file" : "the board's file");
    const uid_t owner = sysops ? users.sysop_uid : users.board_uid;
    const mode_t mode = sysops ? 0640 : 0660;
    put("board/ZQKCNF.BIN", "old", owner, users.board_gid, mode);
    const ino_t before = look_at(top_ / "board/ZQKCNF.BIN").exists
                             ? [&] { struct stat st{}; lstat((top_ / "board/ZQKCNF.BIN").c_str(), &st); return st.st_ino; }()
                             : 0;
    result = run_program(top_ / "bin/zqksetup", {}, top_ / "board", as_sysop());
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(result.errors, "");
    struct stat after {};
    ASSERT_EQ(lstat((top_ / "board/ZQKCNF.BIN").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, users.board_gid);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_ino == before, !sysops);
  }

  // Root's own /etc/zqk, an include only root may read, the output and data files in the
  // board's folder: read as root, written as the board's user.
  lay_out();
  make_folder("etc", 0, 0, 0755);
  std::string source = with(minimal_source(), "text 1\n", "#include " + top + "/etc/PORTS.CNF\n");
  // By their full names, as /srv/bbs would be named; where the board's user cannot reach
  // this scratch folder by name (a private TMPDIR), by names from the run's folder.
  const bool board_reaches_top =
      run_program("/bin/sh", {"-c", "cd '" + top + "'"}, "/", as_board()).status == 0;
  const std::string board_folder = board_reaches_top ? top + "/board/" : "board/";
  for (const char* name : {"F0.DAT", "F5.DAT", "F10.DAT"})
    source = with(source, std::string(name) + "\n", board_folder + name + "\n");
  put("etc/ZQK.CNF", source, 0, 0, 0644);
  put("etc/PORTS.CNF", "text 1\n", 0, 0, 0600);
  result = run_program(top_ / "bin/zqksetup", {"etc/ZQK.CNF", "board/ZQKCNF.BIN"}, top);
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "zqksetup: acting as " + users.board + ", the owner of board\n");
  for (const char* name : {"board/ZQKCNF.BIN", "board/F0.DAT", "board/F5.DAT", "board/F10.DAT"})
    board_owns(name);

  // Root compiles in a folder of its own that the board's user may not even search, the
  // data files in the board's folder: the board's user makes them, and the compiled file's
  // folder still has its sync at the end, opened for it while the run was root.
  if (board_reaches_top) {
    lay_out();
    make_folder("etc", 0, 0, 0700);
    std::string own = minimal_source();
    for (const char* name : {"F0.DAT", "F5.DAT", "F10.DAT"})
      own = with(own, std::string(name) + "\n", top + "/board/" + name + "\n");
    put("etc/ZQK.CNF", own, 0, 0, 0600);
    result = run_program(top_ / "bin/zqksetup", {}, top_ / "etc");
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(result.errors,
              "zqksetup: acting as " + users.board + ", the owner of " + top + "/board\n");
    EXPECT_EQ(look_at(top_ / "etc/ZQKCNF.BIN").uid, 0u);
    for (const char* name : {"board/F0.DAT", "board/F5.DAT", "board/F10.DAT"}) board_owns(name);
  }

  // A folder given to the board's user with its group left root's: the board's own group.
  lay_out();
  ASSERT_EQ(chown((top_ / "board").c_str(), users.board_uid, 0), 0);
  ASSERT_EQ(chmod((top_ / "board").c_str(), 0755), 0);
  result = run_program(top_ / "bin/zqksetup", {}, top_ / "board");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  for (const char* name : {"board/ZQKCNF.BIN", "board/F0.DAT", "board/F5.DAT", "board/F10.DAT"})
    board_owns(name);

  // sudo zqksetup -C /srv/bbs > /tmp/report: the report lands in root's file.
  lay_out();
  const int report = open((top_ / "report").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(report, 0);
  EXPECT_EQ(wait_program(start_program(top_ / "bin/zqksetup", {"-C", "board"}, top, report)), 0);
  close(report);
  EXPECT_TRUE(read_file(top_ / "report").ends_with(closing_lines));
  EXPECT_EQ(look_at(top_ / "report").uid, 0u);
  board_owns("board/ZQKCNF.BIN");

  // sudo zqksetup ZQK.CNF /dev/stdout | xxd, in the board's folder: the pipe is root's, and
  // the run that has become the board's user still writes the file into it.
  lay_out();
  int piped[2];
  ASSERT_EQ(pipe(piped), 0);
  const pid_t child = start_program(top_ / "bin/zqksetup", {"ZQK.CNF", "/dev/stdout"},
                                    top_ / "board", piped[1]);
  close(piped[1]);
  std::string through;
  char buffer[4096];
  for (ssize_t got; (got = read(piped[0], buffer, sizeof buffer)) > 0;)
    through.append(buffer, static_cast<std::size_t>(got));
  close(piped[0]);
  EXPECT_EQ(wait_program(child), 0);
  EXPECT_NE(through.find("$00000000\n\x05"), std::string::npos);
  EXPECT_TRUE(through.ends_with(closing_lines));
  board_owns("board/F0.DAT");

  // zqksetup ZQK.CNF /dev/null, to see a source compile: nothing is written, the board's
  // old file stays, whoever runs it.
#ifdef ZQK_TEST_EMULATOR
  // Below a folder the sysop cannot search (a private TMPDIR) its walk starts at "/" by
  // name, which the emulator looks up in its own library folder first: there is no /dev.
  const bool emulated = true;
#else
  const bool emulated = false;
#endif
  const bool sysop_reaches_top =
      run_program("/bin/sh", {"-c", "cd '" + top + "'"}, "/", as_sysop()).status == 0;
  for (const bool sysops : {false, true}) {
    if (sysops && emulated && !sysop_reaches_top) continue;
    SCOPED_TRACE(sysops ? "the sysop" : "root");
    lay_out();
    ASSERT_EQ(chmod((top_ / "board").c_str(), 02775), 0);
    put("board/ZQKCNF.BIN", "old", users.board_uid, users.board_gid, 0664);
    result = run_program(top_ / "bin/zqksetup", {"ZQK.CNF", "/dev/null"}, top_ / "board",
                         sysops ? as_sysop() : std::function<void()>{});
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_TRUE(result.output.ends_with(closing_lines));
    EXPECT_EQ(read_file(top_ / "board/ZQKCNF.BIN"), "old");
  }

  // A root-only board: root's run, with no note, and root's files.
  lay_out();
  make_folder("etc", 0, 0, 0755);
  put("etc/ZQK.CNF", minimal_source(), 0, 0, 0600);
  result = run_program(top_ / "bin/zqksetup", {}, top_ / "etc");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(look_at(top_ / "etc/ZQKCNF.BIN").uid, 0u);

  // An old root run's ZQKCNF.BIN in the board's folder is replaced by the board's own.
  lay_out();
  put("board/ZQKCNF.BIN", "old", 0, 0, 0644);
  result = run_program(top_ / "bin/zqksetup", {}, top_ / "board");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_NE(result.errors.find("zqksetup: replaced ZQKCNF.BIN, which root owned, by a file of " +
                               users.board + "\n"),
            std::string::npos)
      << result.errors;
  board_owns("board/ZQKCNF.BIN");
}

TEST_F(Trust, RootLeavesTheBoardItsOwnFiles) {
  const program_result first = run_program("../bin/zqksetup", {}, top_ / "board");
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(first.errors,
            "zqksetup: acting as " + users.board + ", the owner of " + top_.path() + "/board\n");
  for (const char* name : {"ZQKCNF.BIN", "F0.DAT", "F5.DAT", "F10.DAT"}) {
    SCOPED_TRACE(name);
    const victim made = look_at(top_ / "board/" + name);
    EXPECT_TRUE(made.exists);
    EXPECT_EQ(made.uid, users.board_uid);
    EXPECT_EQ(made.gid, users.board_gid);
    EXPECT_NE(made.mode & S_IWUSR, 0u);
  }
  // The board's user, and root again, can then replace and keep what the first run made.
  const program_result by_board = run_program("../bin/zqksetup", {}, top_ / "board", as_board());
  EXPECT_EQ(by_board.status, 0) << by_board.output;
  EXPECT_EQ(by_board.errors, "");
  const program_result again = run_program("../bin/zqksetup", {}, top_ / "board");
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(look_at(top_ / "board/ZQKCNF.BIN").uid, users.board_uid);
  // Plain runs print what they always did: the same lines by the owner as by root.
  EXPECT_EQ(by_board.output, again.output);
  EXPECT_TRUE(again.output.ends_with(closing_lines));
}

TEST_F(Trust, ReportsForAPersonShowControlBytes) {
  // A board-written source with an escape sequence in a directive's remark and in a text
  // that draws a warning.
  const std::string esc = "\x1b[2J";
  std::string source = minimal_source();
  source.replace(source.find("text 2\n"), 7, "#include INC.CNF " + esc + "\n");
  put("board/ZQK.CNF", source, users.board_uid, users.board_gid, 0664);
  put("board/INC.CNF", "text " + esc + " two\a\n", users.board_uid, users.board_gid, 0664);
  for (const char* option : {"--explain", "--check"}) {
    SCOPED_TRACE(option);
    const program_result result = run_program("../bin/zqksetup", {option}, top_ / "board");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ((result.errors + result.output).find('\x1b'), std::string::npos);
    // The caret stays under the byte once the ESC before it is shown in two columns; the
    // byte itself takes two.
    EXPECT_NE(result.errors.find("In file included from ZQK.CNF:10:\n"
                                 "INC.CNF:1:14: warning: text cut short at the control byte 0x07: "
                                 "\"text ^[[2J two\" is kept, \"^G\" dropped\n"
                                 "    1 | text ^[[2J two^G\n"
                                 "      |               ^~\n"),
              std::string::npos)
        << result.errors;
    if (std::string(option) == "--explain") {
      EXPECT_NE(result.output.find("ZQK.CNF:10: include: #include INC.CNF ^[[2J\n"),
                std::string::npos)
          << result.output;
    }
  }
  // zqkshow over compiled files whose names the board chose.
  put("board/MORE.CNF", minimal_source("7 seven\n------\n"), users.board_uid, users.board_gid,
      0664);
  ASSERT_EQ(run_program("../bin/zqksetup", {}, top_ / "board").status, 0);
  const std::string named = "board/X" + esc + ".BIN";
  ASSERT_EQ(run_program("../bin/zqksetup", {"MORE.CNF", "X" + esc + ".BIN"}, top_ / "board").status,
            0);
  const std::vector<std::vector<std::string>> runs = {
      {named}, {"--budget", named}, {"--diff", "board/ZQKCNF.BIN", named}, {"board/NO" + esc}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    const program_result result = run_program(ZQKSHOW_PATH, args, top_.path());
    EXPECT_EQ((result.errors + result.output).find('\x1b'), std::string::npos);
    EXPECT_NE((result.errors + result.output).find("^[[2J"), std::string::npos)
        << result.output << result.errors;
  }
  // The decompiled source keeps its bytes: the escape is part of a text.
  const program_result decompiled =
      run_program(ZQKSHOW_PATH, {"--source", "board/ZQKCNF.BIN"}, top_.path());
  EXPECT_NE(decompiled.output.find("\ntext " + esc + " two\n"), std::string::npos)
      << decompiled.output;
}

}  // namespace

namespace {

// zqkshow as root reads each file as the one user who controls it.
TEST_F(TrustRows, ZqkshowReadsAsTheFilesUser) {
  const std::string top = top_.path();
  make_folder("etc", 0, 0, 0755);
  put("etc/ZQK.CNF", minimal_source(), 0, 0, 0600);
  ASSERT_EQ(run_program(top_ / "bin/zqksetup", {}, top_ / "etc").status, 0);
  ASSERT_EQ(chmod((top_ / "etc/ZQKCNF.BIN").c_str(), 0600), 0);
  ASSERT_EQ(rename((top_ / "etc/ZQKCNF.BIN").c_str(), (top_ / "secret/ZQKCNF.BIN").c_str()), 0);
  ASSERT_EQ(run_program(top_ / "bin/zqksetup", {}, top_ / "board").status, 0);
  const auto show = [&](const std::vector<std::string>& args, const std::string& cwd) {
    return run_program(top_ / "bin/zqkshow", args, top_ / cwd, [] { wake_a_waiting_run(); });
  };
  // The board's link to root's compiled file, and to a secret that is no compiled file.
  plant_link("../secret/ZQKCNF.BIN", "board/BACKUP.BIN");
  plant_link("../secret/victim", "board/VICTIM.BIN");
  for (const char* name : {"BACKUP.BIN", "VICTIM.BIN"}) {
    SCOPED_TRACE(name);
    const program_result result = show({name}, "board");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "zqkshow: acting as " + users.board + ", the owner of " + top +
                                 "/board\nzqkshow: cannot open " + name + "\n");
  }
  // The default file a FIFO: refused, not waited on.
  ASSERT_EQ(mkfifo((top_ / "board/FIFO").c_str(), 0666), 0);
  ASSERT_EQ(rename((top_ / "board/FIFO").c_str(), (top_ / "board/ZQKCNF.BIN").c_str()), 0);
  program_result result = show({}, "board");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("zqkshow: not reading ZQKCNF.BIN: it is not a regular file\n"),
            std::string::npos)
      << result.errors;
  // Typed, in the board's folder: the board's user laid it, so it is refused too.
  result = show({"ZQKCNF.BIN"}, "board");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("zqkshow: not reading ZQKCNF.BIN: it is not a regular file\n"),
            std::string::npos)
      << result.errors;
  // Root's own file: read as root, as it always was.
  ASSERT_EQ(rename((top_ / "secret/ZQKCNF.BIN").c_str(), (top_ / "X.BIN").c_str()), 0);
  result = show({top + "/X.BIN"}, "");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_NE(result.output.find("Console"), std::string::npos) << result.output;
  // --diff across owners: each read by its own user, compared by the run.
  lay_out();
  ASSERT_EQ(run_program(top_ / "bin/zqksetup", {}, top_ / "board").status, 0);
  make_folder("etc", 0, 0, 0755);
  put("etc/ZQK.CNF", minimal_source(), 0, 0, 0600);
  ASSERT_EQ(run_program(top_ / "bin/zqksetup", {}, top_ / "etc").status, 0);
  ASSERT_EQ(chmod((top_ / "etc/ZQKCNF.BIN").c_str(), 0600), 0);
  result = show({"--diff", "board/ZQKCNF.BIN", "etc/ZQKCNF.BIN"}, "");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "zqkshow: acting as " + users.board + ", the owner of board\n");
  // The sysop, through the board's link to its own file in a folder the board's user
  // cannot reach: refused, as the board's user could not read it.
  ASSERT_EQ(rename((top_ / "etc/ZQKCNF.BIN").c_str(), (top_ / "home/OWN.BIN").c_str()), 0);
  ASSERT_EQ(chown((top_ / "home/OWN.BIN").c_str(), users.sysop_uid, users.sysop_gid), 0);
  ASSERT_EQ(chmod((top_ / "home/OWN.BIN").c_str(), 0644), 0);
  plant_link("../home/OWN.BIN", "board/OWN.BIN");
  result = run_program(top_ / "bin/zqkshow", {"OWN.BIN"}, top_ / "board", [&, sysop = as_sysop()] {
    sysop();
    wake_a_waiting_run();
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "zqkshow: not reading OWN.BIN: " + users.board +
                               " could not\nzqkshow: cannot open OWN.BIN\n");
}

}  // namespace

// trust_e2e_test.cpp - nothing the board's user does in its own folders steers a run by
// root or by a sysop in the board's group.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/child_run.h"
#include "tests/compile_support.h"

namespace {

// Users made for this test process alone, and removed after it.
struct test_users {
  bool made = false;
  std::string why;  // why the suite skips
  std::string board, sysop;
  uid_t board_uid = 0, sysop_uid = 0;
  gid_t board_gid = 0, sysop_gid = 0;
};

test_users users;

bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

void make_users() {
  if (geteuid() != 0) {
    users.why = "not root: cannot make the board's user and the sysop";
    return;
  }
  const std::string id = std::to_string(getpid());
  users.board = "zqkb" + id;
  users.sysop = "zqks" + id;
  if (!shell("groupadd " + users.board) || !shell("groupadd " + users.sysop) ||
      !shell("useradd -M -N -s /usr/sbin/nologin -g " + users.board + " " + users.board) ||
      !shell("useradd -M -N -s /usr/sbin/nologin -g " + users.sysop + " -G " + users.board + " " +
             users.sysop)) {
    users.why = "cannot make users with useradd and groupadd";
    return;
  }
  // getpwnam answers in one static record: each is taken before the next look-up.
  for (const bool board : {true, false}) {
    const passwd* pw = getpwnam((board ? users.board : users.sysop).c_str());
    if (pw == nullptr) {
      users.why = "the users made cannot be looked up";
      return;
    }
    (board ? users.board_uid : users.sysop_uid) = pw->pw_uid;
    (board ? users.board_gid : users.sysop_gid) = pw->pw_gid;
  }
  users.made = true;
}

void remove_users() {
  // Users first, so that no group is still some user's own when it goes.
  for (const std::string& name : {users.sysop, users.board})
    if (!name.empty()) shell("userdel " + name);
  for (const std::string& name : {users.sysop, users.board})
    if (!name.empty()) shell("groupdel " + name);
}

// A file the board's user must not be able to reach through our run, as it stood.
struct victim {
  std::string path;
  bool exists;
  std::string bytes;
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

victim look_at(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {path, false, "", 0, 0, 0};
  return {path, true, S_ISREG(st.st_mode) ? read_file(path) : "", st.st_uid, st.st_gid,
          st.st_mode};
}

void expect_unchanged(const victim& before) {
  const victim now = look_at(before.path);
  SCOPED_TRACE(before.path);
  EXPECT_EQ(now.exists, before.exists);
  EXPECT_TRUE(now.bytes == before.bytes) << now.bytes.size() << " bytes now";
  EXPECT_EQ(now.uid, before.uid);
  EXPECT_EQ(now.gid, before.gid);
  EXPECT_EQ(now.mode, before.mode);
}

// Becomes a made user, with its groups, in a child about to run a program.
std::function<void()> become(uid_t uid, gid_t gid, std::vector<gid_t> groups) {
  return [=] {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0 ||
        setuid(0) == 0)
      _exit(cannot_drop);
  };
}

// The scratch folder: board/ (the board's user owns it, its group may write), secret/
// (root's alone), home/ (the sysop's alone) and bin/ with copies of the programs.
class Trust : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { make_users(); }
  static void TearDownTestSuite() { remove_users(); }

  void SetUp() override {
    if (!users.made) GTEST_SKIP() << users.why;
    ASSERT_EQ(chmod(top_.path().c_str(), 0711), 0);
    make_folder("board", users.board_uid, users.board_gid, 0775);
    make_folder("secret", 0, 0, 0700);
    make_folder("home", users.sysop_uid, users.sysop_gid, 0700);
    make_folder("bin", 0, 0, 0755);
    put("secret/victim", "root's own secret\n", 0, 0, 0600);
    put("home/.bashrc", "the sysop's shell set-up\n", users.sysop_uid, users.sysop_gid, 0644);
    put("board/ZQK.CNF", minimal_source(), users.board_uid, users.board_gid, 0664);
    for (const char* program : {ZQKSETUP_PATH, ZQKDUMP_PATH})
      place_program(top_ / "bin", program);
  }

  void make_folder(const std::string& name, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(mkdir((top_ / name).c_str(), 0700), 0);
    ASSERT_EQ(chown((top_ / name).c_str(), uid, gid), 0);
    ASSERT_EQ(chmod((top_ / name).c_str(), mode), 0);
  }
  void put(const std::string& name, const std::string& bytes, uid_t uid, gid_t gid, mode_t mode) {
    write_file(top_ / name, bytes);
    ASSERT_EQ(chown((top_ / name).c_str(), uid, gid), 0);
    ASSERT_EQ(chmod((top_ / name).c_str(), mode), 0);
  }
  // A link planted by the board's user.
  void plant_link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), (top_ / name).c_str()), 0);
    ASSERT_EQ(lchown((top_ / name).c_str(), users.board_uid, users.board_gid), 0);
  }
  std::vector<victim> victims() {
    return {look_at(top_ / "secret/victim"), look_at(top_ / "secret/NEW.BIN"),
            look_at(top_ / "secret/USERS.DAT"), look_at(top_ / "secret/nologin"),
            look_at(top_ / "home/.bashrc"), look_at(top_ / "home/.profile")};
  }
  std::function<void()> as_sysop() {
    return become(users.sysop_uid, users.sysop_gid, {users.sysop_gid, users.board_gid});
  }
  std::function<void()> as_board() {
    return become(users.board_uid, users.board_gid, {users.board_gid});
  }

  scratch_dir top_;
};

TEST_F(Trust, ZqksetupCannotBeTurnedAgainstRootOrTheSysop) {
  const std::string acting = "zqksetup: acting as " + users.board + ", the owner of " + top_.path() +
                             "/board\n";
  const std::string refused_link =
      "zqksetup: not following ZQKCNF.BIN, a link that " + users.board + " owns\n";
  const std::string source = minimal_source();
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string s = source;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string nologin = top_ / "secret/nologin";
  std::string outside = with("F0.DAT", "../secret/USERS.DAT");
  outside.replace(outside.find("F5.DAT"), 6, nologin);
  const struct {
    const char* name;
    bool as_root;
    std::string link_target;  // planted as board/ZQKCNF.BIN when not empty
    std::string source;       // board/ZQK.CNF, as the board's user wrote it
    int status;
    std::string output_end;
    std::string errors;
  } rows[] = {
      {"root: a link to a root file", true, "../secret/victim", source, 1,
       "Major error in line 41.of file ZQK.CNF.Cannot open write file\n", acting},
      {"root: a dangling link into a root folder", true, "../secret/NEW.BIN", source, 1,
       "Major error in line 41.of file ZQK.CNF.Cannot open write file\n", acting},
      {"root: an include of a root-only file", true, "",
       with("text 1\n", "#include ../secret/victim\n"), 1,
       "Error opening file named ../secret/victim\n"
       "Major error in line 9.of file ZQK.CNF.Cannot open a file\n",
       acting},
      {"root: data files named outside the folder", true, "",
       outside, 1,
       "failed to open file " + nologin + "\n", acting},
      {"sysop: a link to the sysop's own file", false, "../home/.bashrc", source, 1,
       "Major error in line 41.of file ZQK.CNF.Cannot open write file\n", refused_link},
      {"sysop: a dangling link into the sysop's home", false, "../home/.profile", source, 1,
       "Major error in line 41.of file ZQK.CNF.Cannot open write file\n", refused_link},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    unlink((top_ / "board/ZQKCNF.BIN").c_str());
    put("board/ZQK.CNF", row.source, users.board_uid, users.board_gid, 0664);
    if (!row.link_target.empty()) plant_link(row.link_target, "board/ZQKCNF.BIN");
    const auto before = victims();
    const auto folder_before = list_dir(top_ / "board");
    const program_result result = run_program("../bin/zqksetup", {}, top_ / "board",
                                              row.as_root ? std::function<void()>{} : as_sysop());
    ASSERT_NE(result.status, cannot_drop);
    EXPECT_EQ(result.status, row.status);
    EXPECT_TRUE(result.output.ends_with(row.output_end)) << result.output;
    EXPECT_EQ(result.errors, row.errors);
    EXPECT_EQ(result.output.find("root's own secret"), std::string::npos);
    for (const victim& v : before) expect_unchanged(v);
    EXPECT_EQ(list_dir(top_ / "secret"), std::vector<std::string>{"victim"});
    // A refused link writes nothing: no output, temporary or data file in the folder.
    if (!row.link_target.empty()) {
      EXPECT_EQ(list_dir(top_ / "board"), folder_before);
    }
  }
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

TEST_F(Trust, RootRefusesARootFolderThatOthersMayWrite) {
  const struct {
    const char* name;
    gid_t gid;
    mode_t mode;
    std::string who;
  } rows[] = {
      {"others may write", 0, 01777, "others"},
      {"the board's group may write", users.board_gid, 0775, "group " + users.board},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string shared = top_ / "shared";
    make_folder("shared", 0, row.gid, row.mode);
    write_file(shared + "/ZQK.CNF", minimal_source());
    const program_result result = run_program("../bin/zqksetup", {}, shared);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "zqksetup: not run as root in " + shared + ": root owns it, but " +
                                 row.who + " may write it\nzqksetup: run it as the board's user "
                                 "(sudo -u USER zqksetup), or make the folder root's alone "
                                 "(chown root:root " + shared + "; chmod go-w " + shared + ")\n");
    EXPECT_EQ(list_dir(shared), std::vector<std::string>{"ZQK.CNF"});
    // The same for an output named there from elsewhere.
    const program_result named = run_program("bin/zqksetup", {"board/ZQK.CNF", "shared/X.BIN"},
                                             top_.path());
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(list_dir(shared), std::vector<std::string>{"ZQK.CNF"});
    ASSERT_TRUE(shell("rm -rf " + shared));
  }
  // Root's alone: today's run, as root, with no note.
  make_folder("shared", 0, 0, 0755);
  write_file(top_ / "shared/ZQK.CNF", minimal_source());
  const program_result result = run_program("../bin/zqksetup", {}, top_ / "shared");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(look_at(top_ / "shared/ZQKCNF.BIN").uid, 0u);
}

TEST_F(Trust, ZqkdumpExportsNothingFromOutsideTheFolderItOpened) {
  // The tosser's folder: 1.MSG a link to id_rsa, as a bare name; the key of the same
  // name lies in root's folder, ready to be swapped in.
  make_folder("board/msgs", users.board_uid, users.board_gid, 0775);
  const std::string decoy = stored_message({{msg_field::to, "DECOY"}}, "decoy text\n");
  put("board/msgs/id_rsa", decoy, users.board_uid, users.board_gid, 0644);
  plant_link("id_rsa", "board/msgs/1.MSG");
  plant_link("../../secret/victim", "board/msgs/2.MSG");
  put("secret/id_rsa", stored_message({{msg_field::to, "KEY"}}, "PRIVATE KEY BYTES\n"), 0, 0, 0600);
  put("secret/1.MSG", stored_message({{msg_field::to, "KEY"}}, "PRIVATE KEY BYTES\n"), 0, 0, 0600);
  const std::string decoy_export = "S  DECOY <  \n\ndecoy text\n\n/EX\n";

  for (const std::string& name : {std::string("msgs/*.MSG"), std::string("msgs/1.MSG")}) {
    SCOPED_TRACE(name);
    std::FILE* out = capture_file();
    int notify[2], resume[2];
    ASSERT_EQ(pipe(notify), 0);
    ASSERT_EQ(pipe(resume), 0);
    const pid_t child =
        start_program("../bin/zqkdump", {name}, top_ / "board", fileno(out),
                      hold_at("openat", "1.MSG", 0, notify[1], resume[0]));
    close(notify[1]);
    close(resume[0]);
    char byte = 0;
    ASSERT_EQ(read(notify[0], &byte, 1), 1);
    // Held between the listing and the open: the board's user swaps the folder for a
    // link to root's.
    ASSERT_EQ(rename((top_ / "board/msgs").c_str(), (top_ / "board/msgs.old").c_str()), 0);
    plant_link("../secret", "board/msgs");
    ASSERT_EQ(write(resume[1], "g", 1), 1);
    close(resume[1]);
    close(notify[0]);
    EXPECT_EQ(wait_program(child), 0);
    const std::string exported = read_stream(out);
    std::fclose(out);
    // The pattern found 2.MSG too: a link with a '/' in its text is no message.
    EXPECT_EQ(exported, decoy_export + (name == "msgs/*.MSG" ? "Bad message msgs/2.MSG\n" : ""));
    EXPECT_EQ(exported.find("PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(exported.find("root's own secret"), std::string::npos);
    ASSERT_EQ(unlink((top_ / "board/msgs").c_str()), 0);
    ASSERT_EQ(rename((top_ / "board/msgs.old").c_str(), (top_ / "board/msgs").c_str()), 0);
  }
}

TEST_F(Trust, ZqkdumpReadsAGrowingMessageAsItWasOpened) {
  const std::string message = stored_message({{msg_field::to, "ALL"}}, "first line\n");
  put("board/3.MSG", message, users.board_uid, users.board_gid, 0644);
  std::FILE* out = capture_file();
  int notify[2], resume[2];
  ASSERT_EQ(pipe(notify), 0);
  ASSERT_EQ(pipe(resume), 0);
  const pid_t child = start_program("../bin/zqkdump", {"3.MSG"}, top_ / "board", fileno(out),
                                    hold_at("read", "", 0, notify[1], resume[0]));
  close(notify[1]);
  close(resume[0]);
  char byte = 0;
  ASSERT_EQ(read(notify[0], &byte, 1), 1);
  // Opened and measured, not yet read: the tosser's user appends more and more.
  write_file(top_ / "board/3.MSG", message + std::string(1 << 20, 'G'));
  ASSERT_EQ(write(resume[1], "g", 1), 1);
  close(resume[1]);
  close(notify[0]);
  EXPECT_EQ(wait_program(child), 0);
  EXPECT_EQ(read_stream(out), "S  ALL <  \n\nfirst line\n\n/EX\n");
  std::fclose(out);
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

// trust_e2e_test.cpp - nothing the board's user does in its own folders steers zqksetup,
// or the reports of zqksetup and zqkshow, when root or a sysop in the board's group runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/child_run.h"
#include "tests/compile_support.h"
#include "tests/language_source.h"
#include "tests/trust_support.h"

namespace {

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
       error_at_end(source, "Cannot open write file"), acting},
      {"root: a dangling link into a root folder", true, "../secret/NEW.BIN", source, 1,
       error_at_end(source, "Cannot open write file"), acting},
      {"root: an include of a root-only file", true, "",
       with("text 1\n", "#include ../secret/victim\n"), 1,
       "Error opening file named ../secret/victim\n"
       "Major error in line 9.of file ZQK.CNF.Cannot open a file\n",
       acting},
      {"root: data files named outside the folder", true, "",
       outside, 1,
       "failed to open file " + nologin + "\n", acting},
      {"sysop: a link to the sysop's own file", false, "../home/.bashrc", source, 1,
       error_at_end(source, "Cannot open write file"), refused_link},
      {"sysop: a dangling link into the sysop's home", false, "../home/.profile", source, 1,
       error_at_end(source, "Cannot open write file"), refused_link},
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
    // The refusal's own line first; the located error follows it.
    EXPECT_TRUE(result.errors.starts_with(row.errors)) << result.errors;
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

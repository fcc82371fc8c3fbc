// trust_dump_e2e_test.cpp - nothing the board's user does in the tosser's folder steers
// zqkdump, run by root, to a file outside it or to bytes the message did not have when opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/child_run.h"
#include "tests/compile_support.h"
#include "tests/trust_support.h"

namespace {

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

  struct row {
    std::vector<std::string> names;
    const char* held;  // the open the swap comes before
    std::string exported;
  };
  const row rows[] = {
      {{"msgs/*.MSG"}, "1.MSG", decoy_export},
      {{"msgs/1.MSG"}, "1.MSG", decoy_export},
      // A second name of the same folder text is opened in the folder the first one
      // opened, not in whatever the text names after the swap.
      {{"msgs/2.MSG", "msgs/1.MSG"}, "2.MSG", "Bad message msgs/2.MSG\n" + decoy_export},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.names.back());
    std::FILE* out = capture_file();
    int notify[2], resume[2];
    ASSERT_EQ(pipe(notify), 0);
    ASSERT_EQ(pipe(resume), 0);
    const pid_t child =
        start_program("../bin/zqkdump", r.names, top_ / "board", fileno(out),
                      hold_at("openat", r.held, 0, notify[1], resume[0]));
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
    // Read as the board's user, who cannot reach root's folder: the pattern does not even
    // find 2.MSG, a link into it.
    EXPECT_EQ(exported, r.exported);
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
                                    hold_at("read", "3.MSG", 0, notify[1], resume[0]));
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

// A root cron run over the folders of two users: each read as its own user, in order;
// the board's links to root's folder and hard links to root's messages show nothing.
TEST_F(Trust, ZqkdumpAsRootReadsEachFolderAsItsUser) {
  make_folder("board/msgs", users.board_uid, users.board_gid, 0775);
  make_folder("mail", users.sysop_uid, users.sysop_gid, 0700);
  put("board/msgs/1.MSG", stored_message({{msg_field::to, "BOARD"}}, "board text\n"),
      users.board_uid, users.board_gid, 0644);
  put("mail/1.MSG", stored_message({{msg_field::to, "SYSOP"}}, "sysop text\n"), users.sysop_uid,
      users.sysop_gid, 0600);
  put("secret/1.MSG", stored_message({{msg_field::to, "KEY"}}, "PRIVATE KEY BYTES\n"), 0, 0, 0600);
  ASSERT_EQ(link((top_ / "secret/1.MSG").c_str(), (top_ / "board/msgs/2.MSG").c_str()), 0);
  plant_link("../secret", "board/keys");
  const program_result result = run_program(
      top_ / "bin/zqkdump", {"board/msgs/*.MSG", "mail/*.MSG", "board/keys/*.MSG"}, top_.path(),
      [] { wake_a_waiting_run(); });
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output,
            "S  BOARD <  \n\nboard text\n\n/EX\nBad message board/msgs/2.MSG\n"
            "S  SYSOP <  \n\nsysop text\n\n/EX\nNone found\n");
  EXPECT_EQ(result.output.find("PRIVATE KEY"), std::string::npos);
  EXPECT_NE(result.errors.find("zqkdump: acting as " + users.sysop + ", the owner of mail\n"),
            std::string::npos)
      << result.errors;
  unlink((top_ / "secret/1.MSG").c_str());
}

// The sysop, in the board's group, over the board's folders: it cannot become the board's
// user, so it reads only what that user could. The board's hard link to the sysop's own
// message, and its links to the sysop's folders, show nothing.
TEST_F(Trust, ZqkdumpBySysopReadsOnlyWhatTheBoardCould) {
  make_folder("board/msgs", users.board_uid, users.board_gid, 0775);
  put("board/msgs/1.MSG", stored_message({{msg_field::to, "BOARD"}}, "board text\n"),
      users.board_uid, users.board_gid, 0644);
  make_folder("home/mail", users.sysop_uid, users.sysop_gid, 0711);
  put("home/mail/1.MSG", stored_message({{msg_field::to, "SYSOP"}}, "the sysop's shell set-up\n"),
      users.sysop_uid, users.sysop_gid, 0600);
  make_folder("open", users.sysop_uid, users.sysop_gid, 0711);
  put("open/1.MSG", stored_message({{msg_field::to, "SYSOP"}}, "the sysop's shell set-up\n"),
      users.sysop_uid, users.sysop_gid, 0600);
  ASSERT_EQ(link((top_ / "home/mail/1.MSG").c_str(), (top_ / "board/msgs/2.MSG").c_str()), 0);
  plant_link("../home/mail", "board/keys");
  plant_link("../open", "board/open");
  const program_result result =
      run_program(top_ / "bin/zqkdump",
                  {"board/msgs/*.MSG", "board/keys/*.MSG", "board/keys/1.MSG", "board/open/*.MSG",
                   "board/open/1.MSG"},
                  top_.path(), [sysop = as_sysop()] {
                    sysop();
                    wake_a_waiting_run();
                  });
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_FALSE(shows_a_secret(result.output + result.errors)) << result.output;
  EXPECT_EQ(result.output.find("SYSOP"), std::string::npos) << result.output;
  EXPECT_EQ(
      result.output.rfind("S  BOARD <  \n\nboard text\n\n/EX\nBad message board/msgs/2.MSG\n", 0),
      0u)
      << result.output;
}

}  // namespace

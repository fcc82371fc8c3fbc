// trust_support.h - the users, the folders and the files of the trust tests: nothing the
// board's user does in its own folders may steer a run by root or by a sysop in its group.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"

// Users made for this test process alone, and removed after it.
struct test_users {
  bool made = false;
  std::string why;  // why the suite skips
  std::string board, sysop;
  uid_t board_uid = 0, sysop_uid = 0;
  gid_t board_gid = 0, sysop_gid = 0;
  std::string shared;   // a group both are members of, no one's own
  gid_t shared_gid = 0;
};

// Runs a command through the shell, its output dropped; true when it succeeded.
bool shell(const std::string& command);

// Makes the board's user and the sysop, or says in users.why why it could not.
void make_users(test_users& users);
void remove_users(const test_users& users);

// A file the board's user must not be able to reach through our run, as it stood.
struct victim {
  std::string path;
  bool exists;
  std::string bytes;
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

victim look_at(const std::string& path);
void expect_unchanged(const victim& before);

// Becomes a made user, with its groups, in a child about to run a program.
std::function<void()> become(uid_t uid, gid_t gid, std::vector<gid_t> groups);

// For a child about to run a program: the run is killed by SIGALRM (status 142) if it
// still waits after a few seconds.
void wake_a_waiting_run();
inline constexpr int killed_waiting = 128 + 14;

// Gives the user uid read, write and search rights on path through a POSIX ACL, written
// as the kernel stores it; false where the file system takes no ACL.
bool grant_by_acl(const std::string& path, uid_t uid);

// The scratch folder: board/ (the board's user owns it, its group may write), secret/
// (root's alone), home/ (the sysop's alone) and bin/ with copies of the programs.
class Trust : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { make_users(users); }
  static void TearDownTestSuite() { remove_users(users); }
  void SetUp() override;
  // Lays the folders out again as SetUp left them, the programs kept.
  void lay_out();

  void make_folder(const std::string& name, uid_t uid, gid_t gid, mode_t mode);
  void put(const std::string& name, const std::string& bytes, uid_t uid, gid_t gid, mode_t mode);
  // A link planted by the board's user.
  void plant_link(const std::string& target, const std::string& name);
  std::vector<victim> victims();
  std::function<void()> as_sysop();
  std::function<void()> as_board();
  // The bytes a board's user must never see: root's secret and the sysop's own file.
  bool shows_a_secret(const std::string& text);
  // Every file under board/, as the board's user could read it.
  std::string board_files();

  // Made once for the suite, whichever file its tests are in.
  inline static test_users users;
  scratch_dir top_;
};

// trust_rule_test.cpp - who controls a path: owners, writers by group and ACL, the owner's
// private group, sticky folders, links and unsafe folders, as the walk from "/" finds them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "io/path_trust.h"
#include "tests/trust_support.h"

namespace {

// Gives path an ACL: the mode's own three entries, the named users and groups given rwx,
// and mask.
bool set_acl(const std::string& path, const std::vector<uid_t>& users_rwx,
             const std::vector<gid_t>& groups_rwx, unsigned mask) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  std::string bytes = {2, 0, 0, 0};
  const auto entry = [&](unsigned tag, unsigned perm, unsigned id) {
    for (const unsigned value : {tag, perm}) bytes += {char(value & 0xFF), char(value >> 8)};
    for (int shift = 0; shift < 32; shift += 8) bytes += char((id >> shift) & 0xFF);
  };
  entry(0x01, (st.st_mode >> 6) & 7, 0xFFFFFFFFu);
  for (const uid_t uid : users_rwx) entry(0x02, 7, uid);
  entry(0x04, (st.st_mode >> 3) & 7, 0xFFFFFFFFu);
  for (const gid_t gid : groups_rwx) entry(0x08, 7, gid);
  entry(0x10, mask, 0xFFFFFFFFu);
  entry(0x20, st.st_mode & 7, 0xFFFFFFFFu);
  return setxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

class TrustRule : public Trust {
 protected:
  // The controllers of path, by name, sorted; "unsafe" when no one can be trusted.
  std::vector<std::string> controllers_of(const std::string& path) {
    path_walk cwd;
    EXPECT_TRUE(judge_current_folder(cwd, nullptr));
    path_walk walk;
    EXPECT_TRUE(walk_path(cwd, path.c_str(), walk, nullptr)) << walk.why;
    controller_set set = walk.controllers;
    set.merge(walk.content);
    if (!set.unsafe.empty()) return {"unsafe"};
    std::vector<std::string> names;
    for (const auto& m : set.users) names.push_back(user_name(m.uid));
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(TrustRule, ControllersOfAPath) {
  const std::string b = users.board, s = users.sysop;
  const auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  const struct {
    const char* name;
    std::function<void()> lay;
    std::string path;  // under the scratch folder
    std::vector<std::string> controllers;
  } rows[] = {
      {"root's folder", [&] { make_folder("f", 0, 0, 0755); }, "f", {}},
      {"the board's folder", [&] { make_folder("f", users.board_uid, users.board_gid, 0775); },
       "f", {b}},
      {"root's folder, the board's private group may write",
       [&] { make_folder("f", 0, users.board_gid, 0775); }, "f", {b}},
      {"the sysop's folder, the board's group may write",
       [&] { make_folder("f", users.sysop_uid, users.board_gid, 02775); }, "f", sorted({b, s})},
      {"root's folder, a shared group may write",
       [&] { make_folder("f", 0, users.shared_gid, 0775); }, "f", sorted({b, s})},
      {"root's folder, a shared group may only read",
       [&] { make_folder("f", 0, users.shared_gid, 0755); }, "f", {}},
      {"others may write", [&] { make_folder("f", 0, 0, 0777); }, "f", {"unsafe"}},
      {"a sticky folder others may write", [&] { make_folder("f", 0, 0, 01777); }, "f", {}},
      {"the board's file in a sticky folder",
       [&] {
         make_folder("f", 0, 0, 01777);
         put("f/x", "", users.board_uid, users.board_gid, 0644);
       },
       "f/x", {b}},
      {"the sysop's file in the board's folder, in the board's group",
       [&] {
         make_folder("f", users.board_uid, users.board_gid, 02775);
         put("f/x", "", users.sysop_uid, users.board_gid, 0664);
       },
       "f/x", {b}},
      {"root's file the shared group may write, in root's folder",
       [&] {
         make_folder("f", 0, 0, 0755);
         put("f/x", "", 0, users.shared_gid, 0664);
       },
       "f/x", sorted({b, s})},
      {"an ACL entry for the board's user",
       [&] {
         make_folder("f", 0, 0, 0755);
         ASSERT_TRUE(set_acl(top_ / "f", {users.board_uid}, {}, 7));
       },
       "f", {b}},
      {"an ACL entry the mask takes write from",
       [&] {
         make_folder("f", 0, 0, 0755);
         ASSERT_TRUE(set_acl(top_ / "f", {users.board_uid}, {}, 5));
       },
       "f", {}},
      {"an ACL group entry for the shared group",
       [&] {
         make_folder("f", 0, 0, 0755);
         ASSERT_TRUE(set_acl(top_ / "f", {}, {users.shared_gid}, 7));
       },
       "f", sorted({b, s})},
      {"root's folder below the board's", [&] { make_folder("board/f", 0, 0, 0755); }, "board/f",
       {b}},
      {"the board's link to root's folder",
       [&] { plant_link("../secret", "board/keys"); }, "board/keys/victim", {b}},
      {"up again from the board's folder", {}, "board/../secret/victim", {b}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    lay_out();
    if (row.lay) row.lay();
    if (HasFatalFailure()) return;
    EXPECT_EQ(controllers_of(top_ / row.path), row.controllers);
  }
}

// The real open after a walk is of the file walked: in a folder only root controls (opened
// by its name) and in the board's (through the walk's descriptor), also when another file
// was renamed over the name in between, as a parallel run does.
TEST_F(TrustRule, TheOpenAfterAWalkIsOfTheFileWalked) {
  for (const bool boards : {false, true}) {
    SCOPED_TRACE(boards ? "the board's folder" : "root's folder");
    lay_out();
    make_folder("f", boards ? users.board_uid : 0, boards ? users.board_gid : 0, 0755);
    put("f/x", "walked", 0, 0, 0644);
    if (HasFatalFailure()) return;
    path_walk cwd;
    ASSERT_TRUE(judge_current_folder(cwd, nullptr));
    for (const bool renamed : {false, true}) {
      path_walk walk;
      ASSERT_TRUE(walk_path(cwd, (top_ / "f/x").c_str(), walk, nullptr)) << walk.why;
      EXPECT_EQ(walk.controllers.users.empty(), !boards);
      if (renamed) {
        put("f/new", "renamed over", 0, 0, 0644);
        ASSERT_EQ(rename((top_ / "f/new").c_str(), (top_ / "f/x").c_str()), 0);
      }
      struct stat opened {};
      const int fd = open_walked(walk, O_RDONLY, &opened);
      ASSERT_GE(fd, 0) << std::strerror(errno);
      char bytes[32] = {};
      const ssize_t got = read(fd, bytes, sizeof bytes - 1);
      close(fd);
      EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0), "walked");
      EXPECT_EQ(opened.st_ino, walk.st.st_ino);
      put("f/x", "walked", 0, 0, 0644);
    }
  }
}

// After the drop (the run that became the board's user, zqkshow's child) the board's user is
// the only one who controls its folder, so the open is by the name: whatever that user puts
// under it meanwhile, another file or a FIFO, the open is still of the file walked, for
// reading and for writing, and never waits.
TEST_F(TrustRule, TheBoardsUserSwappingTheNameAfterTheDropGetsTheFileWalked) {
  lay_out();
  make_folder("f", users.board_uid, users.board_gid, 0755);
  if (HasFatalFailure()) return;
  const std::string x = top_ / "f/x";
  for (const char* laid : {"a file renamed over it", "a FIFO renamed over it"}) {
    SCOPED_TRACE(laid);
    const bool fifo = laid[2] == 'F';
    put("f/x", "walked", users.board_uid, users.board_gid, 0644);
    if (HasFatalFailure()) return;
    path_walk cwd;
    ASSERT_TRUE(judge_current_folder(cwd, nullptr));
    path_walk walk;
    ASSERT_TRUE(walk_path(cwd, x.c_str(), walk, nullptr)) << walk.why;
    ASSERT_TRUE(walk.controllers.only(users.board_uid));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      as_board()();
      wake_a_waiting_run();
      // By the folder's descriptor: a private TMPDIR above it is not the board's to search.
      const int f = walk.folder;
      const bool laid_it = fifo ? mkfifoat(f, "swap", 0644) == 0 : [&] {
        const int fd = openat(f, "swap", O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && write(fd, "swapped", 7) == 7 && close(fd) == 0;
      }();
      if (!laid_it || renameat(f, "swap", f, "x") != 0) _exit(10);
      for (const int flags : {O_RDONLY, O_WRONLY}) {
        struct stat opened {};
        const int fd = open_walked(walk, flags, &opened);
        if (fd < 0) _exit(11);
        if (opened.st_ino != walk.st.st_ino || !S_ISREG(opened.st_mode)) _exit(12);
        char bytes[16] = {};
        if (flags == O_RDONLY && (read(fd, bytes, sizeof bytes) != 6 || std::string(bytes) != "walked"))
          _exit(13);
        close(fd);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == cannot_drop) GTEST_SKIP() << "cannot become the board's user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unlink(x.c_str());
  }
}

}  // namespace

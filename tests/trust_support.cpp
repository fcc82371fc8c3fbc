// trust_support.cpp - makes and removes the trust tests' users, and lays out their folders.
#include "tests/trust_support.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/child_run.h"
#include "tests/compile_support.h"

// Carries the root-only groundwork of the trust tests. The suite fills one shared test_users
// record through make_users, SetUp skips each test unless its made flag is set, and lay_out then
// builds the folders those ids own. Tests take snapshots with look_at and compare them later with
// expect_unchanged. The closures from become give up root for good, so they belong in a forked
// child, never in the test process.
bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The process id in the names keeps parallel test processes apart. Names are set before the first
// command, so remove_users can clear a half-made set, and made turns true only after every look-up
// succeeded.
void make_users(test_users& users) {
  if (geteuid() != 0) {
    users.why = "not root: cannot make the board's user and the sysop";
    return;
  }
  const std::string id = std::to_string(getpid());
  users.board = "zqkb" + id;
  users.sysop = "zqks" + id;
  users.shared = "zqku" + id;
  // The chain stops at the first failure. The sysop joins the board's group as well as the shared
  // one, while the board's user joins only the shared one.
  if (!shell("groupadd " + users.board) || !shell("groupadd " + users.sysop) ||
      !shell("groupadd " + users.shared) ||
      !shell("useradd -M -N -s /usr/sbin/nologin -g " + users.board + " -G " + users.shared + " " +
             users.board) ||
      !shell("useradd -M -N -s /usr/sbin/nologin -g " + users.sysop + " -G " + users.board + "," +
             users.shared + " " + users.sysop)) {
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
  const group* gr = getgrnam(users.shared.c_str());
  if (gr == nullptr) {
    users.why = "the group made cannot be looked up";
    return;
  }
  users.shared_gid = gr->gr_gid;
  users.made = true;
}

// Names are still empty when make_users stopped for lack of root, so nothing is run then.
void remove_users(const test_users& users) {
  // Users first, so that no group is still some user's own when it goes.
  for (const std::string& name : {users.sysop, users.board})
    if (!name.empty()) shell("userdel " + name);
  for (const std::string& name : {users.sysop, users.board, users.shared})
    if (!name.empty()) shell("groupdel " + name);
}

// lstat describes a link itself, and only a regular file is read, so a planted link is not
// followed and a FIFO cannot block the test. A missing path gives a comparable record too.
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

// Groups and gid go first, because after setuid the process may no longer change them. The last
// setuid(0) must fail, which proves root cannot be regained.
std::function<void()> become(uid_t uid, gid_t gid, std::vector<gid_t> groups) {
  return [=] {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0 ||
        setuid(0) == 0)
      _exit(cannot_drop);
  };
}

// A pending alarm survives exec, so it also covers the program the child turns into.
void wake_a_waiting_run() { alarm(5); }

bool grant_by_acl(const std::string& path, uid_t uid) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  // Version 2, then tag, permissions and id per entry, little-endian, sorted by tag.
  const unsigned mode = st.st_mode;
  const struct {
    unsigned tag, perm, id;
  } entries[] = {{0x01, (mode >> 6) & 7, 0xFFFFFFFFu}, {0x02, 7, uid},
                 {0x04, (mode >> 3) & 7, 0xFFFFFFFFu}, {0x10, 7, 0xFFFFFFFFu},
                 {0x20, mode & 7, 0xFFFFFFFFu}};
  std::string bytes = {2, 0, 0, 0};
  // Each entry takes 8 bytes, 44 in all with the header. Uid 1000 (0x3E8) is stored as E8 03 00
  // 00.
  for (const auto& e : entries) {
    for (const unsigned value : {e.tag, e.perm}) bytes += {char(value & 0xFF), char(value >> 8)};
    for (int shift = 0; shift < 32; shift += 8) bytes += char((e.id >> shift) & 0xFF);
  }
  return setxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

void Trust::SetUp() {
  if (!users.made) GTEST_SKIP() << users.why;
  // Search without read lets the dropped users reach names below, but not list them.
  ASSERT_EQ(chmod(top_.path().c_str(), 0711), 0);
  make_folder("bin", 0, 0, 0755);
  for (const char* program : {ZQKSETUP_PATH, ZQKDUMP_PATH, ZQKSHOW_PATH})
    place_program(top_ / "bin", program);
  lay_out();
}

// A fatal failure in a helper returns only from that helper, so callers check HasFatalFailure
// before going on.
void Trust::lay_out() {
  for (const std::string& name : list_dir(top_.path())) {
    if (name == "bin") continue;
    ASSERT_TRUE(shell("rm -rf '" + top_ / name + "'"));
  }
  make_folder("board", users.board_uid, users.board_gid, 0775);
  make_folder("secret", 0, 0, 0700);
  make_folder("home", users.sysop_uid, users.sysop_gid, 0700);
  put("secret/victim", "root's own secret\n", 0, 0, 0600);
  put("home/.bashrc", "the sysop's shell set-up\n", users.sysop_uid, users.sysop_gid, 0644);
  put("board/ZQK.CNF", minimal_source(), users.board_uid, users.board_gid, 0664);
}

// These strings must match what lay_out writes.
bool Trust::shows_a_secret(const std::string& text) {
  return text.find("root's own secret") != std::string::npos ||
         text.find("the sysop's shell set-up") != std::string::npos;
}

// lstat keeps links out, so a link to secret/ adds nothing and cannot cause a loop.
std::string Trust::board_files() {
  std::string all;
  std::function<void(const std::string&)> gather = [&](const std::string& folder) {
    for (const std::string& name : list_dir(folder)) {
      struct stat st {};
      const std::string path = folder + "/" + name;
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) gather(path);
      if (S_ISREG(st.st_mode)) all += read_file(path);
    }
  };
  gather(top_ / "board");
  return all;
}

void Trust::make_folder(const std::string& name, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(mkdir((top_ / name).c_str(), 0700), 0);
  ASSERT_EQ(chown((top_ / name).c_str(), uid, gid), 0);
  // chmod is not cut by the umask, so modes such as 0777 or 02775 arrive whole.
  ASSERT_EQ(chmod((top_ / name).c_str(), mode), 0);
}

void Trust::put(const std::string& name, const std::string& bytes, uid_t uid, gid_t gid, mode_t mode) {
  write_file(top_ / name, bytes);
  ASSERT_EQ(chown((top_ / name).c_str(), uid, gid), 0);
  ASSERT_EQ(chmod((top_ / name).c_str(), mode), 0);
}

void Trust::plant_link(const std::string& target, const std::string& name) {
  ASSERT_EQ(symlink(target.c_str(), (top_ / name).c_str()), 0);
  // lchown changes the link; chown would hand its target to the board's user.
  ASSERT_EQ(lchown((top_ / name).c_str(), users.board_uid, users.board_gid), 0);
}

// Most of these do not exist after lay_out, so a file created there shows up as a change.
std::vector<victim> Trust::victims() {
  return {look_at(top_ / "secret/victim"),    look_at(top_ / "secret/NEW.BIN"),
          look_at(top_ / "secret/USERS.DAT"), look_at(top_ / "secret/nologin"),
          look_at(top_ / "secret/ZQKCNF.BIN"), look_at(top_ / "secret/F0.DAT"),
          look_at(top_ / "home/.bashrc"),     look_at(top_ / "home/.profile"),
          look_at(top_ / "home/x"),           look_at(top_ / "home/y")};
}

std::function<void()> Trust::as_sysop() {
  return become(users.sysop_uid, users.sysop_gid, {users.sysop_gid, users.board_gid});
}

std::function<void()> Trust::as_board() {
  return become(users.board_uid, users.board_gid, {users.board_gid});
}

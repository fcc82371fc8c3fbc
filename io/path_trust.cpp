// path_trust.cpp - walks paths from "/" through O_PATH descriptors and decides whom a run acts as.
#include "io/path_trust.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "io/terminal_text.h"

static constexpr int max_link_hops = 40;

// Network and user-space file systems: what root may do there is the server's to say,
// and the owners they show need not be this machine's users.
static constexpr unsigned long remote_types[] = {
    0x6969,      // nfs
    0xFF534D42,  // cifs
    0xFE534D42,  // smb2
    0x517B,      // smb
    0x65735546,  // fuse
    0x01021997,  // 9p
};

// --- the user database, read once -----------------------------------------------------

struct known_user {
  std::string name;
  uid_t uid;
  gid_t gid;
};

static const std::vector<known_user>& all_users() {
  static std::vector<known_user> users;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    setpwent();
    while (const passwd* pw = getpwent()) users.push_back({pw->pw_name, pw->pw_uid, pw->pw_gid});
    endpwent();
  }
  return users;
}

std::string user_name(uid_t uid) {
  for (const known_user& user : all_users())
    if (user.uid == uid) return user.name;
  return std::to_string(uid);
}

static int names_of_uid(uid_t uid) {
  int count = 0;
  for (const known_user& user : all_users()) count += user.uid == uid ? 1 : 0;
  return count;
}

bool look_up_user(uid_t uid, user_ids& user) {
  // Read once per run, as the user list is: a walk asks of every owner on its way, and
  // each list of groups asks every source of them the system has. One not found is asked
  // again: it may have been made since.
  static std::vector<user_ids> known;
  for (const user_ids& k : known) {
    if (k.uid != uid) continue;
    user = k;
    return true;
  }
  const passwd* pw = getpwuid(uid);
  if (pw == nullptr) return false;
  user.uid = pw->pw_uid;
  user.gid = pw->pw_gid;
  user.name = pw->pw_name;
  int count = 32;
  user.groups.assign(static_cast<std::size_t>(count), 0);
  while (getgrouplist(user.name.c_str(), user.gid, user.groups.data(), &count) < 0) {
    user.groups.assign(static_cast<std::size_t>(count), 0);
  }
  user.groups.resize(static_cast<std::size_t>(count));
  known.push_back(user);
  return true;
}

static uid_t overflow_uid() {
  static uid_t uid = 0;
  if (uid == 0) {
    uid = 65534;
    const int fd = openat(AT_FDCWD, "/proc/sys/kernel/overflowuid", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char text[24];
      const ssize_t got = read(fd, text, sizeof text);
      close(fd);
      // A number after blanks, as the kernel writes it.
      ssize_t at = 0;
      while (at < got && (text[at] == ' ' || text[at] == '\t')) ++at;
      unsigned long value = 0;
      const ssize_t first = at;
      for (; at < got && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value * 10 + static_cast<unsigned long>(text[at] - '0');
      if (at > first) uid = static_cast<uid_t>(value);
    }
  }
  return uid;
}

// --- controller sets ------------------------------------------------------------------

void controller_set::add(uid_t uid, const std::string& place) {
  if (uid == 0 || has(uid)) return;
  users.push_back({uid, place});
}

void controller_set::merge(const controller_set& other) {
  for (const member& m : other.users) add(m.uid, m.place);
  if (unsafe.empty()) unsafe = other.unsafe;
  if (remote.empty()) remote = other.remote;
}

bool controller_set::has(uid_t uid) const {
  return std::any_of(users.begin(), users.end(), [&](const member& m) { return m.uid == uid; });
}

bool controller_set::only(uid_t uid) const {
  return std::all_of(users.begin(), users.end(), [&](const member& m) { return m.uid == uid; });
}

// --- ACLs -----------------------------------------------------------------------------

// The entries of system.posix_acl_access, as the kernel stores them: a version word, then
// tag, permissions and id per entry, all little-endian.
struct acl_entry {
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};
enum : std::uint16_t {
  acl_user_obj = 0x01,
  acl_user = 0x02,
  acl_group_obj = 0x04,
  acl_group = 0x08,
  acl_mask = 0x10,
  acl_other = 0x20
};

static std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The ACL of the file open as path_fd; empty when it has none beyond its mode.
static bool read_acl(int path_fd, const struct stat& st, std::vector<acl_entry>& acl) {
  acl.clear();
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true;
  unsigned char bytes[4 + 8 * 256];
  const ssize_t got = getxattr(fd_path(path_fd).c_str(), "system.posix_acl_access", bytes,
                               sizeof bytes);
  if (got < 0) return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP;
  const auto size = static_cast<std::size_t>(got);
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  };
  if (size < 4 || (size - 4) % 8 != 0 || u16(0) != 2 || u16(2) != 0) {
    errno = EINVAL;
    return false;
  }
  for (std::size_t at = 4; at < size; at += 8) {
    const std::uint32_t id = static_cast<std::uint32_t>(bytes[at + 4]) |
                             static_cast<std::uint32_t>(bytes[at + 5]) << 8 |
                             static_cast<std::uint32_t>(bytes[at + 6]) << 16 |
                             static_cast<std::uint32_t>(bytes[at + 7]) << 24;
    acl.push_back({u16(at), u16(at + 2), id});
  }
  return true;
}

static const acl_entry* find_tag(const std::vector<acl_entry>& acl, std::uint16_t tag) {
  for (const acl_entry& e : acl)
    if (e.tag == tag) return &e;
  return nullptr;
}

static bool in_groups(const user_ids& user, gid_t gid) {
  return std::find(user.groups.begin(), user.groups.end(), gid) != user.groups.end() ||
         user.gid == gid;
}

// POSIX's access check: the owner's bits, else a named user's entry, else every group
// entry that matches (one granting is enough), else the others' bits; the mask bounds the
// group class.
bool user_may(const user_ids& user, int path_fd, const struct stat& st, int want) {
  const unsigned mode = st.st_mode;
  const unsigned wanted = static_cast<unsigned>(want);
  if (user.uid == st.st_uid) return ((mode >> 6) & wanted) == wanted;
  // With an ACL the group bits are its mask, which bounds every entry but the owner's and
  // the others': when neither those bits nor the others' grant it, no entry can.
  if (((mode >> 3) & wanted) != wanted && (mode & wanted) != wanted) return false;
  std::vector<acl_entry> acl;
  if (!read_acl(path_fd, st, acl)) return false;
  const acl_entry* mask = find_tag(acl, acl_mask);
  const unsigned limit = mask != nullptr ? mask->perm : 7u;
  for (const acl_entry& e : acl)
    if (e.tag == acl_user && e.id == user.uid) return (e.perm & limit & static_cast<unsigned>(want)) == static_cast<unsigned>(want);
  bool matched = false;
  if (acl.empty()) {
    if (in_groups(user, st.st_gid)) return ((mode >> 3) & want) == static_cast<unsigned>(want);
  } else {
    for (const acl_entry& e : acl) {
      const bool group_entry = e.tag == acl_group_obj || e.tag == acl_group;
      const gid_t gid = e.tag == acl_group_obj ? st.st_gid : static_cast<gid_t>(e.id);
      if (!group_entry || !in_groups(user, gid)) continue;
      matched = true;
      if ((e.perm & limit & static_cast<unsigned>(want)) == static_cast<unsigned>(want)) return true;
    }
  }
  if (matched) return false;
  return (mode & want) == static_cast<unsigned>(want);
}

// --- the walk -------------------------------------------------------------------------

path_walk::~path_walk() { close_all(); }

void path_walk::close_all() {
  if (target >= 0 && target != folder) close(target);
  if (folder >= 0 && !folder_borrowed) close(folder);
  if (root >= 0) close(root);
  target = folder = root = -1;
  folder_borrowed = false;
}

// The members of gid: those whose primary group it is and those it lists.
static bool group_members(gid_t gid, std::vector<uid_t>& members) {
  members.clear();
  for (const known_user& user : all_users())
    if (user.gid == gid) members.push_back(user.uid);
  const group* gr = getgrgid(gid);
  if (gr == nullptr) return !members.empty();
  for (char** name = gr->gr_mem; *name != nullptr; ++name) {
    for (const known_user& user : all_users())
      if (user.name == *name) members.push_back(user.uid);
  }
  return true;
}

// A private group: the primary group of one user, and of no other; that user is own.
static bool private_group(gid_t gid, uid_t& own) {
  bool found = false;
  for (const known_user& user : all_users()) {
    if (user.gid != gid) continue;
    if (found && user.uid != own) return false;
    own = user.uid;
    found = true;
  }
  return found;
}

static std::string group_name(gid_t gid) {
  const group* gr = getgrgid(gid);
  return gr != nullptr ? std::string(gr->gr_name) : std::to_string(gid);
}

// Everyone who may write the file or folder open as fd, apart from its owner.
static bool add_writers(controller_set& set, int fd, const struct stat& st,
                        const std::string& shown, std::string& why) {
  // In a sticky folder only an entry's owner may move it: its entries' owners count.
  if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) return true;
  if (S_ISLNK(st.st_mode)) return true;
  if ((st.st_mode & S_IWOTH) != 0) {
    if (set.unsafe.empty()) set.unsafe = "others may write " + shown;
    return true;
  }
  // The group bits are an ACL's mask, which bounds all its entries but the owner's: without
  // their write bit no one else may write, whatever the ACL holds.
  if ((st.st_mode & S_IWGRP) == 0) return true;
  std::vector<acl_entry> acl;
  if (!read_acl(fd, st, acl)) {
    why = "cannot read the ACL of " + shown + ": " + std::strerror(errno);
    return false;
  }
  const std::string place = "who may write " + shown;
  const auto add_group = [&](gid_t gid) {
    // A user's own private group: the users root put in it are accepted sysops, and only
    // that user counts.
    uid_t own = 0;
    if (private_group(gid, own)) {
      set.add(own, place + " (group " + group_name(gid) + ")");
      return;
    }
    std::vector<uid_t> members;
    if (!group_members(gid, members)) {
      if (set.unsafe.empty())
        set.unsafe = "the group " + std::to_string(gid) + ", which has no entry, may write " + shown;
      return;
    }
    for (const uid_t uid : members) set.add(uid, place + " (group " + group_name(gid) + ")");
  };
  if (acl.empty()) {
    if ((st.st_mode & S_IWGRP) != 0) add_group(st.st_gid);
    return true;
  }
  const acl_entry* mask = find_tag(acl, acl_mask);
  const unsigned limit = mask != nullptr ? mask->perm : 7u;
  for (const acl_entry& e : acl) {
    if ((e.perm & limit & 2u) == 0) continue;
    if (e.tag == acl_user) set.add(static_cast<uid_t>(e.id), place + " (ACL)");
    if (e.tag == acl_group_obj) add_group(st.st_gid);
    if (e.tag == acl_group) add_group(static_cast<gid_t>(e.id));
  }
  return true;
}

static bool is_remote(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  return std::find(std::begin(remote_types), std::end(remote_types), type) !=
         std::end(remote_types);
}

static bool is_proc(int fd) {
  struct statfs fs {};
  return fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The folder the walk stands in, with those who may write it.
struct walk_folder {
  int fd = -1;
  bool owned = true;  // closed when the walk moves on
  struct stat st {};
  std::string shown;
  controller_set writers;
  // The file system last asked about, by device: every entry on it is of its type.
  mutable dev_t asked_dev = 0;
  mutable bool asked = false, asked_remote = false;

  walk_folder() = default;
  walk_folder(const walk_folder&) = delete;
  walk_folder& operator=(const walk_folder&) = delete;
  ~walk_folder() {
    if (fd >= 0 && owned) close(fd);
  }
};

static std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// What entering entry (open as fd, st) of folder adds to set.
static void enter_entry(controller_set& set, const walk_folder& folder, int fd,
                        const struct stat& st, const std::string& shown) {
  const bool sticky = (folder.st.st_mode & S_ISVTX) != 0;
  if (!sticky) set.merge(folder.writers);
  if (st.st_uid != 0) {
    user_ids owner;
    const bool writes_folder =
        !sticky && look_up_user(st.st_uid, owner) && user_may(owner, folder.fd, folder.st, 3);
    if (!writes_folder) set.add(st.st_uid, "the owner of " + shown);
  }
  if (set.users.empty() || !set.remote.empty()) return;
  if (!folder.asked || folder.asked_dev != st.st_dev) {
    folder.asked_remote = is_remote(fd);
    folder.asked_dev = st.st_dev;
    folder.asked = true;
  }
  if (folder.asked_remote) set.remote = shown;
}

// st, when given, is what fd was found to be a moment before. The writers of the current
// folder, which a walk from it starts in, are in its controllers already.
static bool open_folder_state(walk_folder& folder, int fd, const std::string& shown,
                              std::string& why, const struct stat* st = nullptr,
                              bool owned = true, bool writers_known = false) {
  if (folder.fd >= 0 && folder.owned) close(folder.fd);
  folder.fd = fd;
  folder.owned = owned;
  folder.shown = shown;
  folder.writers = {};
  if (st != nullptr && fd >= 0) {
    folder.st = *st;
  } else if (fstat(fd, &folder.st) != 0) {
    why = "cannot look at " + shown + ": " + std::strerror(errno);
    return false;
  }
  return writers_known || add_writers(folder.writers, fd, folder.st, shown, why);
}

static bool fail(path_walk& walk, int error, const std::string& why) {
  walk.error = error;
  walk.why = why;
  return false;
}

bool judge_current_folder(path_walk& cwd, const user_ids* judged) {
  cwd.close_all();
  cwd.controllers = {};
  cwd.chain.clear();
  cwd.reachable = true;
  // Most folders' names fit the small buffer, which keeps the walk on the stack's pages.
  char text[256];
  if (getcwd(text, sizeof text) != nullptr) {
    cwd.shown = text;
  } else if (errno == ERANGE) {
    std::string longer(4096, '\0');
    cwd.shown = getcwd(longer.data(), longer.size()) != nullptr ? longer.c_str() : ".";
  } else {
    cwd.shown = ".";
  }
  struct level {
    int fd;
    struct stat st;
  };
  std::vector<level> levels;
  int fd = openat(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  bool reached_root = true;
  const auto close_levels = [&] {
    for (const level& l : levels)
      if (l.fd >= 0) close(l.fd);
  };
  // The folder above, as it was looked at to see whether it is "/" itself.
  struct stat above {};
  bool above_seen = false;
  for (;;) {
    level l{fd, above};
    if (fd < 0 || (!above_seen && fstat(fd, &l.st) != 0)) {
      const int error = errno;
      if (fd >= 0) close(fd);
      close_levels();
      return fail(cwd, error, "cannot walk the current folder: " + std::string(std::strerror(error)));
    }
    levels.push_back(l);
    const int up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (up < 0 && errno == EACCES && !running_as_root()) {
      // A folder this user cannot search (a private TMPDIR above a folder root entered for
      // it): nothing above it can be reached or steered by a name this run resolves, so the
      // walk starts there, and absolute names start from "/" itself.
      reached_root = false;
      break;
    }
    above_seen = up >= 0 && fstat(up, &above) == 0;
    if (above_seen && id_of(above) == id_of(l.st)) {
      close(up);
      break;
    }
    fd = up;
  }
  std::reverse(levels.begin(), levels.end());
  // The names of the levels, for a person only: the cut text of getcwd when it agrees.
  std::vector<std::string> names;
  names.reserve(levels.size() + 1);
  names.emplace_back("/");
  for (const char* p = cwd.shown.c_str(); reached_root && *p != '\0';) {
    while (*p == '/') ++p;
    const char* end = std::strchr(p, '/');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (length == 0) break;
    names.push_back(names.size() == 1 ? std::string() : names.back());
    names.back().append(1, '/').append(p, length);
    p += length;
  }
  if (!reached_root || names.size() != levels.size()) names.assign(levels.size(), cwd.shown);
  std::string why;
  walk_folder folder;
  if (levels[0].st.st_uid != 0)
    cwd.controllers.add(levels[0].st.st_uid, "the owner of " + names[0]);
  // The levels keep their descriptors; the walk only borrows them.
  bool ok = open_folder_state(folder, levels[0].fd, names[0], why, &levels[0].st, false);
  for (std::size_t i = 0; ok && i < levels.size(); ++i) {
    // The top of a walk that stopped below "/" is where this run itself stands without
    // searching it (a private TMPDIR): only the folders below it must be searchable.
    const bool top_unseen = i == 0 && !reached_root;
    if (judged != nullptr && !top_unseen && !user_may(*judged, levels[i].fd, levels[i].st, 1))
      cwd.reachable = false;
    cwd.chain.push_back(id_of(levels[i].st));
    if (i == 0) continue;
    enter_entry(cwd.controllers, folder, levels[i].fd, levels[i].st, names[i]);
    ok = open_folder_state(folder, levels[i].fd, names[i], why, &levels[i].st, false);
  }
  if (ok && (folder.st.st_mode & S_ISVTX) == 0) cwd.controllers.merge(folder.writers);
  // The current folder, and "/" as the walk up found it, for absolute names: by its name
  // an emulator may give another folder. Both are kept beyond the walk.
  cwd.folder = levels.back().fd;
  levels.back().fd = -1;
  if (reached_root) {
    cwd.root = levels.size() > 1 ? levels.front().fd : fcntl(cwd.folder, F_DUPFD_CLOEXEC, 3);
    if (levels.size() > 1) levels.front().fd = -1;
  } else {
    cwd.root = -1;
  }
  cwd.rooted = reached_root;
  cwd.target = cwd.folder;
  cwd.st = levels.back().st;
  cwd.exists = true;
  cwd.name = ".";
  close_levels();
  // A walk from here trusts these controllers: none is left to walk from when they are not whole.
  if (!ok) {
    cwd.close_all();
    return fail(cwd, EIO, why);
  }
  if (cwd.folder < 0) return fail(cwd, errno, "cannot keep the current folder open");
  return true;
}

// Pushes the names of text onto parts, a stack whose top is the next name to walk.
static void push_names(std::vector<std::string>& parts, const char* text) {
  const std::size_t first = parts.size();
  for (const char* p = text; *p != '\0';) {
    const char* end = std::strchr(p, '/');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (length > 0) parts.emplace_back(p, length);
    p += length;
    if (*p == '/') ++p;
  }
  std::reverse(parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end());
}

static std::string parent_text(const std::string& shown) {
  if (shown == "/") return shown;
  const std::size_t slash = shown.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : shown.substr(0, slash);
}

bool walk_path(const path_walk& cwd, const char* path, path_walk& walk, const user_ids* judged,
               bool follow_last) {
  walk.close_all();
  walk.exists = false;
  walk.content = {};
  walk.reachable = true;
  walk.error = 0;
  walk.why.clear();
  if (path[0] == '\0') return fail(walk, ENOENT, "the name is empty");
  std::string why;
  walk_folder folder;
  // The current folder walk's descriptors are borrowed, not copied: it outlives this walk.
  const auto start_at_root = [&] {
    const bool borrowed = cwd.root >= 0;
    const int fd = borrowed ? cwd.root : openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(walk, errno, "cannot open /");
    walk.chain.clear();
    walk.rooted = true;
    if (!open_folder_state(folder, fd, "/", why, nullptr, !borrowed)) return fail(walk, EIO, why);
    walk.chain.push_back(id_of(folder.st));
    if (folder.st.st_uid != 0) walk.controllers.add(folder.st.st_uid, "the owner of /");
    return true;
  };
  if (path[0] == '/') {
    walk.controllers = {};
    if (!start_at_root()) return false;
  } else {
    walk.controllers = cwd.controllers;
    walk.chain = cwd.chain;
    walk.rooted = cwd.rooted;
    if (!open_folder_state(folder, cwd.folder, cwd.shown, why, &cwd.st, false, true))
      return fail(walk, EIO, why);
    folder.shown = ".";
  }
  std::vector<std::string> parts;
  push_names(parts, path);
  // A path that ends in a slash, or in "." or "..", names a folder.
  int hops = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.back());
    parts.pop_back();
    if (part == ".") continue;
    if (judged != nullptr && !user_may(*judged, folder.fd, folder.st, 1)) walk.reachable = false;
    if (part == "..") {
      // ".." of "/" is "/"; above a folder the user cannot search, the kernel says no.
      if (walk.chain.size() <= 1 && walk.rooted) continue;
      if (walk.chain.size() <= 1) return fail(walk, EACCES, "");
      const int up = openat(folder.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (up < 0) return fail(walk, errno, "cannot walk up from " + folder.shown);
      walk.chain.pop_back();
      if (!open_folder_state(folder, up, parent_text(folder.shown), why)) return fail(walk, EIO, why);
      if (!(id_of(folder.st) == walk.chain.back()))
        return fail(walk, EXDEV, "a folder moved while its path was walked");
      continue;
    }
    const std::string shown = joined(folder.shown, part);
    const int fd = openat(folder.fd, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT && parts.empty()) {
        // A name still to be made: the folder's writers decide who could make it first.
        if ((folder.st.st_mode & S_ISVTX) == 0) walk.controllers.merge(folder.writers);
        walk.folder = folder.fd;
        walk.folder_borrowed = !folder.owned;
        folder.fd = -1;
        walk.name = part;
        walk.shown = folder.shown;
        return true;
      }
      return fail(walk, errno, "cannot open " + shown + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      const int error = errno;
      close(fd);
      return fail(walk, error, "cannot look at " + shown);
    }
    enter_entry(walk.controllers, folder, fd, st, shown);
    if (S_ISLNK(st.st_mode) && (follow_last || !parts.empty())) {
      // A link of /proc names an open file, not a path: nothing to walk.
      std::string text(4096, '\0');
      const ssize_t got = is_proc(fd) ? -1 : readlinkat(fd, "", text.data(), text.size() - 1);
      close(fd);
      if (got <= 0 || ++hops > max_link_hops)
        return fail(walk, ELOOP, "cannot follow the link " + shown);
      text.resize(static_cast<std::size_t>(got));
      push_names(parts, text.c_str());
      if (text[0] == '/' && !start_at_root()) return false;
      continue;
    }
    if (S_ISDIR(st.st_mode) && !parts.empty()) {
      walk.chain.push_back(id_of(st));
      if (!open_folder_state(folder, fd, shown, why, &st)) return fail(walk, EIO, why);
      continue;
    }
    if (!S_ISDIR(st.st_mode) && !parts.empty()) {
      close(fd);
      return fail(walk, ENOTDIR, "cannot open " + shown + ": " + std::strerror(ENOTDIR));
    }
    // The last name: what it holds is in the hands of those who may write it, too.
    if (!S_ISDIR(st.st_mode) && !add_writers(walk.content, fd, st, shown, why)) {
      close(fd);
      return fail(walk, EIO, why);
    }
    if (S_ISDIR(st.st_mode) && !add_writers(walk.controllers, fd, st, shown, why)) {
      close(fd);
      return fail(walk, EIO, why);
    }
    walk.exists = true;
    walk.st = st;
    walk.target = fd;
    if (S_ISDIR(st.st_mode)) {
      walk.chain.push_back(id_of(st));
      walk.folder = fd;
      walk.name = ".";
      walk.shown = shown;
      if (judged != nullptr && !user_may(*judged, fd, st, 1)) walk.reachable = false;
    } else {
      walk.folder = folder.fd;
      walk.folder_borrowed = !folder.owned;
      folder.fd = -1;
      walk.name = part;
      walk.shown = folder.shown;
    }
    return true;
  }
  // Nothing left to walk: the path is the folder the walk stands in (a sticky one has no
  // writers to add).
  walk.controllers.merge(folder.writers);
  walk.exists = true;
  walk.st = folder.st;
  walk.folder = folder.fd;
  walk.folder_borrowed = !folder.owned;
  walk.target = folder.fd;
  folder.fd = -1;
  walk.name = ".";
  walk.shown = folder.shown;
  return true;
}

// The open that follows a judgement: fd, when it is the file judged, else -1 with EXDEV.
static int judged_or_closed(int fd, const struct stat& judged, struct stat* opened) {
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(id_of(st) == id_of(judged))) {
    close(fd);
    errno = EXDEV;
    return -1;
  }
  if (opened != nullptr) *opened = st;
  return fd;
}

// A plain file never waits to open, unless another holds a lease on it: its owner could
// then keep the run waiting. Without waiting the open fails instead.
static int open_flags(const struct stat& judged, int flags) {
  return flags | (S_ISREG(judged.st_mode) ? O_NONBLOCK : 0) | O_CLOEXEC | O_NOCTTY;
}

int open_judged_at(const path_walk& place, int path_fd, const struct stat& judged, int flags,
                   struct stat* opened) {
  // Where no one but root and this run's user may change what the last name is, it is
  // opened by that name, which costs the kernel less than the descriptor's link. Another
  // run of ours may have renamed a new file over it since: then the descriptor's file.
  if (place.folder >= 0 && place.name != "." && place.controllers.unsafe.empty() &&
      place.controllers.only(geteuid())) {
    const int fd = judged_or_closed(
        openat(place.folder, place.name.c_str(), open_flags(judged, flags) | O_NOFOLLOW, 0), judged,
        opened);
    if (fd >= 0) return fd;
  }
  return judged_or_closed(openat(AT_FDCWD, fd_path(path_fd).c_str(), open_flags(judged, flags), 0),
                          judged, opened);
}

int open_walked(const path_walk& walk, int flags, struct stat* opened) {
  return open_judged_at(walk, walk.target, walk.st, flags, opened);
}

// --- privileges -----------------------------------------------------------------------

struct capability_sets {
  std::uint64_t effective = 0, permitted = 0, inheritable = 0;
};

static bool read_capabilities(capability_sets& sets) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  sets.effective = data[0].effective | static_cast<std::uint64_t>(data[1].effective) << 32;
  sets.permitted = data[0].permitted | static_cast<std::uint64_t>(data[1].permitted) << 32;
  sets.inheritable = data[0].inheritable | static_cast<std::uint64_t>(data[1].inheritable) << 32;
  return true;
}

static bool any_ambient() {
  for (int cap = 0; cap <= 63; ++cap) {
    const int set = prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0);
    if (set < 0) return false;  // past the last capability, or no ambient sets at all
    if (set == 1) return true;
  }
  return false;
}

bool running_as_root() {
  if (geteuid() == 0 || getuid() == 0) return true;
  capability_sets sets;
  // Unreadable sets are taken for root's: the decision errs on the safe side.
  if (!read_capabilities(sets)) return true;
  return sets.effective != 0 || sets.permitted != 0 || any_ambient();
}

bool become_user(const user_ids& user, std::string& why) {
  // A user who counts as root by capabilities alone, and is the one to act as, keeps its
  // ids and gives up the capabilities.
  const bool already = getuid() != 0 && getuid() == user.uid && geteuid() == user.uid;
  // Groups first, then the group, then the user: each needs the rights the next gives up.
  // The groups are the ones looked up with the user, as initgroups would look them up again.
  if (!already && (setgroups(user.groups.size(), user.groups.data()) != 0 ||
                   setgid(user.gid) != 0 || setuid(user.uid) != 0)) {
    why = std::strerror(errno);
    return false;
  }
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  // A user who was not root kept whatever capabilities it had through setuid: none stay.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2]{};
  if (syscall(SYS_capset, &header, none) != 0) {
    why = "cannot give up its capabilities";
    return false;
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    why = "cannot set no_new_privs";
    return false;
  }
  uid_t r = 0, e = 0, s = 0;
  gid_t gr = 0, ge = 0, gs = 0;
  capability_sets sets;
  if (getresuid(&r, &e, &s) != 0 || r != user.uid || e != user.uid || s != user.uid ||
      getresgid(&gr, &ge, &gs) != 0 ||
      (!already && (gr != user.gid || ge != user.gid || gs != user.gid))) {
    why = "the ids did not change";
    return false;
  }
  if (!read_capabilities(sets) || sets.effective != 0 || sets.permitted != 0 || any_ambient() ||
      prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1) {
    why = "capabilities are left";
    return false;
  }
  if (setuid(0) == 0 || seteuid(0) == 0) {
    why = "root could be taken back";
    return false;
  }
  return true;
}

// --- the run's rule -------------------------------------------------------------------

bool start_trust(trust_run& run, const char* program, std::FILE* err) {
  run.program = program;
  run.err = err;
  run.root = running_as_root();
  run.self = getuid();
  if (!judge_current_folder(run.cwd, nullptr)) {
    std::fprintf(err, "%s: %s\n", program, terminal_text(run.cwd.why).c_str());
    return false;
  }
  return true;
}

static std::string listed(const controller_set& set) {
  std::string text;
  for (const controller_set::member& m : set.users) {
    if (!text.empty()) text += "; ";
    text += user_name(m.uid) + ", " + m.place;
  }
  return text;
}

static const std::string& first_place(const controller_set& set) { return set.users[0].place; }

// The folder a place names, for the chown and chmod of the way out.
static std::string place_folder(const std::string& place) {
  const std::size_t of = place.find(" of ");
  const std::size_t write = place.find("write ");
  std::string folder = of != std::string::npos      ? place.substr(of + 4)
                       : write != std::string::npos ? place.substr(write + 6)
                                                    : place;
  const std::size_t paren = folder.find(" (");
  return paren != std::string::npos ? folder.substr(0, paren) : folder;
}

// Every refusal: what stops the run and, when there is one, the way out. A check is told
// them through its own teller; a run prints them as two lines of its own.
// The folders named are the board's user's to name: their control bytes are shown.
static bool refuse(const trust_run& run, const std::string& told, const std::string& told_way) {
  const std::string what = terminal_text(told);
  const std::string way_out = terminal_text(told_way);
  if (run.foreseen) {
    run.foreseen(what, way_out);
    return false;
  }
  std::fprintf(run.err, "%s: %s\n", run.program, what.c_str());
  if (!way_out.empty()) std::fprintf(run.err, "%s: %s\n", run.program, way_out.c_str());
  return false;
}

static std::string not_run(const trust_run& run) {
  return run.root ? "not run as root: " : "not run: ";
}

static bool refuse_many(const trust_run& run, const controller_set& set) {
  const std::string folder = place_folder(first_place(set));
  const std::string program = run.program;
  return refuse(run, not_run(run) + "more than one user may steer it: " + listed(set),
                "run it as the one user who may write these folders (sudo -u USER " + program +
                    "), or make them that user's alone (chown USER " + folder + "; chmod g-w " +
                    folder + ")");
}

static bool refuse_unsafe(const trust_run& run, const controller_set& set) {
  const std::string folder = set.unsafe.substr(set.unsafe.rfind(' ') + 1);
  const std::string program = run.program;
  return refuse(run, not_run(run) + set.unsafe,
                "make the folder safe (chmod o-w " + folder + ", or chmod +t " + folder +
                    " for a shared one)" +
                    (run.root ? ", or run it as the board's user (sudo -u USER " + program + ")"
                              : std::string()));
}

static bool refuse_remote(const trust_run& run, const controller_set& set) {
  const uid_t owner = set.users.empty() ? 0 : set.users[0].uid;
  return refuse(run,
                "not run as root: " + set.remote +
                    " is on a network file system, where root is not root",
                "run it as its owner (sudo -u " + user_name(owner) + " " + run.program + ")");
}

// A user the run may act as: one name, a primary group other than root's, a real user.
static bool take_user(trust_run& run, const controller_set::member& m) {
  const std::string name = user_name(m.uid);
  const char* problem = nullptr;
  if (m.uid == overflow_uid()) problem = "is the overflow uid, which stands for no one";
  else if (!look_up_user(m.uid, run.user)) problem = "has no passwd entry";
  else if (names_of_uid(m.uid) > 1) problem = "is shared by several user names";
  else if (run.user.gid == 0) problem = "has root's group as its own";
  if (problem == nullptr) {
    run.have_user = true;
    return true;
  }
  const std::string folder = place_folder(m.place);
  return refuse(run, not_run(run) + name + ", " + m.place + ", " + problem,
                "give " + folder + " to a user of its own (chown USER:GROUP " + folder + ")");
}

static bool drop_now(trust_run& run, const std::string& place) {
  std::string why;
  if (!become_user(run.user, why)) {
    std::fprintf(run.err, "%s: cannot act as %s, %s: %s\n", run.program, run.user.name.c_str(),
                 terminal_text(place).c_str(), why.c_str());
    return false;
  }
  run.dropped = true;
  std::fprintf(run.err, "%s: acting as %s, %s\n", run.program, run.user.name.c_str(),
               terminal_text(place).c_str());
  return true;
}

// The users of set other than the one running, as a set of their own.
static controller_set others_of(const controller_set& set, uid_t self) {
  controller_set others;
  for (const controller_set::member& m : set.users)
    if (m.uid != self) others.add(m.uid, m.place);
  others.unsafe = set.unsafe;
  others.remote = set.remote;
  return others;
}

bool decide_trust(trust_run& run, const controller_set& reading, const controller_set& writing,
                  const std::vector<file_id>& board) {
  run.decided = true;
  run.board = board;
  controller_set both = reading;
  both.merge(writing);
  if (!both.unsafe.empty()) return refuse_unsafe(run, both);
  if (!run.root) {
    const controller_set others = others_of(both, run.self);
    if (others.users.size() > 1) return refuse_many(run, both);
    if (others.users.empty()) return true;
    if (!take_user(run, others.users[0])) return false;
    run.limited = true;
    return true;
  }
  if (!both.remote.empty()) return refuse_remote(run, both);
  if (reading.users.size() > 1) return refuse_many(run, reading);
  if (writing.users.size() > 1) return refuse_many(run, writing);
  if (reading.users.size() == 1) {
    if (!writing.only(reading.users[0].uid)) return refuse_many(run, both);
    return take_user(run, reading.users[0]) && drop_now(run, reading.users[0].place);
  }
  if (writing.users.size() == 1) return take_user(run, writing.users[0]);
  return true;
}

static bool beneath(const std::vector<file_id>& chain, const std::vector<file_id>& board) {
  return chain.size() >= board.size() && std::equal(board.begin(), board.end(), chain.begin());
}

bool before_write(trust_run& run, const path_walk& place, const char* shown) {
  const controller_set& set = place.controllers;
  if (!set.unsafe.empty()) return refuse_unsafe(run, set);
  if (run.root) {
    if (!set.remote.empty()) return refuse_remote(run, set);
    if (set.users.size() > 1) return refuse_many(run, set);
    if (set.users.empty()) return true;
    const controller_set::member& m = set.users[0];
    if (run.have_user) {
      if (m.uid != run.user.uid) {
        return refuse(run, std::string("not writing ") + shown + ": " + user_name(m.uid) + ", " +
                               m.place + ", and the run acts as " + run.user.name,
                      "");
      }
      return run.dropped || run.foreseen || drop_now(run, m.place);
    }
    // Root so far, and now a user's folder: that user writes it, and all after it.
    return take_user(run, m) && (run.foreseen || drop_now(run, m.place));
  }
  const controller_set others = others_of(set, run.self);
  if (others.users.size() > 1) return refuse_many(run, set);
  if (others.users.empty() && !run.limited) return true;
  if (!run.limited) {
    if (!take_user(run, others.users[0])) return false;
    run.limited = true;
  }
  if (!others.only(run.user.uid)) return refuse_many(run, set);
  // Only what the controlling user could make, and only beneath the board folder.
  struct stat folder_st {};
  // The user could make a file there and rename it into place, or write the file itself.
  const bool may = fstat(place.folder, &folder_st) == 0 && place.reachable &&
                   (user_may(run.user, place.folder, folder_st, 3) ||
                    (place.exists && place.target != place.folder &&
                     user_may(run.user, place.target, place.st, 2)));
  if (!beneath(place.chain, run.board)) {
    return refuse(run, std::string("not writing ") + shown + ": it is outside the board folder",
                  "");
  }
  if (!may) {
    return refuse(run, std::string("not writing ") + shown + ": " + run.user.name + " could not",
                  "");
  }
  return true;
}

bool may_read(const trust_run& run, const char* name, const path_walk& walk, std::string& why) {
  controller_set set = walk.controllers;
  set.merge(walk.content);
  if (!set.unsafe.empty()) {
    why = set.unsafe;
    return false;
  }
  if (run.root) {
    if (!set.remote.empty() && !set.users.empty()) {
      why = set.remote + " is on a network file system";
      return false;
    }
    const bool reads_as_user = run.dropped;
    for (const controller_set::member& m : set.users) {
      if (reads_as_user && m.uid == run.user.uid) continue;
      const std::string folder = place_folder(m.place);
      const std::string reader = reads_as_user ? run.user.name : std::string("root");
      why = user_name(m.uid) + ", " + m.place + ", and the run reads as " + reader + "; ";
      if (!reads_as_user) {
        why += "run it as " + user_name(m.uid) + " (sudo -u " + user_name(m.uid) + " " +
               run.program + "), or ";
      }
      why += "make " + folder + " " + reader + "'s alone (chown " + reader + " " + folder +
             "; chmod go-w " + folder + ")";
      return false;
    }
    return true;
  }
  const controller_set others = others_of(set, run.self);
  if (!run.limited) {
    if (others.users.empty()) return true;
    // What the run read before this was not theirs: it cannot start reading for them now.
    why = user_name(others.users[0].uid) + ", " + others.users[0].place +
          ", and the run reads as " + user_name(run.self);
    return false;
  }
  if (!others.only(run.user.uid)) {
    why = "more than one user may steer it";
    return false;
  }
  if (!walk.reachable || !user_may(run.user, walk.target, walk.st, 4) ||
      !user_reaches(run, name, run.user, walk.st)) {
    why = run.user.name + " could not read it";
    return false;
  }
  return true;
}

int open_for_reading(const trust_run& run, const char* name, bool typed, struct stat& st,
                     std::string& why) {
  path_walk walk;
  if (!walk_path(run.cwd, name, walk, run.limited ? &run.user : nullptr)) {
    // A name that is not there says so by its errno; a path that could not be judged, more.
    if (walk.error == EIO) why = walk.why;
    errno = walk.error;
    return -1;
  }
  if (!walk.exists) {
    errno = ENOENT;
    return -1;
  }
  if (!may_read(run, name, walk, why)) {
    errno = EACCES;
    return -1;
  }
  if (S_ISDIR(walk.st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  // A name the board or a source gave must be a plain file: a FIFO or a device would wait,
  // or act on being opened.
  if (!typed && !S_ISREG(walk.st.st_mode)) {
    why = "it is not a regular file";
    errno = EINVAL;
    return -1;
  }
  return open_walked(walk, O_RDONLY | (typed ? 0 : O_NONBLOCK), &st);
}

bool choose_reader(trust_run& run, const path_walk& walk, controller_set::member& who,
                   bool& someone) {
  controller_set set = walk.controllers;
  set.merge(walk.content);
  someone = false;
  if (!set.unsafe.empty()) return refuse_unsafe(run, set);
  if (run.root) {
    if (!set.remote.empty()) return refuse_remote(run, set);
    if (set.users.size() > 1) return refuse_many(run, set);
    if (set.users.empty()) return true;
    who = set.users[0];
  } else {
    const controller_set others = others_of(set, run.self);
    if (others.users.size() > 1) return refuse_many(run, set);
    if (others.users.empty()) return true;
    who = others.users[0];
  }
  someone = true;
  return true;
}

bool act_as(trust_run& run, const controller_set::member& who) {
  if (!take_user(run, who)) return false;
  if (!run.root) {
    run.limited = true;
    return true;
  }
  return drop_now(run, who.place);
}

bool typed_may_wait(const trust_run& run, const path_walk& walk) {
  controller_set set = walk.controllers;
  set.merge(walk.content);
  return set.unsafe.empty() && set.only(run.self);
}

bool user_reaches(const trust_run& run, const char* path, const user_ids& user,
                  const struct stat& st) {
  path_walk walk;
  if (!walk_path(run.cwd, path[0] != '\0' ? path : ".", walk, &user) || !walk.exists ||
      !walk.reachable || !(id_of(walk.st) == id_of(st)))
    return false;
  // A relative name is reached through the current folder: that user must reach it too.
  path_walk cwd;
  return path[0] == '/' || (judge_current_folder(cwd, &user) && cwd.reachable);
}

int open_bounded_folder(const trust_run& run, const char* folder) {
  path_walk walk;
  if (!walk_path(run.cwd, folder[0] != '\0' ? folder : ".", walk, &run.user)) {
    errno = walk.error != 0 ? walk.error : EACCES;
    return -1;
  }
  if (!walk.exists || !S_ISDIR(walk.st.st_mode)) {
    errno = walk.exists ? ENOTDIR : ENOENT;
    return -1;
  }
  const controller_set others = others_of(walk.controllers, run.self);
  if (!walk.controllers.unsafe.empty() || !others.only(run.user.uid) ||
      !user_reaches(run, folder, run.user, walk.st) ||
      !user_may(run.user, walk.target, walk.st, 1)) {
    errno = EACCES;
    return -1;
  }
  return fcntl(walk.target, F_DUPFD_CLOEXEC, 3);
}

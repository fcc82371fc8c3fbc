// board_owner.cpp - root gives up its rights to the user who owns the board folder.
#include "setup/board_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "io/terminal_text.h"

struct board_folder {
  const char* path;  // for system calls
  char shown[4096];  // for a person: the current folder's full name, or the folder as given
};

static void find_board_folder(const char* output_name, board_folder& folder, std::string& given) {
  const char* slash = output_name != nullptr ? std::strrchr(output_name, '/') : nullptr;
  if (slash == nullptr) {
    given = ".";
    folder.path = given.c_str();
    if (getcwd(folder.shown, sizeof folder.shown) == nullptr) std::strcpy(folder.shown, ".");
    return;
  }
  given.assign(output_name, slash == output_name ? 1 : static_cast<std::size_t>(slash - output_name));
  folder.path = given.c_str();
  std::snprintf(folder.shown, sizeof folder.shown, "%s", given.c_str());
}

static std::string user_name(uid_t uid, const passwd* pw) {
  return pw != nullptr ? std::string(pw->pw_name) : std::to_string(uid);
}

// setgroups, setgid, setuid: in this order, since each needs the rights the next gives up.
static bool become(uid_t uid, gid_t gid, const passwd* pw) {
  std::vector<gid_t> groups{gid};
  if (pw != nullptr) {
    int count = 32;
    groups.resize(static_cast<std::size_t>(count));
    while (getgrouplist(pw->pw_name, gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
    }
    groups.resize(static_cast<std::size_t>(count));
  }
  if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
    return false;
  }
  // Checked, not assumed: a run that could take root back must not go on.
  return getuid() == uid && geteuid() == uid && getgid() == gid && getegid() == gid &&
         setuid(0) != 0;
}

bool act_as_board_owner(const char* output_name, std::FILE* err) {
  if (geteuid() != 0) return true;
  board_folder folder{};
  std::string given;
  find_board_folder(output_name, folder, given);
  struct stat st {};
  // A folder that cannot be looked at cannot take the output either; the write says so.
  if (stat(folder.path, &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  const std::string dir = terminal_text(folder.shown);

  if (st.st_uid != 0) {
    errno = 0;
    const passwd* pw = getpwuid(st.st_uid);
    const std::string user = terminal_text(user_name(st.st_uid, pw));
    if (!become(st.st_uid, st.st_gid, pw)) {
      std::fprintf(err, "zqksetup: cannot act as %s, the owner of %s: %s\n", user.c_str(),
                   dir.c_str(), std::strerror(errno != 0 ? errno : EPERM));
      return false;
    }
    std::fprintf(err, "zqksetup: acting as %s, the owner of %s\n", user.c_str(), dir.c_str());
    return true;
  }

  // Root's folder, but another may plant links and files in it: as logrotate, refuse.
  const bool others_write = (st.st_mode & S_IWOTH) != 0;
  const bool group_writes = (st.st_mode & S_IWGRP) != 0 && st.st_gid != 0;
  if (!others_write && !group_writes) return true;
  std::string who = "others";
  if (!others_write) {
    const group* gr = getgrgid(st.st_gid);
    who = "group " + terminal_text(gr != nullptr ? gr->gr_name : std::to_string(st.st_gid));
  }
  std::fprintf(err,
               "zqksetup: not run as root in %s: root owns it, but %s may write it\n"
               "zqksetup: run it as the board's user (sudo -u USER zqksetup), or make the "
               "folder root's alone (chown root:root %s; chmod go-w %s)\n",
               dir.c_str(), who.c_str(), dir.c_str(), dir.c_str());
  return false;
}

// path_trust.h - whom a run acts as, decided by who controls the paths it reads and writes.
//
// Every path is walked from "/" one name at a time through O_PATH descriptors, never
// following a link by name: a link is read on its own descriptor and its text walked in
// turn. Each folder and file met adds to the path's controllers, the users other than root
// who could change what the path leads to: a non-root owner, and every user who may write
// a folder (its group's members, users and groups of its ACL), except the members of the
// owner's own private group. In a sticky folder an entry's owner controls that entry
// alone; a folder that others may write, not sticky, makes the path unsafe. The set never
// shrinks along the walk, across links and "..".
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "io/file_id.h"

// The users who control a path, each with the first place that brought it in.
struct controller_set {
  struct member {
    uid_t uid;
    std::string place;  // for a person: "the owner of /srv/bbs", "who may write /srv/bbs"
  };
  std::vector<member> users;  // never root; in the order met
  std::string unsafe;         // not empty: no one can be trusted here, and why
  std::string remote;         // not empty: a network file system below a user's folder

  void add(uid_t uid, const std::string& place);
  void merge(const controller_set& other);
  bool has(uid_t uid) const;
  // True when every user in the set is uid (or the set is empty).
  bool only(uid_t uid) const;
};

// A user as another user's run judges its rights: its ids and all its groups.
struct user_ids {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string name;
};

// The ids and groups of uid from the user database; false when it has no entry.
bool look_up_user(uid_t uid, user_ids& user);

// The name of uid for a person: its passwd name, else the number.
std::string user_name(uid_t uid);

// Where a walk ended.
struct path_walk {
  int folder = -1;      // O_PATH descriptor of the folder that holds the last name
  bool folder_borrowed = false;  // folder is the current folder walk's, which outlives this one
  std::string name;     // the last name in it, never a link; "." for a folder itself
  std::string shown;    // the folder as a person would name it
  bool exists = false;  // the last name is there; then target and st describe it
  int target = -1;      // O_PATH descriptor of what the path names
  int root = -1;        // the current folder's only: "/" as its ".." reach it
  bool rooted = true;   // chain starts at "/" (else at a folder above which the user cannot search)
  struct stat st {};
  controller_set controllers;  // who decides what the path leads to
  controller_set content;      // who else may write the file it leads to: its bytes are theirs too
  std::vector<file_id> chain;  // the folders from "/" down to folder
  bool reachable = true;       // the judged user (if any) may search every folder walked
  int error = 0;               // errno of a walk that failed
  std::string why;             // for a person, when the walk failed

  path_walk() = default;
  path_walk(const path_walk&) = delete;
  path_walk& operator=(const path_walk&) = delete;
  ~path_walk();
  void close_all();
};

// The current folder, judged by its descriptor: its folders are found by walking "..".
// False with why set when it cannot be walked.
bool judge_current_folder(path_walk& cwd, const user_ids* judged);

// Walks path, relative names from cwd (its controllers included). A missing last name is
// no failure: exists is false. judged, when given, is the user whose search rights are
// checked along the way (reachable). False with error and why set otherwise.
// With follow_last false a link as the last name is where the walk ends: st says S_IFLNK.
bool walk_path(const path_walk& cwd, const char* path, path_walk& walk, const user_ids* judged,
               bool follow_last = true);

// What user may do with the file open as path_fd (O_PATH), by its mode and ACL: want is a
// mix of 4 (read), 2 (write), 1 (search). False on a failed look at the ACL, too.
bool user_may(const user_ids& user, int path_fd, const struct stat& st, int want);

// The real open of the last name of the walk place, looked at again through the O_PATH
// descriptor path_fd and judged: the same file, never another name's. -1 with errno on
// failure, or EXDEV when it is no longer that file. opened, when given, is what was opened.
int open_judged_at(const path_walk& place, int path_fd, const struct stat& judged, int flags,
                   struct stat* opened = nullptr);

// open_judged_at for the end of a walk that found a file, as the walk found it.
int open_walked(const path_walk& walk, int flags, struct stat* opened = nullptr);

// True when the process counts as root: uid 0 or any capability in its sets.
bool running_as_root();

// Becomes user as sudo -u does (its groups, its primary group, setuid), then checks that
// nothing can bring root back: ids, capability sets, no_new_privs. False, with why set, when
// any of it fails; the run must stop then.
bool become_user(const user_ids& user, std::string& why);

// The run's rule, for one program.
struct trust_run {
  const char* program = "";
  std::FILE* err = nullptr;
  bool root = false;      // decided by capabilities, at the start
  uid_t self = 0;         // the real uid at the start
  path_walk cwd;          // the current folder, judged at the start
  bool decided = false;
  // As root: the user to become before the first write (pending) or already become.
  bool have_user = false;
  bool dropped = false;
  user_ids user;
  // Not root: another user whose rights bound what the run does (limited).
  bool limited = false;
  std::vector<file_id> board;  // the board folder's chain: limited data files stay beneath
  // Set by a check: each refusal is told to it (what stops the run, and the way out, empty
  // when there is none) instead of printed, and no one is become for a write that will not
  // happen. What is read is still read as the decision says.
  std::function<void(const std::string& what, const std::string& way_out)> foreseen;
};

// Judges the current folder; false, after lines on err, when the run must stop.
bool start_trust(trust_run& run, const char* program, std::FILE* err);

// Decides from the reading and writing sets whom the run acts as, and drops at once when
// what it reads is a user's. board names the folder data files must stay beneath. False,
// after lines on err naming the folders and the way out, when the run must stop.
bool decide_trust(trust_run& run, const controller_set& reading, const controller_set& writing,
                  const std::vector<file_id>& board);

// Before a write into a place with these controllers: drops when the decision said so.
// False, after a line on err, when the place is outside what the decision allows.
bool before_write(trust_run& run, const path_walk& place, const char* shown);

// Whether an include or other file met while reading may be read: its controllers within
// the decided ones, and in a limited run readable by that user and reached by it through
// name, the path walked. False with why set.
bool may_read(const trust_run& run, const char* name, const path_walk& walk, std::string& why);

// Opens a file met while reading (an include, a data file's check), relative to the
// current folder: walked, judged, regular unless typed, then opened. -1 with errno and why.
int open_for_reading(const trust_run& run, const char* name, bool typed, struct stat& st,
                     std::string& why);

// Whose rights a read of walk takes: none (root's, or the running user's own, someone
// false) or the one user who controls it (who). False, after lines on err naming the
// folders and the way out, when no one can be trusted with it.
bool choose_reader(trust_run& run, const path_walk& walk, controller_set::member& who,
                   bool& someone);

// Becomes who for the rest of the process (a child's, when others follow), with the
// "acting as" line on err. False, after a line on err, when it cannot.
bool act_as(trust_run& run, const controller_set::member& who);

// Whether a name the sysop typed may stand for a FIFO or a device: only where no other user
// could have laid it, or that user's FIFO would keep the run waiting.
bool typed_may_wait(const trust_run& run, const path_walk& walk);

// Whether user could reach what path names (search on every folder on the way, the
// current folder's own way too for a relative name), and it is still the file st tells of.
bool user_reaches(const trust_run& run, const char* path, const user_ids& user,
                  const struct stat& st);

// For a run bounded by another user's rights (limited) that opens a folder by its name:
// the folder walked and judged for that user, who must be able to search it and every
// folder on the way, and no one else may steer it. An O_PATH descriptor of it, or -1 with
// errno (EACCES when it is refused).
int open_bounded_folder(const trust_run& run, const char* folder);

// output_file.cpp - replaces ZQKCNF.BIN by rename when that changes nothing others see.
#include "setup/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "io/dos_handles.h"
#include "io/path_trust.h"
#include "io/run_signals.h"
#include "io/terminal_text.h"
#include "setup/setup_run.h"

// Short, so an output whose name is as long as the file system allows still has room
// for its temporary beside it.
static constexpr char temp_pattern[] = "zqksetup-XXXXXX";
static_assert(sizeof temp_pattern <= sizeof(setup_run::temp_output_name));

// The reports of a file that did not reach the disk whole: a cut in the header, and a cut
// in the area, which also stands for every later step (sync, cut, close) of the file.
static constexpr char header_failure[] = "error writing 1";
static constexpr char area_failure[] = "error writing 2";

// The file as it goes out: the header and the area, assembled once.
struct output_bytes {
  const unsigned char* bytes;
  std::size_t size;
};

// The report for a write that stopped after done bytes.
static const char* failure_after(std::size_t done) {
  return done < config_header_bytes ? header_failure : area_failure;
}

// The output's place: the walk of the decision, or one made now for a run without it.
static const path_walk& output_place(setup_run& run) {
  // The walk may borrow the current folder's descriptor: both live as long as the run.
  static path_walk cwd, walked;
  if (run.output_place != nullptr) return *run.output_place;
  if (walked.folder < 0 && judge_current_folder(cwd, nullptr)) {
    walk_path(cwd, run.output_name, walked, nullptr);
  }
  return walked;
}

void note_output_identity(setup_run& run) {
  struct stat st {};
  run.output_identity = {};
  if (run.output_to == output_kind::standard_output) {
    if (fstat(STDOUT_FILENO, &st) == 0) run.output_identity = {true, st.st_dev, st.st_ino};
    return;
  }
  if (run.output_to == output_kind::null_device) return;
  const path_walk& place = output_place(run);
  if (place.exists) run.output_identity = {true, place.st.st_dev, place.st.st_ino};
}

static bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int walked_output(setup_run& run, struct stat& st) {
  if (run.output_to != output_kind::walked) return -1;
  const path_walk& place = output_place(run);
  if (place.folder < 0 || place.name == "." || !place.exists || place.target < 0) return -1;
  st = place.st;
  return place.target;
}

int look_at_output(setup_run& run, struct stat& st) {
  if (run.output_to != output_kind::walked) return -1;
  const path_walk& place = output_place(run);
  if (place.folder < 0 || place.name == ".") return -1;
  const int fd = openat(place.folder, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int open_output(setup_run& run, int path_fd, const struct stat& st, int flags) {
  return open_judged_at(output_place(run), path_fd, st, flags);
}

bool output_allowed(setup_run& run) {
  return run.trust == nullptr || run.output_to != output_kind::walked ||
         run.output_place == nullptr || run.output_place->folder < 0 ||
         before_write(*run.trust, *run.output_place, run.output_name);
}

// Closes a descriptor when its scope ends.
struct fd_closer {
  int fd;
  ~fd_closer() { close(fd); }
};

// The user whose file the output may be when it is rewritten in place.
static uid_t writing_user(const setup_run& run) {
  return run.trust != nullptr && run.trust->have_user ? run.trust->user.uid : geteuid();
}

static void write_whole(setup_run& run, int fd, const output_bytes& out) {
  const std::size_t done = dos_write(fd, out.bytes, out.size);
  if (done != out.size) fatal_error(run, failure_after(done));
}

static bool close_fd(int& fd) {
  const bool closed = close(fd) == 0;
  fd = -1;
  return closed;
}

void drop_temp_output(setup_run& run) {
  if (run.temp_output_fd >= 0) close_fd(run.temp_output_fd);
  if (run.temp_output_name[0] == '\0') return;
  const sigset_t saved = hold_signals();
  unlinkat(run.temp_folder_fd, run.temp_output_name, 0);
  run.temp_output_name[0] = '\0';
  release_signals(saved);
}

// Makes an empty temporary file in the output's folder and records it in run; false when
// the folder takes none.
static bool make_temp_output(setup_run& run, int folder) {
  char temp[sizeof temp_pattern];
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    std::memcpy(temp, temp_pattern, sizeof temp_pattern);
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
    for (std::size_t i = 0; i < sizeof random; ++i)
      temp[sizeof temp_pattern - 1 - sizeof random + i] = letters[random[i] % (sizeof letters - 1)];
    // The name is recorded together with the file, so a signal takes back exactly what exists.
    const sigset_t saved = hold_signals();
    run.temp_output_fd = openat(folder, temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC |
                                                  O_NOCTTY, 0600);
    const int error = errno;
    if (run.temp_output_fd >= 0) {
      run.temp_folder_fd = folder;
      std::memcpy(run.temp_output_name, temp, sizeof temp);
    }
    release_signals(saved);
    if (run.temp_output_fd >= 0) return true;
    if (error != EEXIST) return false;
  }
  return false;
}

// Gives the new file old's owner, group and mode, or with no old file the mode a new file
// gets; false when it cannot. keep_owner false keeps old's mode alone.
static bool match_old_file(int fd, const struct stat* old, bool keep_owner) {
  if (old != nullptr) {
    // Only root may give a file away; the group must be one of ours. The mode comes last,
    // since a change of owner clears the set-id bits.
    if (keep_owner && fchown(fd, old->st_uid, old->st_gid) != 0) return false;
    return fchmod(fd, old->st_mode & (keep_owner ? 07777 : 0777)) == 0;
  }
  const mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd, 0666 & ~mask) == 0;
}

// Fills the temporary file, puts it on the disk and renames it over name in folder.
// Never returns on failure: throws fatal_stop.
static void commit_temp_output(setup_run& run, int folder, const char* name,
                               const output_bytes& out) {
  write_whole(run, run.temp_output_fd, out);
  if (fsync(run.temp_output_fd) != 0 || !close_fd(run.temp_output_fd)) {
    fatal_error(run, area_failure);
  }
  const sigset_t saved = hold_signals();
  const bool renamed = renameat(folder, run.temp_output_name, folder, name) == 0;
  if (renamed) run.temp_output_name[0] = '\0';
  release_signals(saved);
  if (!renamed) fatal_error(run, "Cannot open write file");
  // The new name reaches the disk too, so a power cut cannot bring the old file back: by
  // the one sync of its folder after the data files, which are made there too.
  if (!note_new_name(run, folder, area_failure)) fatal_error(run, area_failure);
}

// Writes a complete new file beside the output and renames it over it. When old is given
// the new file must carry its owner (with keep_owner), group and mode; if it cannot,
// nothing is left and the result is false, as it is when no file can be made in the folder.
static bool replace_by_rename(setup_run& run, const path_walk& place, const struct stat* old,
                              bool keep_owner, const output_bytes& out) {
  if (!make_temp_output(run, place.folder)) return false;
  if (!match_old_file(run.temp_output_fd, old, keep_owner)) {
    drop_temp_output(run);
    return false;
  }
  commit_temp_output(run, place.folder, place.name.c_str(), out);
  return true;
}

// Reserves the disk space of the first bytes of the file without changing its length.
// 0, or the error that says the space is not there.
static int reserve_space(int fd, std::size_t bytes) {
  const int error = dos_reserve(fd, 0, static_cast<off_t>(bytes), true);
  // A file system that cannot reserve still has the kept bytes to fall back on.
  return cannot_reserve(error) ? 0 : error;
}

// The old bytes that a rewrite in place overwrites, read from the judged file itself.
static std::unique_ptr<unsigned char[]> keep_old_bytes(setup_run& run, int path_fd,
                                                      const struct stat& old, std::size_t size) {
  std::unique_ptr<unsigned char[]> kept(new (std::nothrow) unsigned char[size + 1]);
  if (!kept) return kept;
  const int reader = open_output(run, path_fd, old, O_RDONLY | O_NONBLOCK);
  const bool whole = reader >= 0 && dos_read(reader, kept.get(), size) == size;
  if (reader >= 0) close(reader);
  if (!whole) kept.reset();
  return kept;
}

// Writes the new bytes over the old ones and cuts the old tail; on a failure puts the old
// file back from the kept bytes. The report of the failure, or nullptr.
static const char* overwrite(int fd, const output_bytes& out, std::size_t old_size,
                             const unsigned char* kept, std::size_t kept_size) {
  const sigset_t saved = hold_signals();
  const char* failure = nullptr;
  const std::size_t done = dos_write_at(fd, out.bytes, out.size, 0);
  if (done != out.size) failure = failure_after(done);
  // The new bytes reach the disk before the old tail is cut: only the bytes kept are ever
  // overwritten, so up to the cut a failure can still put the old file back whole.
  if (failure == nullptr && fsync(fd) != 0) failure = area_failure;
  if (failure == nullptr && old_size > out.size &&
      ftruncate(fd, static_cast<off_t>(out.size)) != 0) {
    failure = area_failure;
  }
  if (failure != nullptr) {
    dos_write_at(fd, kept, std::min(done, kept_size), 0);
    if (ftruncate(fd, static_cast<off_t>(old_size)) == 0) fsync(fd);
  }
  // Once cut, the file is the new one whole; a failed sync of its new length is reported.
  if (failure == nullptr && old_size > out.size && fsync(fd) != 0) failure = area_failure;
  release_signals(saved);
  return failure;
}

// Rewrites the output over its own bytes: for a file with other links, another owner or
// a folder we may not write. The space is reserved first and the bytes about to be
// overwritten are kept, so a write that fails part-way is undone.
// False, with nothing written, when the name no longer leads to the file opened: another
// run renamed its new file over it in between.
static bool write_in_place(setup_run& run, const path_walk& place, int path_fd,
                           const struct stat& old, const output_bytes& out) {
  const std::size_t old_size = static_cast<std::size_t>(old.st_size);
  const std::size_t kept_size = std::min(old_size, out.size);
  struct stat now {};
  if (fstatat(place.folder, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      !same_file(now, old)) {
    close_fd(run.output_fd);
    return false;
  }
  const auto kept = keep_old_bytes(run, path_fd, old, kept_size);
  // Without the old bytes a failed rewrite could not be undone: leave the file as it is.
  if (!kept) fatal_error(run, "Cannot open write file");
  // The header's space first, so a disk without even that much says so.
  if (reserve_space(run.output_fd, config_header_bytes) != 0) fatal_error(run, header_failure);
  if (reserve_space(run.output_fd, out.size) != 0) fatal_error(run, area_failure);
  const char* failure = overwrite(run.output_fd, out, old_size, kept.get(), kept_size);
  if (failure != nullptr) fatal_error(run, failure);
  if (!close_fd(run.output_fd)) fatal_error(run, area_failure);
  return true;
}

// Writes to a descriptor as it stands: the run's standard output, /dev/null, a FIFO or a
// device the sysop named.
static void write_as_it_stands(setup_run& run, int fd, bool owned, const output_bytes& out) {
  write_whole(run, fd, out);
  if (owned && close(fd) != 0) fatal_error(run, area_failure);
}

[[noreturn]] static void refuse_output(setup_run& run, const char* why) {
  std::fprintf(stderr, "zqksetup: not writing %s: %s\n", terminal_text(run.output_name).c_str(),
               why);
  fatal_error(run, "Cannot open write file");
}

// What the write does with the output as it stands: the one rule for the run and the check.
enum class output_way {
  make_new,       // not there: a new file renamed into place
  link_made,      // a link under its name, made since the walk: refused
  folder,         // a folder: no file can be written there
  not_regular,    // a FIFO or device under the default name: refused
  as_it_stands,   // a FIFO or device the sysop named: written directly
  replace_roots,  // root's file, and the run writes as a user: replaced by a file of the user's
  rewrite,        // a plain file: renamed over, or rewritten in place
  other_links,    // another name of a file not the writer's: refused once it opened
};

// euid is the process's at the write; owner, the user whose file may be rewritten in place.
static output_way way_for(const setup_run& run, const struct stat& old, uid_t euid,
                          uid_t owner) {
  if (S_ISLNK(old.st_mode)) return output_way::link_made;
  if (S_ISDIR(old.st_mode)) return output_way::folder;
  if (!S_ISREG(old.st_mode)) {
    // Only a name the sysop typed may stand for a FIFO or device: ZQKCNF.BIN by default is
    // the board's to make, and a FIFO there would keep the run waiting.
    return run.output_typed ? output_way::as_it_stands : output_way::not_regular;
  }
  // A file an earlier run made as root cannot stay root's once the run has dropped root.
  if (old.st_uid == 0 && euid != 0) return output_way::replace_roots;
  // Another name of the same file may be anyone's: only the writer's own is rewritten.
  if (old.st_nlink > 1 && old.st_uid != owner) return output_way::other_links;
  return output_way::rewrite;
}

static const char* refusal_of(output_way way) {
  switch (way) {
    case output_way::link_made: return "a link was made under its name";
    case output_way::not_regular: return "it is not a regular file";
    case output_way::other_links: return "it has other links, and the run's user does not own it";
    default: return nullptr;
  }
}

// One try at writing the output; false, with nothing written, when another run replaced
// the file under the name while this one looked at it.
static bool write_output_once(setup_run& run, const output_bytes& out) {
  if (run.output_to == output_kind::standard_output) {
    // Through the descriptor the run was given, which a user it has become could not open
    // anew. A plain file there is written from its start, as the kernel's link /dev/stdout
    // opened it, whatever the report's own position.
    struct stat st {};
    const bool plain = fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
                       (fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND) == 0;
    const std::size_t done = plain ? dos_write_at(STDOUT_FILENO, out.bytes, out.size, 0)
                                   : dos_write(STDOUT_FILENO, out.bytes, out.size);
    if (done != out.size) fatal_error(run, failure_after(done));
    return true;
  }
  if (run.output_to == output_kind::null_device) {
    const int fd = openat(AT_FDCWD, "/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) fatal_error(run, "Cannot open write file");
    write_as_it_stands(run, fd, true, out);
    return true;
  }
  const path_walk& place = output_place(run);
  if (place.folder < 0 || place.name == ".") fatal_error(run, "Cannot open write file");
  struct stat old {};
  const int path_fd = look_at_output(run, old);
  if (path_fd < 0) {
    if (errno != ENOENT || !replace_by_rename(run, place, nullptr, true, out)) {
      fatal_error(run, "Cannot open write file");
    }
    return true;
  }
  const fd_closer keep{path_fd};
  const output_way way = way_for(run, old, geteuid(), writing_user(run));
  switch (way) {
    case output_way::link_made:
    case output_way::not_regular:
      // The walk left no link here; one there now was made since, and is not followed.
      refuse_output(run, refusal_of(way));
    case output_way::folder:
      fatal_error(run, "Cannot open write file");
    case output_way::as_it_stands: {
      const int fd = open_output(run, path_fd, old, O_WRONLY);
      if (fd < 0) fatal_error(run, "Cannot open write file");
      write_as_it_stands(run, fd, true, out);
      return true;
    }
    case output_way::replace_roots:
      if (!replace_by_rename(run, place, &old, false, out)) fatal_error(run, "Cannot open write file");
      std::fprintf(stderr, "zqksetup: replaced %s, which root owned, by a file of %s\n",
                   terminal_text(run.output_name).c_str(),
                   terminal_text(user_name(geteuid())).c_str());
      return true;
    default:
      break;
  }
  // Opening for writing without cutting is the write-protection check: a file we may not
  // write is refused whatever its folder allows.
  run.output_fd = open_output(run, path_fd, old, O_WRONLY | O_NONBLOCK);
  if (run.output_fd < 0) fatal_error(run, "Cannot open write file");
  if (old.st_nlink == 1 && replace_by_rename(run, place, &old, true, out)) {
    close_fd(run.output_fd);
    return true;
  }
  if (way == output_way::other_links) {
    close_fd(run.output_fd);
    refuse_output(run, refusal_of(way));
  }
  return write_in_place(run, place, path_fd, old, out);
}

// What the writer may do with fd: the user the run will become, judged by its rights, or
// the process itself, asked of the kernel.
static bool writer_may(const setup_run& run, int fd, const struct stat& st, int want) {
  const trust_run* trust = run.trust;
  if (trust != nullptr && trust->root && trust->have_user && !trust->dropped) {
    return user_may(trust->user, fd, st, want);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return faccessat(AT_FDCWD, path.c_str(), want, AT_EACCESS) == 0;
}

bool foresee_output(setup_run& run, output_told& told) {
  if (run.output_to != output_kind::walked) return true;
  const path_walk& place = output_place(run);
  told = {};
  if (place.folder < 0 || place.name == ".") {
    told.why = place.folder < 0 && !place.why.empty() ? place.why : "no file can be made there";
    return false;
  }
  struct stat folder {};
  const bool looked = fstat(place.folder, &folder) == 0;
  // The write looks at the name in its folder as the writer: it must search the folder.
  if (!looked || !writer_may(run, place.folder, folder, 1)) {
    told.why = "its folder may not be searched";
    return false;
  }
  const bool may_make = writer_may(run, place.folder, folder, 3);
  struct stat old {};
  const int path_fd = look_at_output(run, old);
  if (path_fd < 0) {
    if (errno != ENOENT) told.why = std::strerror(errno);
    else if (!may_make) told.why = "its folder may not be written";
    return told.why.empty();
  }
  const fd_closer keep{path_fd};
  const trust_run* trust = run.trust;
  // As the write will be: a run as root has become its user by then.
  const uid_t writer =
      trust != nullptr && trust->root && trust->have_user ? trust->user.uid : geteuid();
  const output_way way = way_for(run, old, writer, writing_user(run));
  if (const char* refusal = refusal_of(way)) {
    told.refused = refusal;
    return false;
  }
  switch (way) {
    case output_way::folder:
      told.why = "it is a folder";
      return false;
    case output_way::as_it_stands:
      if (!writer_may(run, path_fd, old, 2)) told.why = "it may not be written";
      break;
    case output_way::replace_roots:
      if (!may_make) told.why = "root owns it, and its folder may not be written";
      else told.replaced_by = user_name(writer);
      break;
    default:
      if (!writer_may(run, path_fd, old, 2)) told.why = "it may not be written";
      break;
  }
  return told.why.empty();
}

void write_config_file(setup_run& run) {
  const output_bytes out = {run.config_file,
                            encode_config_file(run.header, run.string_area, run.config_file)};
  // Runs in one board folder may replace the file between our open and our look at its
  // name; each such loss is another run's success, so a few more tries always suffice.
  for (int tries = 0; tries < 16; ++tries) {
    if (write_output_once(run, out)) return;
  }
  fatal_error(run, "Cannot open write file");
}

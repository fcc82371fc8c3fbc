// output_file.cpp - replaces ZQKCNF.BIN by rename when that changes nothing others see.
#include "setup/output_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "io/dos_handles.h"
#include "io/run_signals.h"
#include "io/terminal_text.h"
#include "setup/setup_run.h"

// Short, so an output whose name is as long as the file system allows still has room
// for its temporary beside it.
static constexpr char temp_pattern[] = "zqksetup-XXXXXX";
static constexpr int max_link_hops = 40;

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

void note_output_identity(setup_run& run) {
  struct stat st {};
  run.output_identity = {};
  if (stat(run.output_name, &st) == 0) run.output_identity = {true, st.st_dev, st.st_ino};
}

static bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What read_link found at a path.
enum class link_kind { none, link, magic };

// The link at path, read through one descriptor so that its owner and its text belong
// to the same link. A link of /proc (/dev/stdout's /proc/self/fd/1) names an open file,
// not a path, and only the kernel can follow it.
static link_kind read_link(const char* path, struct stat& st, char (&text)[path_bytes],
                           std::size_t& length) {
  ssize_t got = -1;
  bool magic = false;
#ifdef O_PATH
  const int fd = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return link_kind::none;
  if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
    got = readlinkat(fd, "", text, sizeof text - 1);
#ifdef __linux__
    struct statfs fs {};
    magic = fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#endif
  }
  close(fd);
#else
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) got = readlink(path, text, sizeof text - 1);
#endif
  if (got <= 0) return link_kind::none;
  length = static_cast<std::size_t>(got);
  text[length] = '\0';
  return magic ? link_kind::magic : link_kind::link;
}

bool resolve_output(const char* name, char (&path)[path_bytes], bool& follow_last,
                    std::FILE* tell) {
  follow_last = false;
  const std::size_t length = std::strlen(name);
  if (length >= sizeof path) return false;
  std::memcpy(path, name, length + 1);
  for (int hop = 0; hop < max_link_hops; ++hop) {
    struct stat st {};
    char link[path_bytes];
    std::size_t link_length = 0;
    const link_kind kind = read_link(path, st, link, link_length);
    if (kind == link_kind::none) return true;
    // The kernel's protected_symlinks rule, in every folder: a link that another user
    // planted must not aim our write at a file of ours.
    if (st.st_uid != geteuid() && st.st_uid != 0) {
      if (tell != nullptr) {
        const passwd* pw = getpwuid(st.st_uid);
        const std::string owner = pw != nullptr ? pw->pw_name : std::to_string(st.st_uid);
        std::fprintf(tell, "zqksetup: not following %s, a link that %s owns\n",
                     terminal_text(path).c_str(), terminal_text(owner).c_str());
      }
      return false;
    }
    if (kind == link_kind::magic) {
      follow_last = true;
      return true;
    }
    std::size_t keep = 0;  // a relative link starts from the folder that holds it
    if (link[0] != '/') {
      const char* slash = std::strrchr(path, '/');
      keep = slash != nullptr ? static_cast<std::size_t>(slash - path) + 1 : 0;
    }
    if (keep + link_length >= sizeof path) return false;
    std::memcpy(path + keep, link, link_length + 1);
  }
  return true;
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
  unlink(run.temp_output_name);
  run.temp_output_name[0] = '\0';
  release_signals(saved);
}

// Makes an empty temporary file beside path and records it in run; false when the folder
// has no room for one.
static bool make_temp_output(setup_run& run, const char* path) {
  char temp[path_bytes];
  const char* slash = std::strrchr(path, '/');
  const std::size_t keep = slash != nullptr ? static_cast<std::size_t>(slash - path) + 1 : 0;
  if (keep + sizeof temp_pattern > sizeof temp) return false;
  std::memcpy(temp, path, keep);
  std::memcpy(temp + keep, temp_pattern, sizeof temp_pattern);

  // The name is recorded together with the file, so a signal takes back exactly what exists.
  const sigset_t saved = hold_signals();
  run.temp_output_fd = mkostemp(temp, O_CLOEXEC);
  if (run.temp_output_fd >= 0) std::memcpy(run.temp_output_name, temp, keep + sizeof temp_pattern);
  release_signals(saved);
  return run.temp_output_fd >= 0;
}

// Gives the new file old's owner, group and mode, or with no old file the mode a new file
// gets; false when it cannot.
static bool match_old_file(int fd, const struct stat* old) {
  if (old != nullptr) {
    // Only root may give a file away; the group must be one of ours. The mode comes last,
    // since a change of owner clears the set-id bits.
    return fchown(fd, old->st_uid, old->st_gid) == 0 && fchmod(fd, old->st_mode & 07777) == 0;
  }
  const mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd, 0666 & ~mask) == 0;
}

// Fills the temporary file, puts it on the disk and renames it over path, its new name too.
// Never returns on failure: throws fatal_stop.
static void commit_temp_output(setup_run& run, const char* path, const output_bytes& out) {
  write_whole(run, run.temp_output_fd, out);
  if (fsync(run.temp_output_fd) != 0 || !close_fd(run.temp_output_fd)) {
    fatal_error(run, area_failure);
  }
  const sigset_t saved = hold_signals();
  const bool renamed = std::rename(run.temp_output_name, path) == 0;
  if (renamed) run.temp_output_name[0] = '\0';
  release_signals(saved);
  if (!renamed) fatal_error(run, "Cannot open write file");
  // The new name reaches the disk too, so a power cut cannot bring the old file back.
  if (!dos_sync_folder(path)) fatal_error(run, area_failure);
}

// Writes a complete new file beside path and renames it over path. When old is given the
// new file must carry its owner, group and mode; if it cannot, nothing is left and the
// result is false, as it is when no file can be made in the folder.
static bool replace_by_rename(setup_run& run, const char* path, const struct stat* old,
                              const output_bytes& out) {
  if (!make_temp_output(run, path)) return false;
  if (!match_old_file(run.temp_output_fd, old)) {
    drop_temp_output(run);
    return false;
  }
  commit_temp_output(run, path, out);
  return true;
}

// Reserves the disk space of the first bytes of the file without changing its length.
// 0, or the error that says the space is not there.
static int reserve_space(int fd, std::size_t bytes) {
  const int error = dos_reserve(fd, 0, static_cast<off_t>(bytes), true);
  // A file system that cannot reserve still has the kept bytes to fall back on.
  return cannot_reserve(error) ? 0 : error;
}

// The old bytes that a rewrite in place overwrites, read back through the name.
struct kept_bytes {
  std::unique_ptr<unsigned char[]> bytes;  // empty when they could not all be read
  bool moved;  // the name no longer leads to the file opened
};

// follow_last: the path is a link of /proc that only the kernel can follow.
static kept_bytes keep_old_bytes(const char* path, bool follow_last, const struct stat& old,
                                 std::size_t size) {
  kept_bytes kept{std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size + 1]),
                  false};
  if (!kept.bytes) return kept;
  const int reader =
      open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (follow_last ? 0 : O_NOFOLLOW));
  struct stat now {};
  bool whole = false;
  if (reader >= 0 && fstat(reader, &now) == 0) {
    kept.moved = !same_file(now, old);
    if (!kept.moved) whole = dos_read(reader, kept.bytes.get(), size) == size;
  }
  if (reader >= 0) close(reader);
  if (!whole) kept.bytes.reset();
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
static bool write_in_place(setup_run& run, const char* path, bool follow_last,
                           const struct stat& old, const output_bytes& out) {
  const std::size_t old_size = static_cast<std::size_t>(old.st_size);
  const std::size_t kept_size = std::min(old_size, out.size);
  const kept_bytes kept = keep_old_bytes(path, follow_last, old, kept_size);
  if (kept.moved) {
    close_fd(run.output_fd);
    return false;
  }
  // Without the old bytes a failed rewrite could not be undone: leave the file as it is.
  if (!kept.bytes) fatal_error(run, "Cannot open write file");
  // The header's space first, so a disk without even that much says so.
  if (reserve_space(run.output_fd, config_header_bytes) != 0) fatal_error(run, header_failure);
  if (reserve_space(run.output_fd, out.size) != 0) fatal_error(run, area_failure);
  const char* failure = overwrite(run.output_fd, out, old_size, kept.bytes.get(), kept_size);
  if (failure != nullptr) fatal_error(run, failure);
  if (!close_fd(run.output_fd)) fatal_error(run, area_failure);
  return true;
}

// One try at writing the output; false, with nothing written, when another run replaced
// the file under the name while this one looked at it.
static bool write_output_once(setup_run& run, const output_bytes& out) {
  char path[path_bytes];
  bool follow_last = false;
  if (!resolve_output(run.output_name, path, follow_last, stderr)) {
    fatal_error(run, "Cannot open write file");
  }
  // Opening for writing without cutting is the write-protection check: a file we may not
  // write is refused whatever its folder allows. A FIFO waits here for its reader.
  run.output_fd =
      open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | (follow_last ? 0 : O_NOFOLLOW));
  if (run.output_fd < 0) {
    // A link made under the name since it was looked at: look again.
    if (errno == ELOOP) return false;
    if (errno != ENOENT || !replace_by_rename(run, path, nullptr, out)) {
      fatal_error(run, "Cannot open write file");
    }
    return true;
  }
  struct stat old {};
  if (fstat(run.output_fd, &old) != 0) fatal_error(run, "Cannot open write file");
  if (!S_ISREG(old.st_mode)) {
    // A device or FIFO is what the board reads through; it is written as it stands.
    write_whole(run, run.output_fd, out);
    if (!close_fd(run.output_fd)) fatal_error(run, area_failure);
    return true;
  }
  struct stat at_path {};
  const int looked = follow_last ? stat(path, &at_path) : lstat(path, &at_path);
  if (looked != 0 || !same_file(at_path, old)) {
    close_fd(run.output_fd);
    return false;
  }
  if (old.st_nlink == 1 && replace_by_rename(run, path, &old, out)) {
    close_fd(run.output_fd);
    return true;
  }
  return write_in_place(run, path, follow_last, old, out);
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

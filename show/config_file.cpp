// config_file.cpp - reads a compiled configuration into memory and checks its structure.
#include "show/config_file.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io/dos_handles.h"
#include "io/path_trust.h"
#include "io/terminal_text.h"

static trust_run* show_trust = nullptr;

void judge_reads_by(trust_run* run) { show_trust = run; }

// How a judged read ended.
enum class read_end { read, cannot_open, cannot_read, refused };

static read_end read_fd_into(int fd, unsigned char* bytes, std::size_t room, std::size_t& size) {
  errno = 0;
  size = dos_read(fd, bytes, room);
  const bool failed = size < room && errno != 0;
  close(fd);
  return failed ? read_end::cannot_read : read_end::read;
}

// Reads name as the one user who controls it: root's file, or the running user's own, by
// this process; another user's, as root, by a child that has become that user and passes
// the bytes back through a pipe, so that nothing of a file that user cannot read, not even
// its size, reaches us.
static read_end read_judged(const char* name, bool typed, unsigned char* bytes, std::size_t room,
                            std::size_t& size, std::FILE* errors) {
  trust_run& run = *show_trust;
  path_walk walk;
  if (!walk_path(run.cwd, name, walk, nullptr) || !walk.exists) return read_end::cannot_open;
  // A FIFO or device under a typed name is the sysop's only where no one else laid it.
  typed = typed && typed_may_wait(run, walk);
  if (S_ISDIR(walk.st.st_mode)) return read_end::cannot_read;
  // A name the sysop typed may be a FIFO or a device; ZQKCNF.BIN by default must be a file.
  if (!typed && !S_ISREG(walk.st.st_mode)) {
    std::fprintf(errors, "zqkshow: not reading %s: it is not a regular file\n",
                 terminal_text(name).c_str());
    return read_end::refused;
  }
  controller_set::member who{};
  bool someone = false;
  if (!choose_reader(run, walk, who, someone)) return read_end::refused;
  const int flags = O_RDONLY | (typed ? 0 : O_NONBLOCK);
  if (!someone || !run.root) {
    if (someone) {
      // Another user's file, read by a user who cannot become them: only what they could.
      user_ids user;
      if (!look_up_user(who.uid, user) || !user_may(user, walk.target, walk.st, 4) ||
          !user_reaches(run, name, user, walk.st)) {
        std::fprintf(errors, "zqkshow: not reading %s: %s could not\n", terminal_text(name).c_str(),
                     terminal_text(user_name(who.uid)).c_str());
        return read_end::refused;
      }
    }
    const int fd = open_walked(walk, flags);
    if (fd < 0) return read_end::cannot_open;
    return read_fd_into(fd, bytes, room, size);
  }
  int through[2];
  if (pipe2(through, O_CLOEXEC) != 0) return read_end::cannot_read;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(through[0]);
    close(through[1]);
    return read_end::cannot_read;
  }
  if (child == 0) {
    close(through[0]);
    if (!act_as(run, who)) _exit(2);
    const int fd = open_walked(walk, flags);
    if (fd < 0) _exit(1);
    std::size_t got = 0;
    if (read_fd_into(fd, bytes, room, got) != read_end::read) _exit(3);
    _exit(dos_write(through[1], bytes, got) == got ? 0 : 3);
  }
  close(through[1]);
  size = dos_read(through[0], bytes, room);
  close(through[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return read_end::cannot_read;
  switch (WEXITSTATUS(status)) {
    case 0: return read_end::read;
    case 1: return read_end::cannot_open;
    case 2: return read_end::refused;
    default: return read_end::cannot_read;
  }
}

bool load_config_file(const char* name, loaded_config& loaded, std::FILE* out, std::FILE* errors,
                      bool typed) {
  // One byte more than any valid file can hold, so an overlong file is seen as such.
  const std::size_t room = max_config_file_bytes + 1;
  // Not cleared: only the bytes read are looked at, and clearing 64 KB cost a listing more
  // than reading the file.
  loaded.bytes.reset(new unsigned char[room]);
  std::size_t size = 0;
  const read_end end = read_judged(name, typed, loaded.bytes.get(), room, size, errors);
  if (end == read_end::cannot_open || end == read_end::refused) {
    std::fprintf(errors, "zqkshow: cannot open %s\n", terminal_text(name).c_str());
    return false;
  }
  if (end == read_end::cannot_read) {
    std::fprintf(errors, "zqkshow: cannot read %s\n", terminal_text(name).c_str());
    return false;
  }
  loaded.run.name = name;
  loaded.run.out = out;
  if (!check_config_file(loaded.run, loaded.bytes.get(), size)) {
    std::fprintf(errors, "zqkshow: %s\n", terminal_text(loaded.run.why).c_str());
    return false;
  }
  return true;
}

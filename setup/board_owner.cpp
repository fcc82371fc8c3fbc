// board_owner.cpp - decides whom zqksetup acts as, from the paths it will read and write.
#include "setup/board_owner.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "setup/setup_run.h"
#include "source/line_reader.h"

// The output name, when it is the run's own standard output or /dev/null: those decide
// nothing, whatever name leads to them. Looked at through an O_PATH descriptor, which
// neither opens a device nor waits on a FIFO. The walk is left in walk.
static output_kind where_output_goes(const trust_run& trust, const char* name,
                                     const struct stat* stdout_st, path_walk& walk) {
  // The kernel's answer counts only for a name no other user could have laid: a link of
  // the board's user under the output's name would send the file, and the control bytes
  // of its texts, to the sysop's terminal or over the report. A walk that stops at a link
  // of /proc has judged all it passed. Who may write what the name leads to lays no name:
  // /dev/null is everyone's to write.
  if (!walk_path(trust.cwd, name, walk, nullptr, false) && walk.error != ELOOP) {
    return output_kind::walked;
  }
  if (!walk.controllers.unsafe.empty() || !walk.controllers.only(trust.self)) {
    return output_kind::walked;
  }
  struct stat st {};
  if (!walk.exists || S_ISLNK(walk.st.st_mode)) {
    const int fd = openat(AT_FDCWD, name, O_PATH | O_CLOEXEC);
    if (fd < 0) return output_kind::walked;
    const bool looked = fstat(fd, &st) == 0;
    close(fd);
    if (!looked) return output_kind::walked;
  } else {
    // No link at its end: the walk found what the kernel would.
    st = walk.st;
  }
  if (stdout_st != nullptr && !S_ISDIR(st.st_mode) && id_of(st) == id_of(*stdout_st)) {
    return output_kind::standard_output;
  }
  if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3) {
    return output_kind::null_device;
  }
  return output_kind::walked;
}

bool decide_whom_to_act_as(setup_trust& decided, setup_run& run, const char* source_name,
                           bool source_typed, const char* output_name, bool output_typed,
                           const struct stat* stdout_st, std::FILE* err) {
  trust_run& trust = decided.trust;
  if (!start_trust(trust, "zqksetup", err)) return false;
  // The folder judged by its descriptor does not show a link that led the run into it.
  trust.cwd.controllers.merge(decided.entered);
  run.trust = &trust;
  // The name as the reader will take it: up to its first blank.
  std::string source(source_name);
  std::size_t length = 0;
  while (length < source.size() && !signed_at_most(source[length], ' ')) ++length;
  source.resize(length);
  controller_set reading = trust.cwd.controllers;
  if (!source.empty() && walk_path(trust.cwd, source.c_str(), decided.source, nullptr)) {
    reading.merge(decided.source.controllers);
    reading.merge(decided.source.content);
    run.main_source = &decided.source;
  }
  // A FIFO or device under a typed name is the sysop's only where no one else laid it.
  run.main_source_typed =
      source_typed && run.main_source != nullptr && typed_may_wait(trust, decided.source);
  controller_set writing;
  std::vector<file_id> board = trust.cwd.chain;
  run.output_typed = output_typed;
  // A check decides as the run would, so that it can tell what the run would refuse.
  run.output_to = where_output_goes(trust, output_name, stdout_st, decided.output);
  if (run.output_to == output_kind::walked) {
    // A walk that fails leaves nothing to write there; the write says so in its own words.
    // One that ended at no link is the same walk with the last link followed.
    const bool walked = decided.output.error == 0 &&
                        !(decided.output.exists && S_ISLNK(decided.output.st.st_mode));
    if (walked || walk_path(trust.cwd, output_name, decided.output, nullptr)) {
      writing = decided.output.controllers;
      board = decided.output.chain;
      run.output_typed = output_typed && typed_may_wait(trust, decided.output);
    }
    run.output_place = &decided.output;
  }
  return decide_trust(trust, reading, writing, board);
}

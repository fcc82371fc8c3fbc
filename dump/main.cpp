// main.cpp - zqkdump: exports the stored messages that names and patterns give to standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dump/cli.h"
#include "dump/msg_export.h"
#include "io/path_trust.h"
#include "io/terminal_text.h"

// Whose rights the messages of one name or pattern are read with: its folder's one user.
struct reader {
  bool someone = false;  // else root's folder, or the running user's
  controller_set::member who{};
};

// The folder part of name: "" for the current folder, else up to its last '/'.
static std::string folder_of(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash != nullptr ? std::string(name, static_cast<std::size_t>(slash - name) + 1) : "";
}

// False, after lines on standard error, when a folder can be trusted to no one.
static bool choose_readers(trust_run& trust, int count, char** names, std::vector<reader>& readers) {
  std::string previous;
  for (int i = 0; i < count; ++i) {
    std::string folder = folder_of(names[i]);
    // The folder of the name before has its reader already: one walk for a run of names
    // in one folder, the shell's expansion of a pattern among them.
    if (i > 0 && folder == previous) {
      readers.push_back(readers.back());
      continue;
    }
    reader r;
    path_walk walk;
    // A folder that cannot be walked cannot be listed either; the export says so.
    if (walk_path(trust.cwd, folder.empty() ? "." : folder.c_str(), walk, nullptr) &&
        walk.exists && !choose_reader(trust, walk, r.who, r.someone)) {
      return false;
    }
    readers.push_back(r);
    previous = std::move(folder);
  }
  return true;
}

static bool one_reader(const std::vector<reader>& readers) {
  if (readers.empty()) return true;
  for (const reader& r : readers) {
    if (r.someone != readers[0].someone || (r.someone && r.who.uid != readers[0].who.uid))
      return false;
  }
  return true;
}

// A run that could not become the folder's user reads only what that user could.
static void bound_to(const trust_run& trust, dump_run& run) {
  run.folders.bound = trust.limited ? &trust : nullptr;
}

// Exports one name in a child that has become its reader; its status.
static int dump_as(trust_run& trust, dump_run& run, const reader& r, char* name) {
  flush_output(run);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::fputs("zqkdump: cannot start a reader\n", stderr);
    return 1;
  }
  if (child == 0) {
    if (r.someone && !act_as(trust, r.who)) _exit(1);
    bound_to(trust, run);
    int status = dump_names(run, 1, &name);
    finish_dump(run);
    if (!end_terminal_stream(run.out, stdout) && run.options.strict) status = 1;
    _exit(status);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char** argv) {
  // A closed standard stream would lend its number to the first message opened; park
  // it on /dev/null, read-only, so the export's writes fail instead of going astray.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDONLY) != fd) return 0;
  }
  if (const auto status = dump_info_option(argc, argv, stdout)) return *status;
  auto run = std::make_unique<dump_run>();
  // The export carries the messages' own bytes; on a terminal their control bytes are shown.
  run->out = terminal_stream(stdout);
  run->errors = stderr;
  struct stat out_stat;
  const bool to_file = fstat(STDOUT_FILENO, &out_stat) == 0 && S_ISREG(out_stat.st_mode);
  if (run->out == nullptr || !start_dump(*run, to_file ? file_block_bytes : default_block_bytes)) {
    std::fputs("zqkdump: not enough memory\n", stderr);
    return 1;
  }
  const dump_names_given names = parse_dump_options(*run, argc, argv);
  static trust_run trust;
  std::vector<reader> readers;
  if (names.count > 0 &&
      (!start_trust(trust, "zqkdump", stderr) || !choose_readers(trust, names.count, argv + 1, readers))) {
    return 1;
  }
  int status = 0;
  if (one_reader(readers)) {
    if (!readers.empty() && readers[0].someone && !act_as(trust, readers[0].who)) return 1;
    bound_to(trust, *run);
    status = dump_names(*run, names.count, argv + 1);
  } else {
    // Folders of different users: each name read by a child that has become its folder's
    // user, in turn, writing to the same standard output.
    for (int i = 0; i < names.count; ++i) status |= dump_as(trust, *run, readers[i], argv[1 + i]);
  }
  finish_dump(*run);
  if (run->out != nullptr && !end_terminal_stream(run->out, stdout) && run->options.strict) {
    status = 1;
  }
  note_unknown_options(argv + 1, names.before_dashes, stderr);
  return status;
}

// main.cpp - zqksetup: compiles ZQK.CNF into ZQKCNF.BIN and makes the board's data files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "io/run_signals.h"
#include "io/terminal_text.h"
#include "setup/board_owner.h"
#include "setup/check.h"
#include "setup/cli.h"
#include "setup/driver.h"
#include "setup/setup_run.h"

// A closed standard stream would lend its number to the next file opened, and the
// reports would land in ZQKCNF.BIN; park it on /dev/null, read-only, so writes still fail.
static bool park_closed_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && openat(AT_FDCWD, "/dev/null", O_RDONLY) != fd) return false;
  }
  return true;
}

int main(int argc, char** argv) {
  if (!park_closed_streams()) return 1;
  // What standard output is, before anything else is opened: an output of that name is it.
  struct stat stdout_st {};
  const bool stdout_known = fstat(STDOUT_FILENO, &stdout_st) == 0;
  // Past a file size limit, or to a reader that has gone, a write should fail and be
  // reported, not kill the run in the middle of a file.
  set_signal_disposition(SIGXFSZ, SIG_IGN);
  set_signal_disposition(SIGPIPE, SIG_IGN);
  if (const auto status = setup_info_option(argc, argv, stdout)) return *status;
  setup_options options;
  static setup_trust decided;
  if (!parse_setup_options(argc, argv, options, stderr) ||
      !enter_folders(options, stderr, decided.entered)) {
    return 1;
  }
  // One run per process, in static storage: zero from the start, and the pages its
  // include buffers and names never use are never touched.
  static setup_run run;
  // The report carries the board's texts; on a terminal their control bytes are shown.
  std::FILE* const out = terminal_stream(stdout);
  if (out == nullptr) {
    std::fputs("zqksetup: not enough memory\n", stderr);
    return 1;
  }
  // Not a terminal: buffered in full, as the C library would after looking at it again.
  static char out_buffer[BUFSIZ];
  if (out == stdout) std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  run.out = out;
  // A plain run tells its diagnostics too, on standard error as gcc does; its report on
  // standard output stays what it always was.
  const bool check = options.check || options.explain;
  if (!start_checking(run, check, options.explain)) return 1;
  diag_of(run)->folder = folder_prefix(options);
  const char* const source = options.names.empty() ? "ZQK.CNF" : options.names[0];
  // Before anything is read: whom the run acts as is decided by what it reads and writes.
  // A check decides the same, told what the run would refuse instead of refusing.
  if (check) foresee_refusals(run, decided.trust);
  if (!decide_whom_to_act_as(decided, run, source, !options.names.empty(),
                             options.names.size() > 1 ? options.names[1] : "ZQKCNF.BIN",
                             options.names.size() > 1, stdout_known ? &stdout_st : nullptr,
                             stderr)) {
    const int status =
        options.explain ? 1 : finish_check(run, source, 1, options.check, options.strict);
    stop_checking(run);
    return status;
  }
  install_cleanup_handlers(&run.temp_folder_fd, run.temp_output_name, &run.data_files.folder_fd,
                           run.data_files.created_name);
  // The driver takes the names as argv[1] and argv[2], as the plain command line has them.
  std::vector<char*> names{argv[0]};
  names.insert(names.end(), options.names.begin(), options.names.end());
  names.push_back(nullptr);
  int status = run_zqksetup(run, static_cast<int>(names.size() - 1), names.data());
  if (status != 0) note_unknown_option(options, stderr);
  note_misplaced_options(options, stderr);
  if (!options.explain) {
    status = finish_check(run, options.names.empty() ? run.source_name : options.names[0], status,
                          options.check, options.strict);
  }
  stop_checking(run);
  if (!end_terminal_stream(out, stdout)) status = 1;
  return status;
}

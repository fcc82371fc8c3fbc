// driver.cpp - the run of zqksetup: old-file check, compile, write, data files.
#include "setup/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "compile/compile_source.h"
#include "diagnostics/diagnostics.h"
#include "datafiles/data_files.h"
#include "io/dos_handles.h"
#include "io/path_trust.h"
#include "setup/check.h"
#include "setup/output_file.h"
#include "setup/setup_run.h"
#include "source/dos_text.h"
#include "source/string_area.h"

static constexpr char default_source_name[] = "ZQK.CNF";
static constexpr char default_output_name[] = "ZQKCNF.BIN";

void set_run_defaults(setup_run& run) {
  std::memcpy(run.source_name, default_source_name, sizeof default_source_name);
  run.output_name = default_output_name;
  run.header = config_header{};
  std::memset(run.old_header, 0, sizeof run.old_header);
  run.area_used = 1;
  run.id_counter = 0xFFFFFFFFu;
  run.random_state = 1;
  run.data_files.handle = -1;
  run.data_files.folder_fd = AT_FDCWD;
  run.data_files.unsynced_count = 0;
  run.output_fd = -1;
  run.temp_output_fd = -1;
}

void allocate_run_buffers(setup_run& run) {
  if (run.config_storage_used) std::memset(run.config_storage, 0, sizeof run.config_storage);
  run.config_storage_used = true;
  run.config_file = run.config_storage;
  run.string_area = run.config_file + config_header_bytes;
  run.user_record = static_cast<unsigned char*>(std::calloc(user_record_bytes, 1));
  if (run.user_record == nullptr) fatal_error(run, "not enough mem");
}

void start_run(setup_run& run) {
  set_run_defaults(run);
  allocate_run_buffers(run);
}

void finish_run(setup_run& run) {
  restore_report(run);
  close_sources(run);
  if (run.output_fd >= 0) close(run.output_fd);
  run.output_fd = -1;
  drop_temp_output(run);
  forget_new_names(run);
  run.config_file = nullptr;
  run.string_area = nullptr;
  std::free(run.user_record);
  run.user_record = nullptr;
}

// Compiling into a file that is also read as a source would lose it. The includes are
// compared as they are opened; the main source here, before anything is read.
static void refuse_source_as_output(setup_run& run) {
  note_output_identity(run);
  if (is_output_file(run, run.source_name)) fatal_error(run, "Cannot write over a source file");
}

// Refuses to replace a file whose board still holds unconverted mail.
// Whether the output's header marks mail that the board has not converted yet.
static bool old_output_holds_unconverted_mail(setup_run& run) {
  // Only a plain file has a header to read: a FIFO would wait here for a writer. Another
  // name of someone else's file is not read: one byte of it would show in what we do.
  struct stat st {};
  int looked = -1;
  int path_fd = walked_output(run, st);
  if (path_fd < 0) path_fd = looked = look_at_output(run, st);
  if (path_fd < 0) return false;
  const uid_t writer = run.trust != nullptr && run.trust->have_user ? run.trust->user.uid : geteuid();
  bool readable = S_ISREG(st.st_mode) && (st.st_nlink == 1 || st.st_uid == writer);
  // Still root, about to write as a user: only what that user could read, or its one byte
  // would tell of a file of root's that a link led to.
  if (readable && run.trust != nullptr && run.trust->have_user && !run.trust->dropped) {
    readable = user_may(run.trust->user, path_fd, st, 4);
  }
  const int fd = readable ? open_output(run, path_fd, st, O_RDONLY | O_NONBLOCK) : -1;
  if (looked >= 0) close(looked);
  if (fd < 0) return false;
  // Straight from the descriptor: the header is all that is read.
  const std::size_t got = dos_read(fd, run.old_header, config_header_bytes);
  close(fd);
  return got == config_header_bytes && run.old_header[header_offset::unconverted_mail] != 0;
}

static constexpr char unconverted_mail[] = "There is still unconverted mail in old file\n";

// Refuses to replace a file whose board still holds unconverted mail.
static void check_old_output(setup_run& run) {
  if (old_output_holds_unconverted_mail(run)) fatal_error(run, unconverted_mail);
}

// A check goes on past the old file's unconverted mail, as it replaces nothing, but the run
// would stop there: said at the end, after the source's own diagnostics, and it fails.
static bool check_old_output_told(setup_run& run) {
  if (!old_output_holds_unconverted_mail(run)) return true;
  diag_file_error(run, run.output_name, "There is still unconverted mail in old file");
  diag_help(run, "let the board convert its mail and clear the mark first, then run zqksetup again");
  return false;
}

static void print_closing_lines(setup_run& run) {
  std::fputs("\nFile successfully converted to be used with ZQKNET BBS\n", run.out);
  std::fputs("Remember this project will only succeed with your support/comments\n", run.out);
  std::fputs("\nBest 73's Tamsel\n", run.out);
}

// The source name as open_source will use it. One too long for the buffer is cut at its
// first blank as open_source would cut it; a first word that long names no file.
static void take_source_name(setup_run& run, const char* given) {
  std::size_t length = std::strlen(given);
  if (length >= sizeof run.source_name) {
    length = 0;
    while (static_cast<signed char>(given[length]) > ' ') ++length;
  }
  if (length >= sizeof run.source_name) {
    std::fprintf(run.out, open_error_format, given);
    std::fprintf(run.out, major_error_format, 0u, given, cannot_open_message);
    diag_file_error(run, given, std::strerror(ENAMETOOLONG));
    stop_run(1);
  }
  std::memcpy(run.source_name, given, length);
  run.source_name[length] = '\0';
}

// An error from here on names this file, having no line of the source.
static void blame_file(setup_run& run, const char* name) {
  if (diagnostics* d = diag_of(run)) d->file_at_fault = name;
}

// The data-file step, told first on standard error what it will meet: a folder that is
// not there, a file that will not open, a name in another case than the file beside it.
// What the telling walked and opened, the step does not walk and open again.
static void make_data_files_told(setup_run& run) {
  foreseen_data_files found;
  check_data_files(run, &found);
  if (diagnostics* d = diag_of(run)) d->file_being_made = run.data_files.created_name;
  make_data_files(run, &found);
}

int run_zqksetup(setup_run& run, int argc, char** argv) {
  int status = 0;
  try {
    // The names come first, so even a failed allocation is reported against the source given.
    set_run_defaults(run);
    if (argc > 1) take_source_name(run, argv[1]);
    if (argc > 2) run.output_name = argv[2];
    allocate_run_buffers(run);
    run.start_time = static_cast<std::uint32_t>(std::time(nullptr));

    refuse_source_as_output(run);
    // A check replaces nothing, so the unconverted mail of the old file does not stop it.
    blame_file(run, run.output_name);
    if (!run.check_only) check_old_output(run);
    blame_file(run, "");
    compile_source(run, run.source_name);
    end_refused_values(run);
    complete_header(run);
    flush_report(run);
    if (run.check_only) {
      // All that the run would meet, in its order: the compiled file, then the data files.
      const bool output = check_output(run);
      const bool data_files = check_data_files(run);
      stop_run(check_old_output_told(run) && output && data_files ? 0 : 1);
    }
    blame_file(run, run.output_name);
    // A run that acts as the output folder's user becomes it here, before the first write.
    if (!output_allowed(run)) fatal_error(run, "Cannot open write file");
    write_config_file(run);
    flush_report(run);
    make_data_files_told(run);
    print_closing_lines(run);
  } catch (const fatal_stop& stop) {
    status = stop.status;
  }
  finish_run(run);
  if (std::fflush(run.out) != 0 || std::ferror(run.out)) status = 1;
  return status;
}

// compile_run.h - what the sections and the data-file step hold for one compile.
#pragma once

#include <cstdint>
#include <cstdio>

#include "io/file_id.h"
#include "layout/config_header.h"
#include "source/line_reader.h"
#include "source/source_run.h"

// What the data-file step has made and not yet finished, so an unwinding run can take it back.
struct data_file_state {
  int handle;                     // open handle of the file being filled, or -1
  char created_name[path_bytes];  // a file this run created and has not completed; empty if none
  int folder_fd;                  // the folder created_name is in (AT_FDCWD: the current one)
  bool folder_owned;  // folder_fd is the step's to close (else the walk's current folder)
  bool folder_known;  // folder_id tells which folder it is
  file_id folder_id;
  // Folders given a new name this run whose sync is still to come, each once, and the line
  // a failed sync of it stops the run with; see note_new_name. Each is open for its sync,
  // or, where it may not be read, a copy of the descriptor it was noted by (unsynced_open
  // false); its identity is looked up once, when needed (unsynced_known).
  int unsynced_count;
  int unsynced_folder[4];
  bool unsynced_open[4];
  bool unsynced_known[4];
  file_id unsynced_id[4];
  const char* unsynced_failure[4];
};

// The source reading state is the base, so the readers and sections take the run as it is.
struct compile_run : source_run {
  config_header header;

  unsigned char* user_record;  // user_record_bytes, zero-filled

  // File identifiers.
  std::uint32_t start_time;
  std::uint32_t id_counter;
  std::uint32_t random_state;

  data_file_state data_files;
};

// Reports that cannot reach their reader (a full disk, a closed pipe) stop the run before
// the next file is touched, so they never pass for a quiet success. Never returns on
// failure: throws fatal_stop.
inline void flush_report(compile_run& run) {
  if (std::fflush(run.out) != 0 || std::ferror(run.out)) stop_run(1);
}

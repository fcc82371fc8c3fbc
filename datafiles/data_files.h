// data_files.h - makes sure the board's temp, ident and user files exist.
#pragma once

#include "source/line_reader.h"

struct setup_run;

inline constexpr std::size_t user_record_bytes = 128;

// What the step has made and not yet finished, so an unwinding run can take it back.
struct data_file_state {
  int handle;                      // open handle of the file being filled, or -1
  char created_name[path_bytes];   // a file this run created and has not completed; empty if none
};

// Creates whichever of the temp, ident and user files is missing. Never returns on failure.
void make_data_files(setup_run& run);

// Closes and removes an unfinished file of this run; files that existed are never touched.
void abandon_data_files(setup_run& run);

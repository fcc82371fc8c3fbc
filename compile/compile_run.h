// compile_run.h - what the sections and the data-file step hold for one compile.
#pragma once

#include <cstdint>

#include "layout/config_header.h"
#include "source/line_reader.h"
#include "source/source_run.h"

// What the data-file step has made and not yet finished, so an unwinding run can take it back.
struct data_file_state {
  int handle;                     // open handle of the file being filled, or -1
  char created_name[path_bytes];  // a file this run created and has not completed; empty if none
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

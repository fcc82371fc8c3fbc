// setup_run.h - everything one run of zqksetup holds, in one value-initialised struct.
#pragma once

#include <cstdint>
#include <cstdio>

#include "datafiles/data_files.h"
#include "layout/config_header.h"
#include "source/source_run.h"

// The source reading state is the base, so the readers and sections take the run as it is.
struct setup_run : source_run {
  const char* output_name;
  bool check_only;  // --check or --explain: compile, then write nothing

  config_header header;
  unsigned char old_header[config_header_bytes];

  unsigned char* user_record;  // user_record_bytes, zero-filled

  // File identifiers.
  std::uint32_t start_time;
  std::uint32_t id_counter;
  std::uint32_t random_state;

  // The output while it is written, and the new file that may replace it.
  int output_fd;                  // -1 when closed
  char temp_output_name[path_bytes];
  int temp_output_fd;  // -1 when closed

  data_file_state data_files;
};

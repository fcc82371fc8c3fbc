// setup_run.h - everything one run of zqksetup holds, in one value-initialised struct.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sections/compile_run.h"
#include "datafiles/data_files.h"

// The compile is the base, so the sections and the data-file step take the run as it is.
struct setup_run : compile_run {
  const char* output_name;
  bool check_only;  // --check or --explain: compile, then write nothing

  unsigned char old_header[config_header_bytes];

  // Room for the header right before the string area, so the file goes out as one block
  // without a copy of the area.
  unsigned char* config_file;  // config_header_bytes + string_area_bytes, zero-filled

  // The output while it is written, and the new file that may replace it.
  int output_fd;                  // -1 when closed
  char temp_output_name[path_bytes];
  int temp_output_fd;  // -1 when closed
};

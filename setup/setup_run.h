// setup_run.h - everything one run of zqksetup holds, in one value-initialised struct.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sections/compile_run.h"
#include "datafiles/data_files.h"
#include "source/string_area.h"

struct path_walk;
struct source_place;

// Where the output goes: a walked file, or the run's own standard output or /dev/null,
// which are written as they stand.
enum class output_kind : unsigned char { walked, standard_output, null_device };

// The compile is the base, so the sections and the data-file step take the run as it is.
// The small fields come first and the 51 KB header and area last, so a plain run touches
// as few pages of it as it can.
struct setup_run : compile_run {
  const char* output_name;
  bool check_only;  // --check or --explain: compile, then write nothing

  // The output: its folder and name as walked when the run was decided (nullptr: walked
  // when written), and whether the sysop typed the name (then a FIFO or device may serve).
  const path_walk* output_place;
  output_kind output_to;
  bool output_typed;

  // The output while it is written, and the new file that may replace it, "zqksetup-" and
  // six letters in the output's folder.
  int output_fd;                  // -1 when closed
  char temp_output_name[16];
  int temp_output_fd;  // -1 when closed
  int temp_folder_fd;  // the folder temp_output_name is in

  // A check foreseeing a data file's step: its refusals are told at this file-table line.
  const source_place* refusal_place;

  unsigned char old_header[config_header_bytes];

  // Room for the header right before the string area, so the file goes out as one block
  // without a copy of the area.
  unsigned char* config_file;  // config_header_bytes + string_area_bytes, zero-filled
  bool config_storage_used;    // a run started on it before: it must be cleared again
  // Where config_file points: part of the run, so the process's one run in static storage
  // starts on zero pages that no clearing touches, and a value-initialised run is zero too.
  unsigned char config_storage[config_header_bytes + string_area_bytes];
};

// setup_run.h - everything one run of zqksetup holds, in one value-initialised struct.
#pragma once

#include <cstdint>
#include <cstdio>

#include "datafiles/data_files.h"
#include "setup/config_header.h"
#include "setup/output_file.h"
#include "source/line_reader.h"
#include "source/tokenizer.h"

struct setup_run {
  // Names from the command line; the source name is cut in place when it is opened.
  char source_name[path_bytes];
  const char* output_name;

  config_header header;
  unsigned char old_header[config_header_bytes];

  unsigned char* string_area;  // string_area_bytes, zero-filled
  std::uint16_t area_used;     // next free offset; byte 0 belongs to no item

  unsigned char* user_record;  // user_record_bytes, zero-filled
  unsigned char ident_fill[ident_fill_record_bytes];

  // Source reading.
  include_entry include_stack[max_include_depth];
  std::uint8_t depth;
  std::uint16_t main_last_line;  // line count of the main file once it has closed
  char line_buffer[line_buffer_bytes];
  unsigned char comment_char;
  bool section_end;
  bool input_exhausted;

  // Tokenizer.
  struct token_list token_list;
  unsigned char first_token_char;

  // File identifiers.
  std::uint32_t start_time;
  std::uint32_t id_counter;
  std::uint32_t random_state;

  // The output while it is written, and the new file that may replace it.
  file_identity output_identity;  // what the output name stood for before the compile
  int output_fd;                  // -1 when closed
  char temp_output_name[path_bytes];
  int temp_output_fd;  // -1 when closed

  data_file_state data_files;

  std::FILE* out;  // every report and error line goes here
};

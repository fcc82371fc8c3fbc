// source_run.h - what reading the source holds: files, line, tokens, string area, report stream.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "source/diagnostics.h"
#include "source/line_reader.h"
#include "source/tokenizer.h"

// A file known by device and inode, whatever name reaches it.
struct file_identity {
  bool known;  // false when there was no such file
  dev_t device;
  ino_t inode;
};

struct trust_run;
struct path_walk;

struct source_run {
  // The main file's name; cut in place when it is opened.
  char source_name[path_bytes];

  include_entry include_stack[max_include_depth];
  std::uint8_t depth;
  std::uint16_t main_last_line;  // line count of the main file once it has closed
  char line_buffer[line_buffer_bytes];
  unsigned char comment_char;
  bool section_end;
  bool input_exhausted;

  struct token_list token_list;

  unsigned char* string_area;  // string_area_bytes, zero-filled
  std::uint16_t area_used;     // next free offset; byte 0 belongs to no item

  file_identity output_identity;  // the file the compile will write; never read as a source

  // Whom the run acts as; with it every source is walked and judged before it is opened.
  // Without it (a compile inside a test) names are opened as they stand.
  trust_run* trust;
  const path_walk* main_source;  // the main source, walked when the run was decided
  bool main_source_typed;        // named on the command line: a FIFO or device may serve

  std::FILE* out;  // every report and error line goes here

  std::unique_ptr<diagnostics> diag;  // only with --check or --explain
};

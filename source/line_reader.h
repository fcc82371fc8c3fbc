// line_reader.h - significant source lines, includes, end marks and the fatal report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/dos_text.h"

struct setup_run;

inline constexpr std::size_t line_buffer_bytes = 256;
inline constexpr int max_line_piece = 254;  // longer lines arrive in pieces of this size
inline constexpr std::uint8_t max_include_depth = 6;
inline constexpr std::size_t path_bytes = 4096;  // include names may be as long as a path

struct include_entry {
  char name[path_bytes];
  dos_text_file file;
  std::uint16_t line_number;
};

// Thrown by fatal_error once the report is printed; caught only by the driver.
struct fatal_stop {
  int status;
};

// Opens name (cut in place at its first blank) as the innermost file. Never returns on failure.
void open_source(setup_run& run, char* name);

// Reads the next significant line into line_buffer. False at an end mark
// (section_end set) and at the end of the input (line_buffer empty).
bool next_line(setup_run& run);

// Prints "Major error in line %u.of file %s.%s\n" and throws fatal_stop{1}.
[[noreturn]] void fatal_error(setup_run& run, const char* message);

// Closes every source file still open; used when a run ends early.
void close_sources(setup_run& run);

// line_reader.h - significant source lines, includes, end marks and the fatal report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "source/dos_text.h"

struct source_run;

inline constexpr std::size_t line_buffer_bytes = 256;
inline constexpr int max_line_piece = 254;  // longer lines arrive in pieces of this size
inline constexpr std::uint8_t max_include_depth = 6;
inline constexpr std::size_t path_bytes = 4096;  // include names may be as long as a path
inline constexpr char include_directive[] = "#include ";
inline constexpr char end_mark_text[] = "------";

// The few fields read per line come first, with the block's start right after them, so a
// small source is read on one page.
struct include_entry {
  const char* name;  // the main file's source_name, an include's slot of include_names
  std::uint16_t line_number;
  bool line_ended;  // the piece read last ended with its LF: the next begins a line
  dos_text_file file;
};

// Bytes of text, a piece as read or the rest of one, without the LF it may end with: a
// piece ends at its line's LF, so it holds one only as its last byte.
inline std::size_t piece_bytes(const char* text, std::size_t length) {
  return length > 0 && text[length - 1] == '\n' ? length - 1 : length;
}
inline std::size_t piece_bytes(const char* text) { return piece_bytes(text, std::strlen(text)); }

// Signed-byte compare: bytes 128-255 count as blanks and control bytes, as the board's
// 8086 build compared them.
constexpr bool signed_at_most(char c, int limit) { return static_cast<signed char>(c) <= limit; }

// Carries a run's exit status from stop_run to the driver's one catch.
struct fatal_stop {
  int status;
};

// Ends the run with status once its report is printed: throws fatal_stop, which the
// driver's one catch takes. Every stop goes through here.
[[noreturn]] void stop_run(int status);

// True when name reaches the file the compile will write (links followed).
bool is_output_file(const source_run& run, const char* name);

// Opens name (cut in place at its first blank) as the innermost file. Never returns on
// failure: it throws fatal_stop through fatal_error.
void open_source(source_run& run, char* name);

// Reads the next significant line into line_buffer. False at an end mark
// (section_end set) and at the end of the input (line_buffer empty).
bool next_line(source_run& run);

// What a section's reader found: a value line, the end mark that ends the section, or the
// end of the input (line_buffer empty).
enum class line_found { value, end_mark, end_of_input };

// next_line, saying whether the section ended.
line_found next_section_line(source_run& run);

// What next_line makes of one piece as read.
enum class piece_kind { significant, directive, end_mark, skipped };

// Classifies a piece as next_line does. A piece that is no directive loses its leading
// spaces in place; a directive's name then starts include_directive's length in.
piece_kind classify_piece(char* piece, unsigned char comment_char);

// The report lines of a fatal error and of a file that will not open, printed by the reader
// and by the driver for a source name too long to try.
inline constexpr char major_error_format[] = "Major error in line %u.of file %s.%s\n";
inline constexpr char open_error_format[] = "Error opening file named %s\n";
inline constexpr char cannot_open_message[] = "Cannot open a file";

// Prints the major_error_format line and throws fatal_stop with status 1.
[[noreturn]] void fatal_error(source_run& run, const char* message);

// fatal_error for a value: token is the one of the line tokenized last that message refuses
// (the count of its tokens or more: one past its last).
[[noreturn]] void refuse_token(source_run& run, unsigned token, const char* message);

// The most errors one --check tells, as gcc's limit; the last one stops it.
inline constexpr unsigned max_errors_told = 20;

// refuse_token for a value whose refusal moves no later line (a number out of its range, a
// bad baud, parity or letter). With read_past_values it is told and the reading goes on,
// the caller using a value that stands for any; otherwise, or at the limit, it never returns.
void refuse_value(source_run& run, unsigned token, const char* message);

// Sets the run's report back once the reading is done; throws fatal_stop with status 1
// when a value was refused on the way.
void end_refused_values(source_run& run);

// Sets the run's report back from the null stream that reading past a refused value put
// in its place; nothing when it was not replaced.
void restore_report(source_run& run);

// fatal_error for a line that a full list has no room for.
[[noreturn]] void refuse_list_full(source_run& run, const char* message);

// Closes every source file still open; used when a run ends early.
void close_sources(source_run& run);

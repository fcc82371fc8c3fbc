// decompile_lines.h - the lines of a recovered source, each checked against what the compiler reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "show/config_check.h"
#include "source/line_shape.h"
#include "source/tokenizer.h"

// One source being written. The walk over the file runs twice: silent first, to learn the
// first byte of every significant line so the comment character can be one that none
// begins with, then printing.
struct source_state {
  show_run* run;
  std::FILE* out;  // nullptr in the silent walk
  std::FILE* problem_out;  // in a silent walk, where each problem is named; or nullptr
  unsigned char comment_char;
  bool first_bytes[256];
  unsigned problems;
  std::string line_above;                      // the line written last, for a repeat
  std::size_t cursor;                          // where the compiler would append next
  unsigned char expected[max_area_bytes + 1];  // what the written source compiles into
};

// The field reader that takes a value line.
enum class reader { text, line_text, word };

// The tokens a line is meant to give.
struct token_line {
  unsigned count;
  std::string token[max_tokens];
};

// True in the printing walk.
bool printing(const source_state& st);

// One comment line: the comment character, then the formatted text.
__attribute__((format(printf, 2, 3))) void comment(source_state& st, const char* format, ...);

// A comment of several lines, text broken at blanks so that no line passes 80 columns.
void wrapped_comment(source_state& st, const std::string& text);

// A stored value that no source line can give: counted, and named in a comment line.
__attribute__((format(printf, 2, 3))) void problem(source_state& st, const char* format, ...);

// Writes a physical line; one that does not end in its own LF gets one.
void emit_line(source_state& st, const std::string& line);
void emit_end_mark(source_state& st);

// What the written source appends to the area, in order, for the final byte check.
void append_expected(source_state& st, const void* bytes, std::size_t length);
void append_text(source_state& st, const std::string& text);

// An item the source appends now must lie at offset; a mismatch is a problem.
void expect_at(source_state& st, std::size_t offset, const char* what);

// One value line read by kind, for an item read as read_as; offset 0 is an end mark.
// Returns the offset the compiler gives the value.
std::uint16_t value_text(source_state& st, reader kind, std::uint16_t offset, const char* what,
                         line_shape read_as = line_shape::text);

// Whether line, a number and then text, surely gives text back through read_numbered_text,
// tested without the reader: no byte the line reader drops or stops at, and room in a piece.
bool numbered_reads_back_plainly(const source_state& st, const std::string& line,
                                 const std::string& text);

// A "number text" line, read by read_numbered_text.
void numbered_line(source_state& st, unsigned number, std::uint16_t offset, const char* what);

// Whether line, these tokens written bare, surely reads back as them, tested byte by byte
// without the reader: true for most lines; false leaves it to the reader.
bool reads_back_plainly(const source_state& st, const std::string* tokens, unsigned count,
                        const std::string& line);

// One tokenized line, for an item read as read_as; true when the compiler would split it
// into exactly these tokens.
bool emit_tokens(source_state& st, const std::string* tokens, unsigned count, const char* what,
                 line_shape read_as);

std::string decimal(long value);

// line_reader.cpp - delivers the significant lines of the source and its includes.
#include "source/line_reader.h"

#include <cstring>

#include "setup/setup_run.h"

static constexpr char include_directive[] = "#include ";
static constexpr std::size_t include_directive_length = sizeof include_directive - 1;

// Signed-byte compare: bytes 128-255 end a name as a space or control byte does.
static bool is_blank(char c) { return static_cast<signed char>(c) <= ' '; }

void open_source(setup_run& run, char* name) {
  char* end = name;
  while (!is_blank(*end)) ++end;
  *end = '\0';

  if (run.depth >= max_include_depth) fatal_error(run, "Nesting too deep");

  include_entry& entry = run.include_stack[run.depth];
  const std::size_t length = std::strlen(name);
  const bool fits = length < sizeof entry.name;
  if (fits) std::memcpy(entry.name, name, length + 1);
  // The entry is not counted yet, so the report names the file holding the directive.
  if (!fits || !dos_text_open(entry.file, name)) {
    std::fprintf(run.out, "Error opening file named %s\n", name);
    fatal_error(run, "Cannot open a file");
  }
  // Compiling into a file that is being read would lose it.
  if (is_output_file(run, name)) {
    dos_text_close(entry.file);
    fatal_error(run, "Cannot write over a source file");
  }
  entry.line_number = 0;
  ++run.depth;
}

// Reads one piece of at most 254 bytes from the innermost file, falling back to the
// including file at the end of each. False once the main file has ended.
static bool read_piece(setup_run& run) {
  while (run.depth > 0) {
    include_entry& entry = run.include_stack[run.depth - 1];
    if (dos_text_gets(entry.file, run.line_buffer, max_line_piece + 1)) {
      ++entry.line_number;
      return true;
    }
    if (run.depth == 1) run.main_last_line = entry.line_number;
    dos_text_close(entry.file);
    --run.depth;
  }
  return false;
}

bool next_line(setup_run& run) {
  if (run.input_exhausted) return false;
  run.section_end = false;

  for (;;) {
    if (!read_piece(run)) {
      run.input_exhausted = true;
      run.line_buffer[0] = '\0';
      return false;
    }
    char* line = run.line_buffer;

    // The directive is recognised before leading spaces go, so an indented one is text.
    if (std::strncmp(line, include_directive, include_directive_length) == 0) {
      open_source(run, line + include_directive_length);
      continue;
    }
    if (line[0] == ' ') {
      std::size_t skip = 0;
      while (line[skip] == ' ') ++skip;
      std::memmove(line, line + skip, std::strlen(line + skip) + 1);
    }
    if (std::strncmp(line, "------", 6) == 0) {
      run.section_end = true;
      return false;
    }
    const unsigned char first = static_cast<unsigned char>(line[0]);
    if (first == '\n' || first == '\r' || first == run.comment_char) continue;
    return true;
  }
}

void fatal_error(setup_run& run, const char* message) {
  unsigned line = run.main_last_line;
  const char* name = run.source_name;
  if (run.depth > 0) {
    const include_entry& innermost = run.include_stack[run.depth - 1];
    line = innermost.line_number;
    name = innermost.name;
  }
  std::fprintf(run.out, "Major error in line %u.of file %s.%s\n", line, name, message);
  throw fatal_stop{1};
}

void close_sources(setup_run& run) {
  while (run.depth > 0) {
    --run.depth;
    dos_text_close(run.include_stack[run.depth].file);
  }
}

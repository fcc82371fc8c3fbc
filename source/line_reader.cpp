// line_reader.cpp - delivers the significant lines of the source and its includes.
#include "source/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "io/path_trust.h"
#include "io/terminal_text.h"

#include "source/source_run.h"

static constexpr std::size_t include_directive_length = sizeof include_directive - 1;
static constexpr std::size_t end_mark_length = sizeof end_mark_text - 1;

void stop_run(int status) { throw fatal_stop{status}; }

static bool is_output(const source_run& run, const struct stat& st) {
  return run.output_identity.known && st.st_dev == run.output_identity.device &&
         st.st_ino == run.output_identity.inode;
}

bool is_output_file(const source_run& run, const char* name) {
  struct stat st {};
  if (run.main_source != nullptr && run.main_source->exists) return is_output(run, run.main_source->st);
  return fstatat(AT_FDCWD, name, &st, 0) == 0 && is_output(run, st);
}

// Opens a source by the run's rule: the main one through the walk that decided the run,
// an include walked from the current folder and judged. Else by name, as a test's compile
// does. False with errno set; why says more when the rule refused it. What the open file
// is goes into st.
static bool open_source_file(source_run& run, dos_text_file& file, const char* name,
                             struct stat& st, std::string& why) {
  if (run.trust == nullptr) return dos_text_open(file, name, st);
  int fd = -1;
  const bool typed = run.depth == 0 && run.main_source_typed;
  if (run.depth == 0 && run.main_source != nullptr && run.main_source->exists) {
    const path_walk& walk = *run.main_source;
    if (S_ISDIR(walk.st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!typed && !S_ISREG(walk.st.st_mode)) {
      why = "it is not a regular file";
      errno = EINVAL;
      return false;
    }
    // A run bounded by another user's rights reads only what that user could.
    if (run.trust->limited && !may_read(*run.trust, name, walk, why)) {
      errno = EACCES;
      return false;
    }
    fd = open_walked(walk, O_RDONLY | (typed ? 0 : O_NONBLOCK), &st);
  } else {
    fd = open_for_reading(*run.trust, name, typed, st, why);
  }
  if (fd < 0) return false;
  // A source larger than any the board could use is a trap, not a configuration.
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > dos_text_max_bytes) {
    close(fd);
    why = "it is larger than " + std::to_string(dos_text_max_bytes >> 20) + " MB";
    errno = EFBIG;
    return false;
  }
  dos_text_attach(file, fd);
  return true;
}

void open_source(source_run& run, char* name) {
  char* end = name;
  while (!signed_at_most(*end, ' ')) ++end;  // bytes 128-255 end a name too
  *end = '\0';

  report_file_name(run, name);
  if (run.depth >= max_include_depth) {
    report_reader_error(run);
    fatal_error(run, "Nesting too deep");
  }

  include_entry& entry = run.include_stack[run.depth];
  char* const kept = run.depth == 0 ? run.source_name : run.include_names[run.depth - 1];
  const std::size_t length = std::strlen(name);
  const bool fits = length < path_bytes;
  if (fits && kept != name) std::memmove(kept, name, length + 1);
  entry.name = kept;
  // The entry is not counted yet, so the report names the file holding the directive.
  std::string why;
  struct stat opened {};
  if (!fits || !open_source_file(run, entry.file, name, opened, why)) {
    const int error = fits ? errno : ENAMETOOLONG;
    if (!why.empty()) {
      std::fprintf(stderr, "zqksetup: not reading %s: %s\n", terminal_text(name).c_str(),
                   terminal_text(why).c_str());
    }
    std::fprintf(run.out, open_error_format, name);
    report_open_failed(run, name, error);
    fatal_error(run, cannot_open_message);
  }
  // Compiling into a file that is being read would lose it. The open file is asked, so
  // no rename between the open and the look can hide it.
  if (is_output(run, opened)) {
    dos_text_close(entry.file);
    fatal_error(run, "Cannot write over a source file");
  }
  // A large main source is read in larger reads: fewer system calls. Without the room it
  // is read as any other.
  if (run.depth == 0 && S_ISREG(opened.st_mode) &&
      static_cast<unsigned long long>(opened.st_size) > dos_text_room_source_bytes) {
    if (run.main_room == nullptr) run.main_room.reset(new (std::nothrow) dos_text_room);
    if (run.main_room != nullptr) dos_text_read_through(entry.file, *run.main_room);
  }
  entry.line_number = 0;
  entry.line_ended = false;
  ++run.depth;
}

// A comment character whose lines are skipped by their first byte alone: no directive,
// end mark, leading space or other blank can begin them.
static bool plain_comment_char(unsigned char c) {
  return c > ' ' && c < 127 && c != include_directive[0] && c != end_mark_text[0];
}

// Reads one piece of at most 254 bytes from the innermost file, falling back to the
// including file at the end of each. False once the main file has ended.
static bool read_piece(source_run& run) {
  while (run.depth > 0) {
    include_entry& entry = run.include_stack[run.depth - 1];
    // A run of whole comment lines is counted, not read: the listener is told of its last,
    // which leaves it as each of them would have. A file's first line is always read.
    if (entry.line_ended && plain_comment_char(run.comment_char)) {
      const std::size_t passed =
          dos_text_pass_lines(entry.file, run.comment_char, max_line_piece);
      entry.line_number = static_cast<std::uint16_t>(entry.line_number + passed);
    }
    if (const int length = dos_text_gets(entry.file, run.line_buffer, max_line_piece + 1)) {
      ++entry.line_number;
      entry.line_ended = run.line_buffer[length - 1] == '\n';
      return true;
    }
    if (run.depth == 1) run.main_last_line = entry.line_number;
    if (entry.file.cut) report_file_cut(run);
    if (run.depth > 1) report_include_ended(run);
    dos_text_close(entry.file);
    --run.depth;
  }
  return false;
}

bool next_line(source_run& run) {
  if (run.input_exhausted) {
    report_line(run, line_kind::end_of_input);
    return false;
  }
  run.section_end = false;

  for (;;) {
    if (!read_piece(run)) {
      run.input_exhausted = true;
      run.line_buffer[0] = '\0';
      report_line(run, line_kind::end_of_input);
      return false;
    }
    report_piece(run);
    switch (classify_piece(run.line_buffer, run.comment_char)) {
      case piece_kind::directive:
        report_line(run, line_kind::directive);
        open_source(run, run.line_buffer + include_directive_length);
        continue;
      case piece_kind::end_mark:
        run.section_end = true;
        report_line(run, line_kind::end_mark);
        return false;
      case piece_kind::skipped:
        continue;
      case piece_kind::significant:
        report_line(run, line_kind::significant);
        return true;
    }
  }
}

line_found next_section_line(source_run& run) {
  run.section_end = false;
  if (next_line(run)) return line_found::value;
  return run.section_end ? line_found::end_mark : line_found::end_of_input;
}

piece_kind classify_piece(char* line, unsigned char comment_char) {
  // The directive is recognised before leading spaces go, so an indented one is text. The
  // first byte is looked at first: a call to compare costs more than most lines' test.
  if (line[0] == include_directive[0] &&
      std::strncmp(line, include_directive, include_directive_length) == 0) {
    return piece_kind::directive;
  }
  if (line[0] == ' ') {
    std::size_t skip = 0;
    while (line[skip] == ' ') ++skip;
    std::memmove(line, line + skip, std::strlen(line + skip) + 1);
  }
  if (line[0] == end_mark_text[0] && std::strncmp(line, end_mark_text, end_mark_length) == 0) {
    return piece_kind::end_mark;
  }
  const unsigned char first = static_cast<unsigned char>(line[0]);
  if (first == '\n' || first == '\r' || first == comment_char) return piece_kind::skipped;
  return piece_kind::significant;
}

// The file and line an error names: the innermost file's, or the main file's last line
// once it has closed.
static void error_place(const source_run& run, const char*& name, unsigned& line) {
  line = run.main_last_line;
  name = run.source_name;
  if (run.depth > 0) {
    const include_entry& innermost = run.include_stack[run.depth - 1];
    line = innermost.line_number;
    name = innermost.name;
  }
}

void fatal_error(source_run& run, const char* message) {
  unsigned line = 0;
  const char* name = nullptr;
  error_place(run, name, line);
  std::fprintf(run.out, major_error_format, line, name, message);
  report_error(run, name, line, message);
  stop_run(1);
}

void refuse_token(source_run& run, unsigned token, const char* message) {
  report_refused_token(run, token);
  fatal_error(run, message);
}

void refuse_value(source_run& run, unsigned token, const char* message) {
  if (!run.read_past_values || run.values_refused + 1 >= max_errors_told) {
    refuse_token(run, token, message);
  }
  report_refused_token(run, token);
  unsigned line = 0;
  const char* name = nullptr;
  error_place(run, name, line);
  if (run.values_refused == 0) {
    // The report a plain run gives, then nothing more of it.
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) refuse_token(run, token, message);
    std::fprintf(run.out, major_error_format, line, name, message);
    if (std::fflush(run.out) != 0) stop_run(1);
    run.report_kept = run.out;
    run.out = nowhere;
  }
  ++run.values_refused;
  report_error(run, name, line, message);
}

void restore_report(source_run& run) {
  if (run.report_kept == nullptr) return;
  std::fclose(run.out);
  run.out = run.report_kept;
  run.report_kept = nullptr;
}

void end_refused_values(source_run& run) {
  restore_report(run);
  if (run.values_refused > 0) stop_run(1);
}

void refuse_list_full(source_run& run, const char* message) {
  report_list_full(run);
  fatal_error(run, message);
}

void close_sources(source_run& run) {
  while (run.depth > 0) {
    --run.depth;
    dos_text_close(run.include_stack[run.depth].file);
  }
}

// diagnostics_internal.h - helpers shared by the diagnostics files: places, marks, say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/diagnostics.h"
#include "source/line_shape.h"

// The line read last: the innermost file's, or the main file's last once it has closed.
source_place current_place(const source_run& run);
// The same into place, whose strings keep their storage: no allocation once they are grown.
void fill_whole_place(const source_run& run, source_place& place);
// file_stands: place holds the innermost file's name and include chain already, as it does
// for most lines, which then take a line number and a text alone.
inline void fill_current_place(const source_run& run, source_place& place,
                               bool file_stands = false) {
  if (!file_stands || run.depth == 0) {
    fill_whole_place(run, place);
    return;
  }
  place.column = 0;
  place.width = 1;
  place.line = run.include_stack[run.depth - 1].line_number;
  place.text = diag_of(run)->piece;
}
// Which file is innermost, as a count of the files opened and the depth: while it stays,
// a place or record filled at it names the same file with the same chain.
inline std::uint64_t file_moment(const source_run& run) {
  return (static_cast<std::uint64_t>(diag_of(run)->files_opened) << 8) | run.depth;
}
// A line of the look back: its text as read (NUL-ended), file, cause and place.
inline std::string_view text_of(const diagnostics& d, const line_read& line) {
  return {d.line_texts.data() + line.text_at, line.text_length};
}
inline line_shape look_of(const diagnostics& d, const line_read& line) {
  return line.look_later ? shape_of_undashed_line(d.line_texts.data() + line.text_at)
                         : line.look_known;
}
inline const std::string& file_of(const diagnostics& d, const line_read& line) {
  return d.read_files[line.file];
}
inline const std::string& cause_of(const diagnostics& d, const line_read& line) {
  return d.causes[line.cause];
}
source_place place_of(const diagnostics& d, const line_read& line);
// A line as the sysop wrote it, without its closing LF; and how many bytes that is.
std::string shown(const char* line);
std::size_t shown_bytes(const char* line);
// A line without its LF and the blanks around it, to tell whether a value is all of it.
std::string trimmed(const char* line);
// The same, as a view into text, for a look that keeps nothing.
std::string_view trimmed_view(std::string_view text);
// The same for a text that holds no LF, as the look back's lines do; inline, as the look
// back compares every line with the one before it.
inline std::string_view blanks_trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}
// Bytes of the word at text: up to a blank, a control byte or the end.
std::size_t word_bytes(const char* text);
// Marks width bytes from offset of line_buffer, whose first byte lay skip bytes into the
// line as read.
source_place marked(source_place place, unsigned skip, std::size_t offset, std::size_t width);
// The same in place, for a place kept where it stands.
void mark(source_place& place, unsigned skip, std::size_t offset, std::size_t width);
// Where text lies in the line read last: in line_buffer itself, or as one of its tokens.
bool offset_in_line(const source_run& run, const char* text, std::size_t& offset);
// Ends the --explain map's pending line, if any.
void end_explain_line(diagnostics& d);
// The map says what a line's value was read as where that is not the line itself.
void explain_read_as(diagnostics& d, const std::string& value);
// FILE:LINE[:COL]: kind: text, with the include chain and the echo.
void say(source_run& run, const source_place& place, const char* kind, const std::string& text);

// Warns about a value line the compiler takes otherwise than it is written, at place,
// where the line stands at at.
void check_silent_slips(source_run& run, const source_place& place, const item_position& at);
// Warns about a comment after a text, within the length bytes of line that the text keeps.
void check_comment_in_text(source_run& run, const char* line, std::size_t length);
// Tells the default port's warning, held until the next line shows that no refusal of it
// came; refused drops it.
void tell_default_port(source_run& run, bool refused);
// After a refusal: the value against its row's limits, and the fix where it is mechanical.
void limits_notes(source_run& run, const source_place& at, const std::string& text);
// Once, at the first diagnostic that it may explain: how the main file's first byte was
// taken, with the fix. True when line 1 was read as a value, which then leads every note.
bool first_byte_note(source_run& run);
// After a warning on a line that begins as a comment does elsewhere ("#", "//"): a help
// line, once, that this file's comments begin otherwise.
void comment_mark_help(source_run& run, const source_place& place);
// "zqksetup: KIND: FILE: text", or without the file when it is empty: a diagnostic that no
// line of the source holds.
void say_of_file(source_run& run, const std::string& file, const char* kind,
                 const std::string& text);

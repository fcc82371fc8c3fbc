// field_readers.cpp - reads one-line values into the string area.
#include "source/field_readers.h"

#include <cstring>

#include "source/source_run.h"
#include "source/number_prefix.h"
#include "source/string_area.h"
#include "source/tokenizer.h"

// Clears section_end and reads a line; false when the line was an end mark.
static bool take_value_line(source_run& run) {
  run.section_end = false;
  next_line(run);
  return !run.section_end;
}

std::uint16_t read_text(source_run& run) {
  if (!take_value_line(run)) return 0;
  bar_to_cr(run.line_buffer);
  return area_append(run, run.line_buffer);
}

std::uint16_t read_line_text(source_run& run) {
  if (!take_value_line(run)) return 0;
  report_line_text(run, run.line_buffer);
  cut_line_text(run.line_buffer);
  bar_to_cr(run.line_buffer);  // after the cut, so the CRs made from bars stay
  return area_append(run, run.line_buffer);
}

std::uint16_t read_word(source_run& run) {
  if (!take_value_line(run)) return 0;
  report_word(run, run.line_buffer);
  cut_word(run.line_buffer);
  return area_append(run, run.line_buffer);
}

std::uint16_t store_token(source_run& run, std::uint8_t n) {
  const char* text = n < max_tokens ? run.token_list.token[n] : "";
  return area_append(run, text);
}

std::int16_t decimal_value(const char* text) {
  return static_cast<std::int16_t>(read_number_prefix(text).value);
}

std::int16_t read_number(source_run& run) {
  next_line(run);
  tokenize_line(run.token_list, run.comment_char, run.line_buffer);
  report_number(run, run.token_list.token[0]);
  report_fields_read(run, 1);
  return decimal_value(run.token_list.token[0]);
}

std::int16_t token_number(source_run& run, const char* token, number_width width) {
  report_token_number(run, token, width);
  return decimal_value(token);
}

bool read_flag(source_run& run) {
  next_line(run);
  report_flag(run);
  return run.line_buffer[0] == 'Y';
}

bool read_numbered_text(source_run& run, std::int16_t& number, std::uint16_t& offset) {
  if (!next_line(run)) return false;
  char* line = run.line_buffer;
  char* space = std::strchr(line, ' ');
  const char* text = "";
  if (space != nullptr) {
    *space = '\0';
    text = space + 1;
  }
  report_number(run, line);
  number = decimal_value(line);
  // The text is copied as written: no bar conversion, its closing LF left out.
  const std::size_t length = piece_bytes(text);
  const std::uint16_t at = area_reserve(run, length + 1);
  std::memcpy(area_at(run, at), text, length);
  offset = at;
  return true;
}

void cut_line_text(char* line) {
  while (*line != '\0' && !signed_at_most(*line, 13)) ++line;
  *line = '\0';
}

// The ';' is fixed here, whatever the comment character is.
void cut_word(char* line) {
  while (*line != '\0' && *line != ';' && !signed_at_most(*line, ' ')) ++line;
  *line = '\0';
}

void bar_to_cr(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '|') *text = '\r';
  }
}

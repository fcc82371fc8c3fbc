// source_run.h - what reading the source holds: files, line, tokens, string area, report stream.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "source/line_reader.h"
#include "source/read_report.h"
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

  // --check reads on past a refused value to tell the next: the report then goes nowhere,
  // so standard output stays the first error's, as a plain run prints it.
  bool read_past_values;
  unsigned values_refused;
  std::FILE* report_kept;  // out, while it is replaced by the null stream

  std::unique_ptr<read_report> report;  // null only where a unit test runs a reader alone
};

// The readers' calls: in a plain run, one test each.
inline void report_section(source_run& run, section_id section) {
  if (run.report) run.report->on_section(run, section);
}
inline void report_record(source_run& run) {
  if (run.report) run.report->on_record(run);
}
inline void report_values_from_this_line(source_run& run) {
  if (run.report) run.report->on_values_from_this_line(run);
}
inline void report_values_checked(source_run& run) {
  if (run.report) run.report->on_values_checked(run);
}
inline void report_sections_read(source_run& run) {
  if (run.report) run.report->on_sections_read(run);
}
inline void report_piece(source_run& run) {
  if (run.report) run.report->on_piece(run);
}
inline void report_line(source_run& run, line_kind kind) {
  if (run.report) run.report->on_line(run, kind);
}
inline void report_file_name(source_run& run, const char* name) {
  if (run.report) run.report->on_file_name(run, name);
}
inline void report_include_ended(source_run& run) {
  if (run.report) run.report->on_include_ended(run);
}
inline void report_file_cut(source_run& run) {
  if (run.report) run.report->on_file_cut(run);
}
inline void report_open_failed(source_run& run, const char* name, int error) {
  if (run.report) run.report->on_open_failed(run, name, error);
}
inline void report_reader_error(source_run& run, std::string note = {}) {
  if (run.report) run.report->on_reader_error(run, std::move(note));
}
inline void report_error(source_run& run, const char* file, unsigned line, const char* message) {
  if (run.report) run.report->on_error(run, file, line, message);
}
inline void report_refused_token(source_run& run, unsigned token) {
  if (run.report) run.report->on_refused_token(run, token);
}
inline void report_list_full(source_run& run) {
  if (run.report) run.report->on_list_full(run);
}
inline void report_number(source_run& run, const char* text) {
  if (run.report) run.report->on_number(run, text);
}
inline void report_token_number(source_run& run, const char* token, number_width width) {
  if (run.report) run.report->on_token_number(run, token, width);
}
inline void report_word(source_run& run, const char* line) {
  if (run.report) run.report->on_word(run, line);
}
inline void report_line_text(source_run& run, const char* line) {
  if (run.report) run.report->on_line_text(run, line);
}
inline void report_flag(source_run& run) {
  if (run.report) run.report->on_flag(run);
}
inline void report_device_flag(source_run& run) {
  if (run.report) run.report->on_device_flag(run);
}
inline void report_fields_read(source_run& run, unsigned fields) {
  if (run.report) run.report->on_fields_read(run, fields);
}
inline void report_baud(source_run& run, const char* token, unsigned rate) {
  if (run.report) run.report->on_baud(run, token, rate);
}
inline void report_unclosed_quote(source_run& run) {
  if (run.report) run.report->on_unclosed_quote(run);
}
inline void report_swop_without_field(source_run& run) {
  if (run.report) run.report->on_swop_without_field(run);
}

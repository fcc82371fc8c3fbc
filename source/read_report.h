// read_report.h - what the readers tell as they read, to whoever listens: the --check
// diagnostics do; a plain run has none. The readers call it through source_run.h.
#pragma once

#include <cstdint>
#include <string>

#include "layout/item_table.h"
#include "source/item_words.h"

struct source_run;

// What next_line has just read.
enum class line_kind { significant, end_mark, directive, end_of_input };

// Each call says what was read, taken or cut, with the run as it stands then; a listener
// takes the calls it wants, the rest do nothing.
struct read_report {
  virtual ~read_report() = default;

  // From the sections.
  virtual void on_section(source_run&, section_id) {}
  virtual void on_record(source_run&) {}  // the next line begins a port
  virtual void on_values_from_this_line(source_run&) {}  // what is tested next was read here
  virtual void on_values_checked(source_run&) {}
  virtual void on_sections_read(source_run&) {}  // every section has been read

  // From the line reader: a piece as read, before any test; then what it was.
  virtual void on_piece(source_run&) {}
  virtual void on_line(source_run&, line_kind) {}
  virtual void on_file_name(source_run&, const char*) {}
  virtual void on_include_ended(source_run&) {}  // the innermost include has no more lines
  virtual void on_file_cut(source_run&) {}  // a Ctrl-Z ended the innermost file, bytes behind it
  // A name (as cut) would not open; the int is the open's errno.
  virtual void on_open_failed(source_run&, const char*, int) {}
  // The fatal report names file and line; a reader's own error comes first, with its note.
  virtual void on_reader_error(source_run&, std::string) {}
  virtual void on_error(source_run&, const char*, unsigned, const char*) {}
  // Told before the error it comes with: the token refused, or that a list was full.
  virtual void on_refused_token(source_run&, unsigned) {}
  virtual void on_list_full(source_run&) {}

  // From the field readers: each value before it is taken or cut.
  virtual void on_number(source_run&, const char*) {}  // a number line's value
  virtual void on_token_number(source_run&, const char*, number_width) {}
  virtual void on_word(source_run&, const char*) {}
  virtual void on_line_text(source_run&, const char*) {}
  virtual void on_flag(source_run&) {}
  virtual void on_device_flag(source_run&) {}  // a device type line, tokenized
  virtual void on_fields_read(source_run&, unsigned) {}  // of a tokenized line, so many read
  virtual void on_baud(source_run&, const char*, unsigned) {}  // a baud token, read as this rate
  virtual void on_unclosed_quote(source_run&) {}  // the last quote runs to the line's end
  // A swop line, tokenized: the tokens of its fields (up to two), before a third is refused.
  virtual void on_swop_fields(source_run&, const std::uint8_t*, unsigned) {}
  virtual void on_swop_without_field(source_run&) {}  // a swop line of marks alone
};

// diagnostics.h - FILE:LINE:COL: errors, notes and warnings, and the --explain map.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "layout/config_header.h"
#include "source/item_words.h"
#include "source/line_reader.h"
#include "source/source_run.h"

struct source_place {
  std::string file;
  unsigned line;
  std::string text;           // the line as read, echoed under a diagnostic with a column
  unsigned column = 0;        // 1-based byte column of the token at fault; 0 when none is known
  unsigned width = 1;         // bytes marked from the column: the caret and its tildes
  std::string included_from;  // the "In file included from" lines; empty in the main file
};

// A value line or end mark as read, for the look back after an error. Its texts are kept
// in the diagnostics' arenas, so a line costs no allocation of its own; place_of builds
// the place when a diagnostic names it.
struct line_read {
  std::uint32_t text_at;      // in line_texts: the line as read, NUL-ended, without its LF
  std::uint32_t file;   // in read_files
  std::uint32_t chain;  // in read_chains, the "In file included from" lines; 0 in the main file
  std::uint32_t cause;  // in causes: why the line is read as a value at all, where a slip
                        // shows (a tab before a comment, the rest of a long line); 0 for none
  unsigned line;
  item_position position;
  std::uint16_t text_length;  // beside the small fields below: a record of 44 bytes, not 48
  line_shape read_as;
  // What the line looks like (ask look_of), unless look_later: a line that fits its item
  // whatever its shape (a swop line, a message), whose look is told from its text only
  // where the look back asks, as most are never looked at again; look_known is then
  // read_as, which fits as the look does.
  line_shape look_known;
  bool look_later;
  bool warned;        // a warning named the line already
  bool continues;     // the rest of a long line
  bool held = false;  // a warning of the line is held back (diagnostics::held)
};

// Held by every run of zqksetup (the readers' unit tests run without), and nothing here
// ever writes to the run's report stream or to a file. It listens to the readers: each
// call is the diag_ function of its name below.
struct diagnostics final : read_report {
  std::FILE* err;      // errors, notes and warnings
  std::FILE* explain;  // the --explain map, or null
  std::string folder;  // the -C folders, put before relative names so a caller's editor finds them

  std::string piece;         // the piece read last, as in the file, without its LF
  unsigned piece_skip;       // bytes before line_buffer's first byte in piece
  std::string context;       // the file and include chain of the diagnostic printed last
  // The include chain of the innermost file, built once per file: the outer files' line
  // numbers it was built at, outermost first, tell whether it still stands.
  std::string chain;
  std::vector<unsigned> chain_lines;
  std::string explain_line;  // the map's line for the line read last, not yet ended

  item_position position;  // of the line read last
  item_shape line_words;   // what the value line read last is read as
  source_place place;      // where it was read
  bool at_end;             // the line read last was the end of the input
  bool next_record;        // the next line begins a port or device type
  bool section_begun;
  bool section_begun_at_end;  // the input had ended before the section's first line
  source_place section_begin;

  // The values being checked came from an earlier line (a port line, tested once
  // its description has been read).
  bool values_earlier;
  item_position values_position;
  source_place values_place;
  unsigned values_skip;

  bool reader_error;       // the error is the reader's own, not a section's
  int refused_token = -1;  // the token of the line that the error refuses; -1 for its first word
  bool list_full;          // the error is a full list's
  std::string error_note;  // said after a reader error
  std::string file_error;  // the main file would not open: the system's reason

  // An error with no line names a file of its own: the output, or the data file being made.
  std::string file_at_fault;
  const char* file_being_made = nullptr;  // the data-file step's, while it makes one
  bool sections_read;                     // every section has been read
  bool first_line_read;  // the rest of the main file's line 1 was read as a value
  bool first_byte_told;
  bool comment_mark_told;

  bool full_piece[max_include_depth];  // the last piece filled 254 bytes with no LF
  bool long_line_told[max_include_depth];
  bool ident_size_known;
  source_place ident_size_place;
  source_place file_table_places[file_table_entries];  // the line that named each file
  // By message number, where it was given: the file (in read_files) and line alone, as
  // a warning names no more of an earlier text.
  struct message_given {
    std::uint32_t file;
    unsigned line;
    bool given;
  };
  std::vector<message_given> message_places;
  std::string piece_cause;
  bool piece_ended_line;   // the piece read last ended with its LF
  bool file_cut;           // a Ctrl-Z ended a file with bytes behind it, at file_cut_place
  source_place file_cut_place;  // the cause of the piece read last, for its line_read
  // The first line read out of step: warnings after it are most likely its echoes.
  bool out_of_step;
  source_place out_of_step_place;
  bool out_of_step_told;
  // The warnings after that line, held until the end shows whether a shift began there: a
  // lone odd value among neighbours that fit starts none. line is their lines_read index.
  struct held_warning {
    source_place place;
    std::string text;
    std::size_t line;
  };
  std::vector<held_warning> held;
  // The swop line read last is checked with the tokens the compiler makes of it next.
  bool swop_fields_pending = false;
  bool full_piece_before;  // the piece read last continues a long line, told of already  // its warning is out: nothing after it is told
  source_place default_port_place;   // a default port written longer than its letter,
  std::string default_port_written;  // told when the next line is read  // by message number, the line that gave it
  unsigned warning_count;  // for the summary that ends a check
  unsigned error_count;
  std::vector<line_read> lines_read;  // every value line and end mark, in order
  std::string line_texts;               // their texts, one after the other
  std::vector<std::string> read_files;  // their files, each name once
  std::vector<std::string> read_chains{std::string()};  // their include chains, the empty first
  std::vector<std::string> causes{std::string()};       // their causes, none first
  std::uint32_t file_last = 0;   // the read_files and read_chains index of the record before
  std::uint32_t chain_last = 0;
  unsigned files_opened = 0;  // the sources opened, or tried, so far
  // The file_moment (diagnostics_internal.h) at which place and the record before were filled.
  std::uint64_t place_moment = ~std::uint64_t{0};
  std::uint64_t record_moment = ~std::uint64_t{0};
  // The line after the last include's end, and the lines_read index of the line read next.
  source_place include_end;
  std::size_t include_end_index = static_cast<std::size_t>(-1);

  void on_section(source_run& run, section_id section) override;
  void on_record(source_run& run) override;
  void on_values_from_this_line(source_run& run) override;
  void on_values_checked(source_run& run) override;
  void on_sections_read(source_run& run) override;
  void on_piece(source_run& run) override;
  void on_line(source_run& run, line_kind kind) override;
  void on_file_name(source_run& run, const char* name) override;
  void on_include_ended(source_run& run) override;
  void on_file_cut(source_run& run) override;
  void on_open_failed(source_run& run, const char* name, int error) override;
  void on_reader_error(source_run& run, std::string note) override;
  void on_error(source_run& run, const char* file, unsigned line, const char* message) override;
  void on_refused_token(source_run& run, unsigned token) override;
  void on_list_full(source_run& run) override;
  void on_number(source_run& run, const char* text) override;
  void on_token_number(source_run& run, const char* token, number_width width) override;
  void on_word(source_run& run, const char* line) override;
  void on_line_text(source_run& run, const char* line) override;
  void on_flag(source_run& run) override;
  void on_device_flag(source_run& run) override;
  void on_fields_read(source_run& run, unsigned fields) override;
  void on_baud(source_run& run, const char* token, unsigned rate) override;
  void on_unclosed_quote(source_run& run) override;
  void on_swop_fields(source_run& run, const std::uint8_t* fields, unsigned count) override;
  void on_swop_without_field(source_run& run) override;
};

// A name as an editor started in the caller's folder finds it: under -C, after the folders.
std::string named(const diagnostics& d, const std::string& file);

// A name in the folder of name that differs from it only in case, as a copy from DOS leaves
// them ("users.dat" beside "USERS.DAT"); empty when there is none.
std::string other_case_name(const char* name);

// The same, chosen among names, the folder's entries as already listed.
std::string other_case_among(const std::vector<std::string>& names, const char* name);

// The run's diagnostics; null where a unit test runs the readers alone. They are the only listener there is.
inline diagnostics* diag_of(const source_run& run) {
  return static_cast<diagnostics*>(run.report.get());
}

// Called by the sections.
void begin_section(source_run& run, section_id section);
void begin_record(source_run& run);           // the next line begins a port
void values_from_this_line(source_run& run);  // what is tested next was read here
void values_checked(source_run& run);

// Called by the line reader and the readers: each reports what it read, took or cut.
void diag_piece(source_run& run);  // a piece as read, before any test
void diag_line(source_run& run, line_kind kind);
void diag_file_name(source_run& run, const char* name);
void diag_include_ended(source_run& run);  // the innermost include has no more lines
void diag_file_cut(source_run& run);  // a Ctrl-Z ended the innermost file before its end
void diag_number(source_run& run, const char* text);  // a number line, as its item is stored
void diag_token_number(source_run& run, const char* token, number_width width);
void diag_word(source_run& run, const char* line);       // before the cut
void diag_line_text(source_run& run, const char* line);  // before the cut
void diag_flag(source_run& run);
void diag_device_flag(source_run& run);  // a device type line, tokenized
// A tokenized line of which fields tokens are read: the tokens after them are not.
void diag_fields_read(source_run& run, unsigned fields);
// A port line's baud token, read by its first two digits as rate.
void diag_baud(source_run& run, const char* token, unsigned rate);
// A tokenized line with an odd count of quotes: the last runs to the line's end.
void diag_unclosed_quote(source_run& run);
// A swop line as the compiler tokenized it: its count fields (up to two) are the tokens
// fields gives, told before a third is refused.
void diag_swop_fields(source_run& run, const std::uint8_t* fields, unsigned count);
// A swop line of marks alone: its first mark is taken as the field.
void diag_swop_without_field(source_run& run);
// Every section has been read: a line that looks out of step is warned about.
void diag_sections_read(source_run& run);
void diag_reader_error(source_run& run, std::string note = {});
// name (as cut) would not open, error being the open's errno: the note says why.
void diag_open_failed(source_run& run, const char* name, int error);
// Ends the --explain map's last line.
void diag_finish(source_run& run);

// Prints FILE:LINE: error: and its notes; fatal_error calls it after the report.
void diag_error(source_run& run, const char* file, unsigned line, const char* message);

// FILE:LINE: warning: text.
void diag_warning(source_run& run, const source_place& place, const std::string& text);
// FILE:LINE: error: text, for a finding that is no refusal of the compiler's.
void diag_error_at(source_run& run, const source_place& place, const std::string& text);
// "zqksetup: error: FILE: text", for an error that no line of the source holds.
void diag_file_error(source_run& run, const std::string& file, const std::string& text);
// "zqksetup: note: FILE: text", for what a run does of its own that no line asks for.
void diag_file_note(source_run& run, const std::string& file, const std::string& text);
// "      = help: text" under the diagnostic told last: what to do, where it is mechanical.
void diag_help(source_run& run, const std::string& text);

// diagnostics_report.cpp - the diagnostics as the readers' listener: each call to its diag_.
#include "diagnostics/diagnostics.h"

#include <utility>

void diagnostics::on_section(source_run& run, section_id section) { begin_section(run, section); }
void diagnostics::on_record(source_run& run) { begin_record(run); }
void diagnostics::on_values_from_this_line(source_run& run) { values_from_this_line(run); }
void diagnostics::on_values_checked(source_run& run) { values_checked(run); }
void diagnostics::on_sections_read(source_run& run) { diag_sections_read(run); }
void diagnostics::on_piece(source_run& run) { diag_piece(run); }
void diagnostics::on_line(source_run& run, line_kind kind) { diag_line(run, kind); }
void diagnostics::on_file_name(source_run& run, const char* name) { diag_file_name(run, name); }
void diagnostics::on_include_ended(source_run& run) { diag_include_ended(run); }
void diagnostics::on_file_cut(source_run& run) { diag_file_cut(run); }
// The error is handed on as a value because the fstatat and folder reads on the way may change
// errno itself. diag_open_failed turns it into EISDIR when the name is a folder, unless it is
// ENAMETOOLONG. At a run.depth above 0 the reason becomes the reader error's note; at depth 0 it
// goes to file_error, and the note is a hint or empty.
void diagnostics::on_open_failed(source_run& run, const char* name, int error) {
  diag_open_failed(run, name, error);
}
// note is this call's own string, so it is moved on and must not be read afterwards.
void diagnostics::on_reader_error(source_run& run, std::string note) {
  diag_reader_error(run, std::move(note));
}
void diagnostics::on_error(source_run& run, const char* file, unsigned line, const char* message) {
  diag_error(run, file, line, message);
}
// Nothing is told here: the token is kept as state, and a later one overwrites it.
void diagnostics::on_refused_token(source_run&, unsigned token) {
  refused_token = static_cast<int>(token);
}
void diagnostics::on_list_full(source_run&) { list_full = true; }
void diagnostics::on_number(source_run& run, const char* text) { diag_number(run, text); }
void diagnostics::on_token_number(source_run& run, const char* token, number_width width) {
  diag_token_number(run, token, width);
}
void diagnostics::on_word(source_run& run, const char* line) { diag_word(run, line); }
void diagnostics::on_line_text(source_run& run, const char* line) { diag_line_text(run, line); }
void diagnostics::on_flag(source_run& run) { diag_flag(run); }
void diagnostics::on_device_flag(source_run& run) { diag_device_flag(run); }
void diagnostics::on_fields_read(source_run& run, unsigned fields) { diag_fields_read(run, fields); }
void diagnostics::on_baud(source_run& run, const char* token, unsigned rate) {
  diag_baud(run, token, rate);
}
void diagnostics::on_unclosed_quote(source_run& run) { diag_unclosed_quote(run); }
// fields holds indexes into run.token_list, not text, so the list must still hold the swop line's
// tokens. The call acts only while swop_fields_pending, set by check_silent_slips, is up, and
// clears it even when count is 0, so a repeat for the same line warns of nothing twice.
void diagnostics::on_swop_fields(source_run& run, const std::uint8_t* fields, unsigned count) {
  diag_swop_fields(run, fields, count);
}
void diagnostics::on_swop_without_field(source_run& run) { diag_swop_without_field(run); }

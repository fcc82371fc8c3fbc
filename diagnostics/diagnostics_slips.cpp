// diagnostics_slips.cpp - lines the compiler takes without a word, though not as written:
// a default port spelt out, a long swop field or action argument, a message number given
// twice, a comment after a text, a line of other marks where an end mark was meant.
#include <cstring>

#include "diagnostics/diagnostics_internal.h"
#include "layout/event_items.h"
#include "layout/port_items.h"
#include "layout/swop_items.h"
#include "layout/area_records.h"
#include "source/field_readers.h"
#include "source/source_run.h"
#include "source/tokenizer.h"

namespace {

source_place token_place(const source_run& run, const source_place& place, const token_list& list,
                         std::uint8_t n) {
  return marked(place, diag_of(run)->piece_skip, list.token_start[n], std::strlen(list.token[n]));
}

// Told once the next line is read: a default port that is not in the list is an error,
// whose notes say more than this would.
void check_default_port(source_run& run, const source_place& place, const token_list& list) {
  if (list.token_count == 0 || std::strlen(list.token[0]) <= 1) return;
  diagnostics& d = *diag_of(run);
  d.default_port_place = token_place(run, place, list, 0);
  d.default_port_written = list.token[0];
}

void check_event_argument(source_run& run, const source_place& place, const token_list& list) {
  if (list.token_count != event_fields) return;
  const auto action = static_cast<std::uint8_t>(decimal_value(list.token[3]));
  const char* argument = list.token[4];
  if (action >= text_argument_action || std::strlen(argument) <= 1) return;
  diag_warning(run, token_place(run, place, list, 4),
               "action " + std::to_string(action) + " takes one character: the argument " +
                   argument + " is read as " + std::string(1, argument[0]));
}

// Apart from the check, which every swop line passes through, as few lines are warned about.
[[gnu::cold]] void warn_swop_field_cut(source_run& run, const source_place& place,
                                       const token_list& list, std::uint8_t t) {
  const char* token = list.token[t];
  diag_warning(run, token_place(run, place, list, t),
               "a swop field holds " + std::to_string(swop_field_bytes) + " characters: " + token +
                   " is cut to " + std::string(token, swop_field_bytes));
}

void check_message_number(source_run& run, const source_place& place) {
  diagnostics& d = *diag_of(run);
  const char* line = run.line_buffer;
  const char* const space = std::strchr(line, ' ');
  const std::size_t length =
      space != nullptr ? static_cast<std::size_t>(space - line) : std::strlen(line);
  // The number is its first word's: blanks there that are not spaces do not reach past it.
  const char* p = line;
  while (p != line + length && *p >= 9 && *p <= 13) ++p;
  const std::int16_t number = p == line + length ? 0 : decimal_value(line);
  if (number < 0 || static_cast<std::size_t>(number) >= message_slots) return;  // refused
  if (d.message_places.size() < message_slots) d.message_places.resize(message_slots);
  diagnostics::message_given& earlier = d.message_places[static_cast<std::size_t>(number)];
  // d.file_last is this line's file, recorded before the slips are looked for.
  if (earlier.given) {
    const std::string where = earlier.file == d.file_last ? "line " + std::to_string(earlier.line)
                                                          : named(d, d.read_files[earlier.file]) +
                                                                ":" + std::to_string(earlier.line);
    diag_warning(run, marked(place, d.piece_skip, 0, length),
                 "message " + std::to_string(number) + " was given before, at " + where +
                     "; this later text replaces it");
  }
  // Only where the earlier text was given is told: its line is not kept.
  earlier.file = d.file_last;
  earlier.line = place.line;
  earlier.given = !place.file.empty();
  if (line[length] == ' ') {
    const char* text = line + length + 1;
    check_comment_in_text(run, text, piece_bytes(text));
  }
}

// The marks other than dashes that a line meant as an end mark may be made of, and the
// blanks before them: one look in a table a byte, 1 a blank to pass, 2 one of the marks.
struct lead_bytes {
  std::uint8_t of[256];
  constexpr lead_bytes() : of{} {
    of[static_cast<unsigned char>(' ')] = of[static_cast<unsigned char>('\t')] = 1;
    for (const char c : {'=', '_', '*', '~'}) of[static_cast<unsigned char>(c)] = 2;
  }
};
constexpr lead_bytes lead_byte;

// Whether line, blanks left out, begins with one of the marks: a test inline, as most lines
// begin otherwise.
bool begins_with_other_mark(const char* line) {
  while (lead_byte.of[static_cast<unsigned char>(*line)] == 1) ++line;
  return lead_byte.of[static_cast<unsigned char>(*line)] == 2;
}

// A line of one mark repeated, other than dashes, where an end mark was most likely meant;
// asked of a line that begins_with_other_mark, whose trimmed text begins with the mark.
void check_other_marks(source_run& run, const source_place& place, const item_position& at) {
  const std::string_view text = trimmed_view(run.line_buffer);
  if (text.size() < 3 || text.find_first_not_of(text[0]) != std::string::npos) return;
  diag_warning(run, marked(place, diag_of(run)->piece_skip, 0, text.size()),
               "a line of " + std::to_string(text.size()) + " '" + std::string(1, text[0]) +
                   "' is no end mark: it is read as " + item_name(at, false));
  diag_help(run, "an end mark is six dashes: ------");
}

// The checks that tokenize the line themselves; kept apart, so the lines that need none
// make no room for a token list.
[[gnu::noinline]] void check_tokens(source_run& run, const source_place& place,
                                    const item_position& at) {
  token_list list{};
  tokenize_line(list, run.comment_char, run.line_buffer);
  if (at.section == section_id::ports) {
    check_default_port(run, place, list);
  } else {
    check_event_argument(run, place, list);
  }
}

}  // namespace

void tell_default_port(source_run& run, bool refused) {
  diagnostics& d = *diag_of(run);
  if (d.default_port_written.empty()) return;
  const std::string written = d.default_port_written;
  d.default_port_written.clear();
  if (refused) return;
  diag_warning(run, d.default_port_place,
               "the default port is read by its first letter alone: " + written +
                   " is taken as port " + written.substr(0, 1));
  diag_help(run, std::string("the default port is its letter, ") +
                     static_cast<char>(first_port_letter) + " to " +
                     static_cast<char>(last_port_letter) + ", as its port line gives it");
}

void check_silent_slips(source_run& run, const source_place& place, const item_position& at) {
  if (begins_with_other_mark(run.line_buffer)) check_other_marks(run, place, at);
  if (at.section == section_id::messages) {
    check_message_number(run, place);
    return;
  }
  if (at.section != section_id::time_events && at.section != section_id::swop_table &&
      !(at.section == section_id::ports && at.after_list)) {
    return;
  }
  // A swop line is tokenized by the compiler right after: its fields are checked with
  // those tokens, told by diag_swop_fields.
  if (at.section == section_id::swop_table) {
    diag_of(run)->swop_fields_pending = true;
    return;
  }
  check_tokens(run, place, at);
}

// A text runs to its line's end: a comment after it, set off by a blank, becomes part of it.
void check_comment_in_text(source_run& run, const char* line, std::size_t length) {
  const unsigned char c = run.comment_char;
  const bool punctuation = c > ' ' && c < 127 && std::strchr("0123456789", c) == nullptr &&
                           !((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  if (!punctuation) return;
  // From one comment character to the next: most texts hold none.
  for (std::size_t k = 1; k < length; ++k) {
    const void* next = std::memchr(line + k, c, length - k);
    if (next == nullptr) return;
    k = static_cast<std::size_t>(static_cast<const char*>(next) - line);
    if (line[k - 1] != ' ' && line[k - 1] != '\t') continue;
    std::size_t offset = 0;
    if (!offset_in_line(run, line + k, offset)) return;
    const std::string comment = trimmed(std::string(line + k, length - k).c_str());
    diag_warning(run, marked(current_place(run), diag_of(run)->piece_skip, offset, comment.size()),
                 "a text runs to the end of its line, so \"" + comment +
                     "\" is part of it: a comment needs a line of its own");
    return;
  }
}

void diag_swop_fields(source_run& run, const std::uint8_t* fields, unsigned count) {
  if (!diag_of(run) || !diag_of(run)->swop_fields_pending) return;
  diag_of(run)->swop_fields_pending = false;
  const token_list& list = run.token_list;
  for (unsigned k = 0; k < count; ++k) {
    if (list.token_length[fields[k]] > swop_field_bytes) {
      warn_swop_field_cut(run, diag_of(run)->place, list, fields[k]);
    }
  }
}

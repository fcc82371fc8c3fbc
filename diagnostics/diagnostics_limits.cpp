// diagnostics_limits.cpp - after a refusal, what the value was against its row's limits,
// and the fix where it is mechanical. The limits are the rows' own range columns.
#include <cstring>

#include "diagnostics/diagnostics_internal.h"
#include "layout/area_records.h"
#include "layout/event_items.h"
#include "layout/general_items.h"
#include "layout/message_items.h"
#include "layout/port_items.h"
#include "source/field_readers.h"
#include "source/source_run.h"
#include "source/tokenizer.h"

namespace {

// "is out of range 2 to 90", "is under the least, 300": a value against its row's range, as
// the sysop reads it; a bound at the edge of what the field holds is no limit to name.
std::string range_words(int low, int high, int widest_low, int widest_high) {
  // The value itself is not passed in: the caller knows it was refused, so when one bound is no
  // limit the other must be the one it broke. The low side is tested first, so a row open at both
  // ends would still be told as over the most.
  if (low <= widest_low) return "is over the most, " + std::to_string(high);
  if (high >= widest_high) return "is under the least, " + std::to_string(low);
  return "is out of range " + std::to_string(low) + " to " + std::to_string(high);
}

// The number a field keeps of token, as the compiler tests it.
int stored(const char* token, number_width width) {
  const std::int16_t value = decimal_value(token);
  // A byte field keeps the low eight bits alone, so 300 is told as 44 and -1 as 255: the note
  // names the number that was tested, which may not be the one written.
  return width == number_width::u8 ? int{static_cast<std::uint8_t>(value)} : int{value};
}

std::string general_limits(const source_run& run, const item_position& at, const char* text) {
  // Items count from 1 and the rows from 0. Item 0 must go first, as at.item - 1 is unsigned and
  // would wrap far past the table.
  if (at.item == 0 || at.item > general_item_count) return {};
  const general_item& row = general_items[at.item - 1];
  // A row speaks only for its own refusal; an error with another text on the same item gets no
  // limits note.
  if (row.refusal == nullptr || std::strcmp(row.refusal, text) != 0) return {};
  const char* token = run.token_list.token[0];
  // A token row limits the length of the text, not a number, so its range columns are not used
  // here.
  if (row.reader == item_reader::token) {
    return std::string(row.name) + " " + token + " has " + std::to_string(std::strlen(token)) +
           " characters, " + std::to_string(at_bulletin_bytes) + " at most";
  }
  return std::string(row.name) + " " + std::to_string(stored(token, row.width)) + " " +
         range_words(row.low, row.high, i16_low, i16_high);
}

std::string port_limits(const source_run& run, unsigned token) {
  // One index serves both the row table and the line's tokens, so it must lie within both;
  // otherwise the result is empty and limits_notes says nothing.
  if (token >= port_line_field_count || token >= run.token_list.token_count) return {};
  const port_line_field& row = port_line_fields[token];
  const char* written = run.token_list.token[token];
  const std::string what = std::string(row.name) + " " + written;
  switch (static_cast<port_token>(token)) {
    case port_token::baud: {
      std::string rates;
      for (std::size_t k = 0; k < baud_row_count; ++k) {
        // The first rate takes no separator and the last takes " or ", which gives "A, B or C";
        // testing k == 0 first keeps a lone rate bare.
        rates += (k == 0 ? "" : k + 1 == baud_row_count ? " or " : ", ") +
                 std::to_string(baud_rows[k].rate);
      }
      return what + " is none of the rates, " + rates + ", read by their first two digits";
    }
    case port_token::parity:
      return what + " is none of N, E or O";
    case port_token::letter:
      return what + " is out of range " + static_cast<char>(row.low) + " to " +
             static_cast<char>(row.high);
    default:
      // The upper edge follows the field's width: a byte row of 2 to 255 gives "is under the
      // least, 2", as no byte can be over 255.
      return std::string(row.name) + " " + std::to_string(stored(written, row.width)) + " " +
             range_words(row.low, row.high, i16_low, row.width == number_width::u8 ? 255 : i16_high);
  }
}

std::string event_limits(const source_run& run, unsigned token) {
  if (token >= event_range_fields || token >= run.token_list.token_count) return {};
  const event_field& row = event_byte_fields[token];
  // Edges of -1 and 256 lie outside what a byte holds, so a row of 0 to 23 names both its bounds,
  // "is out of range 0 to 23", though 0 is the least a byte can be.
  return std::string(row.name) + " " +
         std::to_string(stored(run.token_list.token[token], number_width::u8)) + " " +
         range_words(row.low, row.high, -1, 256);
}

// A time given as 8:30, one token where the hour and the minute are two.
bool time_with_colon(const source_run& run) {
  const token_list& list = run.token_list;
  // Only a token that is a colon alone counts, and only with a token on either side, so the first
  // and the last are passed over.
  for (std::uint8_t n = 1; n + 1 < list.token_count; ++n) {
    if (std::strcmp(list.token[n], ":") == 0) return true;
  }
  return false;
}

// The letters of the ports read so far, "A, B and C", from their port lines.
std::string port_letters(const diagnostics& d) {
  std::vector<std::string> letters;
  for (const line_read& line : d.lines_read) {
    if (line.position.section != section_id::ports || line.read_as != line_shape::port_line) continue;
    // The look back keeps a line's text but not its tokens, so each port line is split again, into
    // a list of its own that leaves run.token_list as the refused line set it.
    token_list list{};
    tokenize_line(list, 0, text_of(d, line).data());  // NUL-ended
    const auto at = static_cast<std::size_t>(port_token::letter);
    if (list.token_count > at) letters.emplace_back(1, list.token[at][0]);
  }
  std::string words;
  for (std::size_t k = 0; k < letters.size(); ++k) {
    words += (k == 0 ? "" : k + 1 == letters.size() ? " and " : ", ") + letters[k];
  }
  return words;
}

}  // namespace

// Called by diag_error once the error itself is said. The section picks the helper, and an empty
// result means there is nothing to add.
void limits_notes(source_run& run, const source_place& at, const std::string& text) {
  const diagnostics& d = *diag_of(run);
  // A port line is tested only after its description is read; values_earlier then turns both the
  // position and the place back to the port line.
  const item_position& position = d.values_earlier ? d.values_position : d.position;
  const source_place& place = d.values_earlier ? d.values_place : at;
  std::string words;
  switch (position.section) {
    case section_id::general_settings:
      words = general_limits(run, position, text.c_str());
      break;
    case section_id::ports:
      if (text == default_port_missing) {
        const std::string letters = port_letters(d);
        if (!letters.empty()) words = "the ports' letters are " + letters;
      } else if (d.refused_token >= 0 && !position.after_list) {
        // diag_line sets refused_token to -1 for each line, and the test above keeps that from
        // becoming a huge index.
        words = port_limits(run, static_cast<unsigned>(d.refused_token));
      }
      break;
    case section_id::messages:
      // At the end of input the buffer holds no message line whose number could be told.
      if (text == message_refusal && !d.at_end) {
        words = "message numbers are " + std::to_string(first_message_number) + " to " +
                std::to_string(message_slots - 1) + "; this line gives " +
                std::to_string(decimal_value(run.line_buffer));
      }
      break;
    case section_id::time_events:
      if (text == time_fields_bad && !d.at_end) {
        const unsigned count = run.token_list.token_count;
        // Said here rather than through words, so that the help about the colon comes after it.
        say(run, place, "note",
            std::string("a time event is one line of ") + std::to_string(event_fields) +
                " fields, " + time_event_words + "; this one has " + std::to_string(count));
        if (time_with_colon(run)) diag_help(run, "write the hour and the minute as two numbers: 8 30");
        return;
      }
      if (d.refused_token >= 0) words = event_limits(run, static_cast<unsigned>(d.refused_token));
      break;
    default:
      break;
  }
  if (!words.empty()) {
    // A copy, since the place is const here; column 0 is what an unmarked place has, so the note
    // is about the whole line.
    source_place line = place;
    line.column = 0;
    say(run, line, "note", words);
  }
}

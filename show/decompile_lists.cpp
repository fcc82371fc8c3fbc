// decompile_lists.cpp - the time events and the swop table of a recovered source.
#include <algorithm>
#include <cstring>
#include <string>

#include "layout/event_items.h"
#include "layout/swop_items.h"
#include "show/decompile_sections.h"
#include "source/item_words.h"

void write_events(source_state& st) {
  const config_header& h = st.run->header;
  comment(st, "Time events: day, hour, minute, action, argument.");
  for (unsigned e = 0; e < max_time_events; ++e) {
    const time_event_record& event = h.time_events[e];
    const std::string name = numbered(time_event_name, e + 1);
    const char* what = name.c_str();
    if (e >= h.time_event_count) {
      if (event.event_day != 0 || event.event_hour != 0 || event.event_minute != 0 ||
          event.event_action != 0 || event.event_argument != 0) {
        problem(st, "%s, stored past the event count", what);
      }
      continue;
    }
    bool in_range = true;
    for (const event_field& field : event_byte_fields) {
      const int value = event.*field.at;
      in_range = in_range && (field.refusal == nullptr || (value >= field.low && value <= field.high));
    }
    if (!in_range) {
      problem(st, "%s: day %u, hour %u, minute %u", what, event.event_day, event.event_hour,
              event.event_minute);
    }
    std::string argument;
    if (event.event_action >= text_argument_action) {
      expect_at(st, event.event_argument, what);
      argument = area_text(*st.run, event.event_argument);
      append_text(st, argument);
    } else {
      // A single character, widened with its sign.
      const unsigned c = event.event_argument & 0xFF;
      if (event.event_argument >> 8 != (c >= 128 ? 0xFFu : 0u)) {
        problem(st, "%s: argument %04X is no widened character", what, event.event_argument);
      }
      argument = std::string(1, static_cast<char>(c));
    }
    const std::string tokens[] = {decimal(event.event_day), decimal(event.event_hour),
                                  decimal(event.event_minute), decimal(event.event_action),
                                  argument};
    emit_tokens(st, tokens, event_fields, what, line_shape::time_event);
  }
  emit_end_mark(st);
}

// The flag byte that a swop line of these tokens gets.
static unsigned swop_flags(const std::string* tokens, unsigned count) {
  unsigned flags = swop_flags_start;
  std::size_t fields = 0;
  for (unsigned i = 0; i < count; ++i) {
    const char first = tokens[i][0];
    if (is_swop_mark(first)) {
      flags = with_swop_mark(flags, first);
    } else {
      ++fields;
    }
  }
  return settle_swop_flags(flags, fields);
}

static std::string swop_field(const unsigned char* field, source_state& st, const char* what) {
  std::size_t length = 0;
  while (length < swop_field_bytes && field[length] != 0) ++length;
  for (std::size_t i = length; i < swop_field_bytes; ++i) {
    if (field[i] != 0) {
      problem(st, "%s: a byte after the end of a field", what);
      break;
    }
  }
  return std::string(reinterpret_cast<const char*>(field), length);
}

// The tokens of the line that gives the entry at area offset at; returns how many.
static unsigned swop_tokens(source_state& st, std::size_t at, const char* what,
                            std::string (&tokens)[max_tokens]) {
  const unsigned char* area = st.run->area;
  const unsigned flags = area[at];
  const bool second = (flags & swop_two_fields) != 0;
  unsigned count = 0;
  tokens[count++] = swop_field(area + at + 1, st, what);
  if (second) tokens[count++] = swop_field(area + at + 1 + swop_field_bytes, st, what);
  // A field that begins like a mark can only be the first mark of a line without fields;
  // the entry check refuses it anywhere else.
  const char given = !second && !tokens[0].empty() && is_swop_mark(tokens[0][0]) ? tokens[0][0] : 0;
  const auto mark = [&](bool wanted, char c) {
    if (wanted && c != given) tokens[count++] = std::string(1, c);
  };
  // @ is written only beside a direction: without one the compiler sets its bit anyway.
  mark((flags & swop_flag_out) != 0, '>');
  mark((flags & swop_flag_in) != 0, '<');
  mark((flags & swop_flag_at) != 0 && swop_direction_given(flags), '@');
  mark((flags & swop_flag_minus) != 0, '-');
  mark((flags & swop_flag_no_ampersand) == 0, '&');
  mark((flags & swop_flag_no_dollar) == 0, '$');
  // A field that ends in a line feed was left open to the end of its line: it goes last.
  const std::size_t last_field = second ? 1 : 0;
  if (given == 0 && !tokens[last_field].empty() && tokens[last_field].back() == '\n')
    std::rotate(tokens + last_field, tokens + last_field + 1, tokens + count);
  return count;
}

// The entry the compiler makes of a line of these tokens: flags, then the fields as it finds
// them. out holds swop_entry_max_bytes.
static void swop_entry_of(const std::string* tokens, unsigned count, unsigned char* out) {
  static const std::string none;
  out[0] = static_cast<unsigned char>(swop_flags(tokens, count));
  const std::string* fields[2] = {&none, &none};
  unsigned found = 0;
  for (unsigned i = 0; i < count && found < 2; ++i) {
    if (!is_swop_mark(tokens[i][0])) fields[found++] = &tokens[i];
  }
  if (found == 0 && count > 0) fields[0] = &tokens[0];
  std::memcpy(out + 1, fields[0]->data(), std::min(swop_field_bytes, fields[0]->size()));
  std::memcpy(out + 1 + swop_field_bytes, fields[1]->data(),
              std::min(swop_field_bytes, fields[1]->size()));
}

void write_swop_table(source_state& st) {
  const show_run& run = *st.run;
  comment(st, "Swop table: one or two fields and the marks @ > < - & $.");
  expect_at(st, run.header.swop_table_offset, "swop table");
  std::size_t at = run.header.swop_table_offset;
  for (unsigned n = 1; run.area[at] != 0; ++n) {
    const std::string name = numbered(swop_entry_name, n);
    const char* what = name.c_str();
    const unsigned flags = run.area[at];
    std::string tokens[max_tokens];
    const unsigned count = swop_tokens(st, at, what, tokens);
    const bool written = emit_tokens(st, tokens, count, what, line_shape::swop_entry);
    unsigned char entry[swop_entry_max_bytes] = {};
    swop_entry_of(tokens, count, entry);
    const std::size_t length = swop_entry_bytes(flags);
    if (written && (entry[0] != flags || std::memcmp(entry, run.area + at, length) != 0)) {
      problem(st, "%s: flags %02X with these fields", what, flags);
    }
    append_expected(st, run.area + at, length);
    at += length;
  }
  const unsigned char end = 0;
  append_expected(st, &end, 1);
  emit_end_mark(st);
}

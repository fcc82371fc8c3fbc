// time_events.cpp - compiles the timed events into the header's event table.
#include "sections/time_events.h"

#include <cstdint>

#include "sections/compile_run.h"
#include "source/source_run.h"
#include "source/field_readers.h"
#include "source/line_reader.h"
#include "source/tokenizer.h"

// An 8-bit field keeps the low 8 bits of its number; the range test sees only those.
static std::uint8_t low_byte_of(compile_run& run, const char* token) {
  const std::int16_t value = token_number(run, token, number_width::u8);
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF);
}

static void read_byte_field(compile_run& run, time_event_record& event, std::size_t k) {
  const event_field& field = event_byte_fields[k];
  event.*field.at = low_byte_of(run, run.token_list.token[k]);
  const int value = event.*field.at;
  if (field.refusal != nullptr && (value < field.low || value > field.high)) {
    refuse_value(run, static_cast<unsigned>(k), field.refusal);
  }
}

// One event line, tokenized; count events are already stored.
static time_event_record read_event(compile_run& run, std::uint8_t count) {
  const auto& tokens = run.token_list.token;
  // The caret goes under the first token past the five, if there is one.
  if (run.token_list.token_count != event_fields) refuse_token(run, event_fields, time_fields_bad);
  time_event_record event{};
  for (std::size_t k = 0; k < event_range_fields; ++k) read_byte_field(run, event, k);
  // Tested before the argument is stored, so a refused line leaves nothing in the area.
  if (count == max_time_events) refuse_list_full(run, too_many_time_events);
  for (std::size_t k = event_range_fields; k < std::size(event_byte_fields); ++k) {
    read_byte_field(run, event, k);
  }
  if (event.event_action < text_argument_action) {
    // Widened with its sign: a byte from 128 up gives a high byte of 255.
    const signed char first = static_cast<signed char>(tokens[4][0]);
    event.event_argument = static_cast<std::uint16_t>(static_cast<std::int16_t>(first));
  } else {
    event.event_argument = store_token(run, 4);
  }
  return event;
}

void parse_time_events(compile_run& run) {
  std::uint8_t count = 0;
  report_section(run, section_id::time_events);
  // At the end of the input the empty line has no token, so "Time Fields bad" ends the loop.
  while (next_section_line(run) != line_found::end_mark) {
    tokenize_line(run.token_list, run.comment_char, run.line_buffer);
    report_unclosed_quote(run);
    run.header.time_events[count] = read_event(run, count);
    ++count;
  }
  run.header.time_event_count = count;
}

// time_events.cpp - compiles the timed events into the header's event table.
#include "sections/time_events.h"

#include <cstdint>

#include "compile/compile_run.h"
#include "source/diagnostics.h"
#include "source/field_readers.h"
#include "source/line_reader.h"
#include "source/tokenizer.h"

// An 8-bit field keeps the low 8 bits of its number; the range test sees only those.
static std::uint8_t low_byte_of(compile_run& run, const char* token) {
  const std::int16_t value = token_number(run, token, number_width::u8);
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF);
}

void parse_time_events(compile_run& run) {
  std::uint8_t count = 0;
  const auto& tokens = run.token_list.token;
  begin_section(run, section_id::time_events);
  next_line(run);
  // At the end of the input the empty line has no token, so "Time Fields bad" ends the loop.
  while (!run.section_end) {
    tokenize_line(run.token_list, run.comment_char, run.line_buffer);
    if (run.token_list.token_count != event_fields) fatal_error(run, "Time Fields bad");

    time_event_record event{};
    event.event_day = low_byte_of(run, tokens[0]);
    if (event.event_day > max_event_day) fatal_error(run, "day code wrong range");
    event.event_hour = low_byte_of(run, tokens[1]);
    if (event.event_hour > max_event_hour) fatal_error(run, "Hour wrong range");
    event.event_minute = low_byte_of(run, tokens[2]);
    if (event.event_minute > max_event_minute) fatal_error(run, "Minute wrong range");
    // Tested before the argument is stored, so a refused line leaves nothing in the area.
    if (count == max_time_events) fatal_error(run, "Too many times events");

    event.event_action = low_byte_of(run, tokens[3]);
    if (event.event_action < text_argument_action) {
      // Widened with its sign: a byte from 128 up gives a high byte of 255.
      const signed char first = static_cast<signed char>(tokens[4][0]);
      event.event_argument = static_cast<std::uint16_t>(static_cast<std::int16_t>(first));
    } else {
      event.event_argument = store_token(run, 4);
    }
    run.header.time_events[count++] = event;
    next_line(run);
  }
  run.header.time_event_count = count;
}

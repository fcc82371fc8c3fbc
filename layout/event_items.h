// event_items.h - the time events: one line per event, one row per field of the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/config_header.h"

// An action from text_argument_action up takes a text; below it, one character.
inline constexpr std::uint8_t text_argument_action = 64;

// The byte fields of an event line in token order; the argument, the fifth, is the special
// case beside them. Each is read as a byte and tested on its stored value.
struct event_field {
  const char* name;
  int low;              // a value outside low to high is refused, when refusal is set
  int high;
  const char* refusal;  // nullptr for a value never refused
  std::uint8_t time_event_record::*at;
};
inline constexpr event_field event_byte_fields[] = {
    {"day", 0, 9, "day code wrong range", &time_event_record::event_day},
    {"hour", 0, 24, "Hour wrong range", &time_event_record::event_hour},
    {"minute", 0, 59, "Minute wrong range", &time_event_record::event_minute},
    {"action", 0, 255, nullptr, &time_event_record::event_action},
};
inline constexpr std::size_t event_range_fields = 3;  // the action is never refused
inline constexpr std::uint8_t event_fields = 5;        // with the argument

inline constexpr char time_event_name[] = "time event";  // "time event 3"
inline constexpr char time_event_words[] = "day, hour, minute, action and argument";
inline constexpr char time_fields_bad[] = "Time Fields bad";
inline constexpr char too_many_time_events[] = "Too many times events";

// time_events.h - the timed events section.
#pragma once

#include <cstdint>

struct compile_run;

// What an event line may give; an action from text_argument_action up takes a text.
inline constexpr std::uint8_t max_event_day = 9;
inline constexpr std::uint8_t max_event_hour = 24;
inline constexpr std::uint8_t max_event_minute = 59;
inline constexpr std::uint8_t text_argument_action = 64;
inline constexpr std::uint8_t event_fields = 5;

void parse_time_events(compile_run& run);

// general_settings.h - words, texts, the file table, limits and master flags.
#pragma once

#include <cstdint>

struct setup_run;

void parse_general_settings(setup_run& run);

// A file's 32-bit identifier, from the clock, a counter and random15.
std::uint32_t make_file_id(setup_run& run);

// Next value 0 to 32767 of the run's linear congruential generator.
int random15(setup_run& run);

// general_settings.h - words, texts, the file table, limits and master flags.
#pragma once

#include <cstdint>

#include "layout/general_items.h"

struct compile_run;

void parse_general_settings(compile_run& run);

// A file's 32-bit identifier, from the clock, a counter and random15.
std::uint32_t make_file_id(compile_run& run);

// Next value 0 to 32767 of the run's linear congruential generator.
int random15(compile_run& run);

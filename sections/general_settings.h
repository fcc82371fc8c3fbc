// general_settings.h - words, texts, the file table, limits and master flags.
#pragma once

#include <cstdint>

struct compile_run;

// The ranges the general settings are held to; days are tested on their stored low byte.
inline constexpr int min_ident_file_kilobytes = 100;
inline constexpr unsigned min_kill_days = 2;
inline constexpr unsigned max_kill_days = 90;
inline constexpr unsigned max_private_keep_days = 20;
inline constexpr int min_table_entries = 300;  // prime1, prime2 and the mail mat
inline constexpr int max_master_flags = 32;

void parse_general_settings(compile_run& run);

// A file's 32-bit identifier, from the clock, a counter and random15.
std::uint32_t make_file_id(compile_run& run);

// Next value 0 to 32767 of the run's linear congruential generator.
int random15(compile_run& run);

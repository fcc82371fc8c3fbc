// user_record.h - the 128-byte records of the board's user file.
#pragma once

#include <cstdint>

#include "datafiles/data_files.h"
#include "layout/file_table.h"

struct compile_run;

namespace user_record_offset {
inline constexpr std::size_t user_call = 4;
inline constexpr std::size_t user_name = 10;
inline constexpr std::size_t created_time = 32;
inline constexpr std::size_t user_level = 75;
}  // namespace user_record_offset

inline constexpr std::size_t user_call_bytes = 6;

// Fills run.user_record for one user: call (at most 6 bytes kept), "?_name", the clock, level.
void make_user_record(compile_run& run, const char* call, std::uint8_t level);

// Fills the 128 bytes of out with the user file's header record (record 0).
void make_user_file_header(unsigned char* out);

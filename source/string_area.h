// string_area.h - the 50000-byte block behind the header that holds texts and records.
#pragma once

#include <cstddef>
#include <cstdint>

struct source_run;

inline constexpr std::size_t string_area_bytes = 50000;

// Appends text and its NUL at area_used and returns its area offset.
// Never returns when the area would overflow: throws fatal_stop.
std::uint16_t area_append(source_run& run, const char* text);

// Reserves bytes zero bytes at area_used (a record or a table) and returns their offset.
// Never returns when the area would overflow: throws fatal_stop.
std::uint16_t area_reserve(source_run& run, std::size_t bytes);

// Refuses, with the exact shortfall, when the last bytes that will be stored do not fit.
void area_need_last(source_run& run, std::size_t bytes);

// Pointer to the byte at an area offset.
unsigned char* area_at(source_run& run, std::uint16_t offset);

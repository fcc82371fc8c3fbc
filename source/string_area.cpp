// string_area.cpp - every text, record and table is appended at area_used.
#include "source/string_area.h"

#include <cstring>

#include "source/source_run.h"

// area_used never passes string_area_bytes, so its 16 bits cannot wrap.
static std::uint16_t take(source_run& run, std::size_t bytes) {
  if (bytes > string_area_bytes - run.area_used) {
    fatal_error(run, "Configuration too big for the 50000 byte string area");
  }
  const std::uint16_t offset = run.area_used;
  run.area_used = static_cast<std::uint16_t>(run.area_used + bytes);
  return offset;
}

std::uint16_t area_append(source_run& run, const char* text) {
  const std::size_t length = std::strlen(text) + 1;
  const std::uint16_t offset = take(run, length);
  std::memcpy(run.string_area + offset, text, length);
  return offset;
}

std::uint16_t area_reserve(source_run& run, std::size_t bytes) { return take(run, bytes); }

unsigned char* area_at(source_run& run, std::uint16_t offset) { return run.string_area + offset; }

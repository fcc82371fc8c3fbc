// string_area.cpp - every text, record and table is appended at area_used.
#include "source/string_area.h"

#include <cstdio>
#include <cstring>

#include "source/source_run.h"

// Apart from need_room, whose every call passes: its message's frame is made only here.
[[noreturn, gnu::cold, gnu::noinline]] static void refuse_room(source_run& run, std::size_t bytes,
                                                               std::size_t left,
                                                               bool everything_known) {
  char message[96];
  std::snprintf(message, sizeof message,
                "Configuration too big for the 50000 byte string area by %s%zu bytes",
                everything_known ? "" : "at least ", bytes - left);
  report_reader_error(run);
  fatal_error(run, message);
}

// Refuses bytes more when they do not fit, saying by how much. Only the last step knows
// everything that is still to come; before it the shortfall is a lower bound.
static void need_room(source_run& run, std::size_t bytes, bool everything_known) {
  const std::size_t left = string_area_bytes - run.area_used;
  if (bytes > left) refuse_room(run, bytes, left, everything_known);
}

// area_used never passes string_area_bytes, so its 16 bits cannot wrap.
static std::uint16_t take(source_run& run, std::size_t bytes) {
  need_room(run, bytes, false);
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

void area_need_last(source_run& run, std::size_t bytes) { need_room(run, bytes, true); }

unsigned char* area_at(source_run& run, std::uint16_t offset) { return run.string_area + offset; }

// swop_table.h - the swop table: flag byte and one or two six-byte fields per line.
#pragma once

#include <cstddef>

struct setup_run;

inline constexpr unsigned swop_flags_start = 0x60;

// Whether a token beginning with first is a mark rather than a field.
constexpr bool is_swop_mark(char first) {
  switch (first) {
    case '@':
    case '>':
    case '<':
    case '-':
    case '&':
    case '$':
      return true;
    default:
      return false;
  }
}

// The flag byte once one more mark of the line has been seen.
constexpr unsigned with_swop_mark(unsigned flags, char mark) {
  switch (mark) {
    case '@':
      return flags | 0x01;
    case '>':
      return flags | 0x02;
    case '<':
      return flags | 0x04;
    case '-':
      return flags | 0x08;  // any token that starts with a minus is this mark
    case '&':
      return flags & ~0x20u;
    case '$':
      return flags & ~0x40u;
    default:
      return flags;
  }
}

// The bits settled after the last token. Bit 0 also stands for "no direction given",
// so no entry starts with the table's closing zero byte.
constexpr unsigned settle_swop_flags(unsigned flags, std::size_t field_count) {
  if ((flags & 0x06) == 0) flags |= 0x01;
  if (field_count >= 2) flags |= 0x10;
  return flags;
}

// Compiles the swop lines up to the end mark and closes the table with a zero byte.
void parse_swop_table(setup_run& run);

// swop_items.h - the swop table: one line per entry, one or two fields and its marks.
#pragma once

#include <cstddef>

#include "layout/area_records.h"

inline constexpr char swop_entry_name[] = "swop entry";  // "swop entry 2"
inline constexpr char swop_entry_words[] = "one or two fields and marks";
inline constexpr char swop_bad_fields[] = "bad fields on swop";
inline constexpr char swop_no_end_mark[] = "Swop table has no end mark";

// The marks of a swop line and the flag bit each sets, or clears for & and $.
struct swop_mark {
  char mark;
  unsigned bit;
  bool clears;
};
inline constexpr swop_mark swop_marks[] = {
    {'@', swop_flag_at, false},          {'>', swop_flag_out, false},
    {'<', swop_flag_in, false},          {'-', swop_flag_minus, false},  // any token starting '-'
    {'&', swop_flag_no_ampersand, true}, {'$', swop_flag_no_dollar, true},
};

// Each byte's mark, as its place in swop_marks plus one, 0 for a byte that is none: every
// token of a swop line is told by one look.
struct swop_mark_bytes {
  unsigned char of[256];
};
inline constexpr swop_mark_bytes swop_mark_of = [] {
  swop_mark_bytes bytes{};
  for (std::size_t k = 0; k < sizeof swop_marks / sizeof swop_marks[0]; ++k) {
    bytes.of[static_cast<unsigned char>(swop_marks[k].mark)] = static_cast<unsigned char>(k + 1);
  }
  return bytes;
}();

// Whether a token beginning with first is a mark rather than a field.
constexpr bool is_swop_mark(char first) {
  return swop_mark_of.of[static_cast<unsigned char>(first)] != 0;
}

// The flag byte once one more mark of the line has been seen.
constexpr unsigned with_swop_mark(unsigned flags, char mark) {
  const unsigned k = swop_mark_of.of[static_cast<unsigned char>(mark)];
  if (k == 0) return flags;
  const swop_mark& m = swop_marks[k - 1];
  return m.clears ? flags & ~m.bit : flags | m.bit;
}

// Whether the entry's line gave a direction, > or <.
constexpr bool swop_direction_given(unsigned flags) {
  return (flags & (swop_flag_out | swop_flag_in)) != 0;
}

// The bits settled after the last token. The @ bit also stands for "no direction given",
// so no entry starts with the table's closing zero byte.
constexpr unsigned settle_swop_flags(unsigned flags, std::size_t field_count) {
  if (!swop_direction_given(flags)) flags |= swop_flag_at;
  if (field_count >= 2) flags |= swop_two_fields;
  return flags;
}

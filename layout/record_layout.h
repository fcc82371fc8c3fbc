// record_layout.h - what every record list of the binary file is checked against, and the
// visitors that write and read one number of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "layout/bytes.h"

// What a record list (ZQK_FIELD(type, name, offset), ZQK_ARRAY(type, name, count, offset))
// gives: the struct's members, and the offsets by name.
#define ZQK_MEMBER(type, name, at) type name;
#define ZQK_MEMBERS(type, name, count, at) type name[count];
#define ZQK_OFFSET(type, name, at) inline constexpr std::size_t name = at;
#define ZQK_OFFSETS(type, name, count, at) inline constexpr std::size_t name = at;

// Each list's fields rise and never overlap, and the last ends inside the record; whole
// says the record has no byte to spare.
struct field_span {
  std::size_t at;
  std::size_t bytes;
};
template <std::size_t n>
constexpr bool laid_out(const field_span (&spans)[n], std::size_t record_bytes, bool whole) {
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (spans[i].at + spans[i].bytes > spans[i + 1].at) return false;
    if (whole && spans[i].at + spans[i].bytes != spans[i + 1].at) return false;
  }
  const std::size_t end = spans[n - 1].at + spans[n - 1].bytes;
  return whole ? end == record_bytes : end <= record_bytes;
}

// One number of a record at out + at, low byte first; an i16 goes as its bit pattern.
template <class Field>
inline void put_field(unsigned char* out, std::size_t at, Field value) {
  if constexpr (sizeof(Field) == 1) {
    put_u8(out + at, static_cast<std::uint8_t>(value));
  } else if constexpr (sizeof(Field) == 2) {
    put_u16(out + at, static_cast<std::uint16_t>(value));
  } else {
    put_u32(out + at, value);
  }
}
template <class Field>
inline void get_field(const unsigned char* in, std::size_t at, Field& value) {
  if constexpr (sizeof(Field) == 1) {
    value = static_cast<Field>(get_u8(in + at));
  } else if constexpr (sizeof(Field) == 2) {
    value = static_cast<Field>(get_u16(in + at));
  } else {
    value = get_u32(in + at);
  }
}

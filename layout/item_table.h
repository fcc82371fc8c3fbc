// item_table.h - what a row of a section's item table says about one source line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/config_header.h"

// The sections of the source in order, which is also the order the string area is filled
// in: none before them (the area's first byte, a line outside every section), the working
// tables after them.
enum class section_id : std::uint8_t {
  none,
  ports,
  general_settings,
  time_events,
  swop_table,
  device_types,
  messages,
  tables,  // the working tables
};
inline constexpr std::size_t section_count = 8;

// How a number line's value is stored, for its range test and the wrap and cut warnings.
enum class number_width : std::uint8_t { any, i16, u8 };

// How the compiler reads the line of an item.
enum class item_reader : std::uint8_t {
  word,       // read_word: the first word, as written
  line_text,  // read_line_text: the line up to its first control byte
  number,     // read_number: the first token's value
  token,      // one tokenized line; its first token is the value
};

// Does what a row's reader kind asks: one of the four, each called with no arguments. The
// compiler and the decompiler both go through it, so a kind added here reaches both.
template <class Word, class LineText, class Number, class Token>
inline void by_reader(item_reader kind, Word&& word, LineText&& line_text, Number&& number,
                      Token&& token) {
  switch (kind) {
    case item_reader::word:
      word();
      break;
    case item_reader::line_text:
      line_text();
      break;
    case item_reader::number:
      number();
      break;
    case item_reader::token:
      token();
      break;
  }
}

// The header field an item lands in; exactly one pointer is set.
struct header_ref {
  std::uint8_t* u8;
  std::int16_t* i16;
  std::uint16_t* u16;  // an area offset
  std::uint8_t* bytes;  // a fixed field of at_bulletin_bytes
};
constexpr header_ref ref_of(std::uint8_t& field) { return {&field, nullptr, nullptr, nullptr}; }
constexpr header_ref ref_of(std::int16_t& field) { return {nullptr, &field, nullptr, nullptr}; }
constexpr header_ref ref_of(std::uint16_t& field) { return {nullptr, nullptr, &field, nullptr}; }
constexpr header_ref ref_of(std::uint8_t (&field)[at_bulletin_bytes]) {
  return {nullptr, nullptr, nullptr, field};
}

// The same field in a header that is only read.
struct header_view {
  const std::uint8_t* u8;
  const std::int16_t* i16;
  const std::uint16_t* u16;
  const std::uint8_t* bytes;
};
constexpr header_view view_of(const std::uint8_t& field) { return {&field, nullptr, nullptr, nullptr}; }
constexpr header_view view_of(const std::int16_t& field) { return {nullptr, &field, nullptr, nullptr}; }
constexpr header_view view_of(const std::uint16_t& field) { return {nullptr, nullptr, &field, nullptr}; }
constexpr header_view view_of(const std::uint8_t (&field)[at_bulletin_bytes]) {
  return {nullptr, nullptr, nullptr, field};
}

// The accessors a row names its field by: to fill it, and to read it.
using header_field = header_ref (*)(config_header&);
using header_reader = header_view (*)(const config_header&);

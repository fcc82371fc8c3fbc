// area_records.h - the records the string area holds and the working tables that close it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/config_header.h"
#include "layout/record_layout.h"

// The records of the area, written once each, as the header's records are (see
// config_header.h): one list in offset order of ZQK_FIELD(type, name, offset) and
// ZQK_ARRAY(type, name, count, offset), from which the struct or the offsets and the walk
// come. A field added to a record goes on its list, with the record's size.

// port_record, one per port, at port_record_offsets[i]. The type word and byte follow from
// the port type; the fields from the seventh value on are the port line's plain bytes.
inline constexpr std::size_t port_record_bytes = 11;
#define ZQK_PORT_RECORD_FIELDS(ZQK_FIELD, ZQK_ARRAY) \
  ZQK_FIELD(std::uint16_t, type_word, 0)             \
  ZQK_FIELD(std::uint8_t, reference_letter, 2)       \
  ZQK_FIELD(std::uint8_t, comms_port, 3)             \
  ZQK_FIELD(std::uint16_t, line_setting, 4)          \
  ZQK_FIELD(std::uint8_t, port_type, 6)              \
  ZQK_FIELD(std::uint8_t, type_byte, 7)              \
  ZQK_FIELD(std::uint8_t, seventh_value, 8)          \
  ZQK_FIELD(std::uint16_t, modem_block_offset, 9)

// modem_block, behind the description of a Hayes port; its first word stays 0, and texts
// are the area offsets of its texts. Its rows (port_items.h) write and read it at these
// offsets.
inline constexpr std::size_t modem_block_bytes = 15;
inline constexpr std::size_t modem_texts = 6;
#define ZQK_MODEM_BLOCK_FIELDS(ZQK_FIELD, ZQK_ARRAY) \
  ZQK_FIELD(std::uint16_t, first_word, 0)            \
  ZQK_ARRAY(std::uint16_t, texts, modem_texts, 2)    \
  ZQK_FIELD(std::uint8_t, modem_number, 14)

struct port_record {
  ZQK_PORT_RECORD_FIELDS(ZQK_MEMBER, ZQK_MEMBERS)
};

namespace port_field {
ZQK_PORT_RECORD_FIELDS(ZQK_OFFSET, ZQK_OFFSETS)
}  // namespace port_field
namespace modem_field {
ZQK_MODEM_BLOCK_FIELDS(ZQK_OFFSET, ZQK_OFFSETS)
}  // namespace modem_field

#define ZQK_SPAN(type, name, at) field_span{at, sizeof(type)},
#define ZQK_SPANS(type, name, count, at) field_span{at, (count) * sizeof(type)},
inline constexpr field_span port_record_spans[] = {ZQK_PORT_RECORD_FIELDS(ZQK_SPAN, ZQK_SPANS)};
inline constexpr field_span modem_block_spans[] = {ZQK_MODEM_BLOCK_FIELDS(ZQK_SPAN, ZQK_SPANS)};
#undef ZQK_SPANS
#undef ZQK_SPAN
static_assert(laid_out(port_record_spans, port_record_bytes, true));
static_assert(laid_out(modem_block_spans, modem_block_bytes, true));

// One walk serves both directions: visit(offset, field) for every number of a port record.
template <class Record, class Visit>
inline void walk_port_record(Record& port, Visit&& visit) {
#define ZQK_WALK(type, name, at) visit(std::size_t{at}, port.name);
#define ZQK_WALK_ARRAY(type, name, count, at) \
  for (std::size_t i = 0; i < (count); ++i) visit((at) + i * sizeof(type), port.name[i]);
  ZQK_PORT_RECORD_FIELDS(ZQK_WALK, ZQK_WALK_ARRAY)
#undef ZQK_WALK_ARRAY
#undef ZQK_WALK
}

inline constexpr std::uint8_t no_comms_port = 99;
inline constexpr std::uint8_t channels_per_port = 16;

// line_setting is the BIOS serial parameter byte: baud code in bits 7-5, parity code in
// bits 4-3, bit 2 for a second stop bit, bits 1-0 always set (eight data bits).
inline constexpr unsigned line_baud_shift = 5;
inline constexpr unsigned line_parity_shift = 3;
inline constexpr unsigned line_stop_shift = 2;
inline constexpr unsigned line_data_bits = 3;

// Rows of the BIOS baud table; the source names a row by the first two digits of its rate.
struct baud_row {
  char digits[3];
  unsigned rate;
};
inline constexpr baud_row baud_rows[] = {{"11", 110},  {"15", 150},  {"30", 300},  {"60", 600},
                                         {"12", 1200}, {"24", 2400}, {"48", 4800}, {"96", 9600}};
inline constexpr std::size_t baud_row_count = sizeof baud_rows / sizeof baud_rows[0];

// What each port type puts in its record, with the name the report prints.
struct port_type_entry {
  const char* name;
  std::uint16_t type_word;
  std::uint8_t type_byte;
};
inline constexpr port_type_entry port_types[] = {
    {"consol", 300, 7},
    {"host mode TNC", 300, 8},
    {"tnc2 type tnc", 300, 1},
    {"Hayes or Serial type", 1024, 1},
    {"Memory resident PIPE", 1024, 15},
    {"kiss mode TNC", 300, 0},
    {"WA8DED type TNC", 270, 4},
};
inline constexpr std::uint8_t port_type_count = sizeof port_types / sizeof port_types[0];
inline constexpr std::uint8_t hayes_port_type = 3;

// swop_entry: the flag byte, the first field and, with swop_two_fields, the second.
inline constexpr std::size_t swop_field_bytes = 6;
inline constexpr unsigned swop_flags_start = 0x60;
inline constexpr unsigned swop_flag_at = 0x01;  // also set when the line gives no direction
inline constexpr unsigned swop_flag_out = 0x02;
inline constexpr unsigned swop_flag_in = 0x04;
inline constexpr unsigned swop_flag_minus = 0x08;
inline constexpr unsigned swop_two_fields = 0x10;
inline constexpr unsigned swop_flag_no_ampersand = 0x20;
inline constexpr unsigned swop_flag_no_dollar = 0x40;
inline constexpr std::size_t swop_entry_max_bytes = 1 + 2 * swop_field_bytes;

constexpr std::size_t swop_entry_bytes(unsigned flags) {
  return (flags & swop_two_fields) != 0 ? swop_entry_max_bytes : 1 + swop_field_bytes;
}

// The five zero tables that end the area, in the order they are reserved. A table with
// entries takes that header count times entry_bytes, nothing for a count below 1.
struct working_table {
  const char* name;
  std::uint16_t config_header::*offset;
  std::int16_t config_header::*entries;  // nullptr for a block of entry_bytes
  std::size_t entry_bytes;
};
inline constexpr working_table working_tables[] = {
    {"prime2 table", &config_header::prime2_table_offset, &config_header::prime2, 11},
    {"300-byte block", &config_header::block300_offset, nullptr, 300},
    {"60-byte block", &config_header::block60_offset, nullptr, 60},
    {"prime1 table", &config_header::prime1_table_offset, &config_header::prime1, 9},
    {"mail mat", &config_header::mail_mat_offset, &config_header::mail_mat_size, 2},
};

constexpr std::size_t working_table_bytes(const config_header& h, const working_table& table) {
  if (table.entries == nullptr) return table.entry_bytes;
  const int entries = h.*table.entries;
  return entries > 0 ? static_cast<std::size_t>(entries) * table.entry_bytes : 0;
}

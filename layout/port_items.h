// port_items.h - the port section, one row per line of a port and per field of its port line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "layout/area_records.h"
#include "layout/item_table.h"

// What a port line may give.
inline constexpr int max_comms_port = 26;
inline constexpr unsigned char first_port_letter = 'A';
inline constexpr unsigned char last_port_letter = 'L';

// Parity letters in BIOS code order; code 2 ("mark") has no letter of its own,
// so the second N is never the first match.
inline constexpr char parity_letters[] = "NONE";
inline constexpr unsigned mark_parity_code = 2;

// The fields of a port line, in token order; the name is the one every tool prints after
// "port N". Stop bits, baud and parity all land in the line setting.
enum class port_token : std::uint8_t {
  comm_port,
  stop_bits,
  baud,
  parity,
  type,
  letter,
  seventh_value
};
struct port_line_field {
  const char* name;
  number_width width;       // a number token, as the field stores it; any for a letter or code
  int low;                  // a value outside low to high is refused, when refusal is set: a
  int high;                 // number as stored, the letter by its code; baud and parity are
  const char* refusal;      // refused by their own tables (0 to 0); nullptr: never refused
  std::size_t at;           // the record offset it lands in
  const char* list_before;  // the listing prints these around the value
  const char* list_after;
  const char* source_note = nullptr;  // said after its name where a source lists the fields
};
inline constexpr port_line_field port_line_fields[] = {
    {"comm port", number_width::i16, -32768, max_comms_port, "max comm port 26",
     port_field::comms_port, "", "", "0 for none"},
    {"stop bits", number_width::i16, 1, 2, "Invalid number of stop bits", port_field::line_setting,
     ", ", " stop bit"},
    {"baud", number_width::any, 0, 0, "Bad baud rate", port_field::line_setting, ", ", " baud"},
    {"parity", number_width::any, 0, 0, "Parity not N, E, or O", port_field::line_setting,
     ", parity ", ""},
    {"type", number_width::u8, 0, port_type_count - 1, "Bad type in init", port_field::port_type,
     ", type ", ""},
    {"letter", number_width::any, first_port_letter, last_port_letter,
     "Bad reference letter for port", port_field::reference_letter, ", letter ", ""},
    {"seventh value", number_width::u8, 0, 255, nullptr, port_field::seventh_value,
     ", seventh value ", ""},
};
inline constexpr std::size_t port_line_field_count =
    sizeof port_line_fields / sizeof port_line_fields[0];
constexpr const port_line_field& port_line_field_of(port_token token) {
  return port_line_fields[static_cast<std::size_t>(token)];
}

// "comm port, stop bits, ...": what a port line holds, for --explain, joined from the
// fields' names when the program is compiled.
constexpr std::size_t port_line_words_length() {
  std::size_t length = 0;
  for (const port_line_field& field : port_line_fields) {
    if (length > 0) length += 2;
    for (const char* c = field.name; *c != '\0'; ++c) ++length;
  }
  return length;
}
struct port_line_words_text {
  char text[port_line_words_length() + 1];
};
constexpr port_line_words_text joined_port_line_words() {
  port_line_words_text words{};
  std::size_t at = 0;
  for (const port_line_field& field : port_line_fields) {
    if (at > 0) {
      words.text[at++] = ',';
      words.text[at++] = ' ';
    }
    for (const char* c = field.name; *c != '\0'; ++c) words.text[at++] = *c;
  }
  return words;
}
inline constexpr port_line_words_text port_line_words = joined_port_line_words();

// The record fields that follow from the type rather than a token of the line.
struct port_type_field {
  const char* name;
  std::size_t at;
  number_width width;  // u8, or any for a u16
  const char* list_before;
};
inline constexpr port_type_field port_type_fields[] = {
    {"type word", port_field::type_word, number_width::any, ", type word "},
    {"type byte", port_field::type_byte, number_width::u8, ", type byte "},
};

// Refusals of a port as a whole, and of the list.
inline constexpr char too_many_ports[] = "Too many ports";
inline constexpr char letter_used[] = "Port reference letter allready used";
inline constexpr char comms_port_used[] = "Comms port allready used";
inline constexpr char default_port_missing[] = "Default connection PORT not in list";

// What a line of a port is and where it lands.
enum class port_place : std::uint8_t {
  values,        // the port line: the port record's own fields
  description,   // the header's description offset of the port
  modem_text,    // a text's offset at an offset of the modem block, behind the description
  modem_number,  // a byte of the modem block
};

// The lines of one port in source order; the modem rows follow only for a Hayes port.
struct port_item {
  const char* name;   // after "port N"; "" for the port line, which the port's name names
  const char* words;  // what the line is, for --explain
  port_place place;
  std::size_t at;  // the modem block offset of a modem row
  number_width width;
  const char* list_label;  // what the listing prints before the value
};
#define ZQK_MODEM_TEXT(k)                                                            \
  {                                                                                  \
    "modem text " #k, "a text the modem is sent or answers", port_place::modem_text, \
        modem_field::texts + 2 * ((k)-1), number_width::any, "      text " #k " "    \
  }
inline constexpr port_item port_items[] = {
    {"", port_line_words.text, port_place::values, 0, number_width::any, ""},
    {"description", "the port's description", port_place::description, 0, number_width::any,
     "    description "},
    ZQK_MODEM_TEXT(1),
    ZQK_MODEM_TEXT(2),
    ZQK_MODEM_TEXT(3),
    ZQK_MODEM_TEXT(4),
    ZQK_MODEM_TEXT(5),
    ZQK_MODEM_TEXT(6),
    {"modem number", "a number for the modem", port_place::modem_number, modem_field::modem_number,
     number_width::u8, ", number "},
};
#undef ZQK_MODEM_TEXT
inline constexpr std::size_t port_item_count = sizeof port_items / sizeof port_items[0];
inline constexpr std::size_t first_modem_item = 2;  // the row index of modem text 1
inline constexpr const port_item& description_item = port_items[1];
inline constexpr const port_item& modem_number_item = port_items[port_item_count - 1];
inline constexpr char port_record_name[] = "port";              // "port 2": its line and record
inline constexpr char modem_block_name[] = "modem block";       // "port 2 modem block"
inline constexpr char unused_port_name[] = "unused port slot";  // "unused port slot 3"
static_assert(port_item_count - first_modem_item == modem_texts + 1);
static_assert(modem_number_item.place == port_place::modem_number);
static_assert(modem_number_item.width == number_width::u8);

// The line after the port list's end mark.
inline constexpr char default_port_name[] = "default port";
inline constexpr char default_port_words[] = "the default connection port's reference letter";

// The fields from the seventh value on are plain bytes: read, stored and shown by their rows.
inline constexpr std::size_t first_plain_field =
    static_cast<std::size_t>(port_token::seventh_value);
inline constexpr std::size_t plain_field_count = port_line_field_count - first_plain_field;
constexpr bool plain_fields_are_bytes() {
  for (std::size_t t = first_plain_field; t < port_line_field_count; ++t) {
    if (port_line_fields[t].width != number_width::u8) return false;
  }
  return true;
}
static_assert(plain_fields_are_bytes());

// Every plain field's row lands on a byte of the record's list.
constexpr bool plain_fields_on_bytes() {
  for (std::size_t t = first_plain_field; t < port_line_field_count; ++t) {
    bool found = false;
    for (const field_span& span : port_record_spans)
      found = found || (span.at == port_line_fields[t].at && span.bytes == 1);
    if (!found) return false;
  }
  return true;
}
static_assert(plain_fields_on_bytes());

// A plain byte of a port record by its index among the plain fields: the byte at its row's
// offset.
template <class Record>
inline auto& plain_byte(Record& port, std::size_t k) {
  const std::size_t at = port_line_fields[first_plain_field + k].at;
  std::conditional_t<std::is_const_v<Record>, const std::uint8_t, std::uint8_t>* found = nullptr;
  walk_port_record(port, [&](std::size_t field_at, auto& value) {
    if constexpr (sizeof value == 1) {
      if (field_at == at) found = &value;
    }
  });
  return *found;
}

// The BIOS serial parameter byte of baud, parity and stop codes; eight data bits.
constexpr std::uint16_t line_setting_of(unsigned baud, unsigned parity, unsigned stop) {
  return static_cast<std::uint16_t>(baud << line_baud_shift | parity << line_parity_shift |
                                    stop << line_stop_shift | line_data_bits);
}

// Writes the port_record_bytes of a port; the type word and byte follow from its type,
// 0 for a type the board does not know.
inline void encode_port_record(port_record port, unsigned char* record) {
  const port_type_entry* type =
      port.port_type < port_type_count ? &port_types[port.port_type] : nullptr;
  port.type_word = type != nullptr ? type->type_word : 0;
  port.type_byte = type != nullptr ? type->type_byte : 0;
  walk_port_record(port, [record](std::size_t at, auto value) { put_field(record, at, value); });
}

// Reads a port record back.
inline port_record decode_port_record(const unsigned char* record) {
  port_record port{};
  walk_port_record(port, [record](std::size_t at, auto& value) { get_field(record, at, value); });
  return port;
}

// config_header.h - the 1078-byte header record of ZQKCNF.BIN and its byte encoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/bytes.h"
#include "layout/record_layout.h"

inline constexpr std::size_t config_header_bytes = 1078;
inline constexpr std::uint8_t format_version_value = 5;
inline constexpr std::size_t max_ports = 4;
inline constexpr std::size_t max_device_types = 5;
inline constexpr std::size_t max_input_responses = 5;
inline constexpr std::size_t max_time_events = 28;
inline constexpr std::size_t message_slots = 120;  // slot 0 unused, messages 1 to 119
inline constexpr std::size_t file_table_entries = 11;
inline constexpr std::size_t at_bulletin_bytes = 6;
inline constexpr std::size_t device_type_record_bytes = 27;
inline constexpr std::size_t time_event_record_bytes = 6;
inline constexpr std::size_t file_entry_bytes = 7;
inline constexpr std::size_t input_response_bytes = 3;

// Every record below is one list, in offset order, in the form
//   ZQK_FIELD(type, name, offset)  or  ZQK_ARRAY(type, name, count, offset)
// From it come the struct, the offsets by name and the walk that encodes and decodes it,
// so a field is added in one place. An added field goes in a free range of the byte map.

// A device type record, 27 bytes; its third text lies before the second.
#define ZQK_DEVICE_TYPE_FIELDS(ZQK_FIELD, ZQK_ARRAY)                       \
  ZQK_FIELD(std::uint8_t, device_number, 0)                                \
  ZQK_FIELD(std::uint8_t, device_flags, 1)                                 \
  ZQK_FIELD(std::uint16_t, device_text_1, 2)                               \
  ZQK_FIELD(std::uint16_t, device_text_3, 4)                               \
  ZQK_FIELD(std::uint16_t, device_text_2, 6)                               \
  ZQK_FIELD(std::uint16_t, device_text_4, 8)                               \
  ZQK_FIELD(std::uint16_t, device_line_text, 10)                           \
  ZQK_ARRAY(input_response, input_responses, max_input_responses, 12)

// An input response of a device type, 3 bytes.
#define ZQK_INPUT_RESPONSE_FIELDS(ZQK_FIELD, ZQK_ARRAY) \
  ZQK_FIELD(std::uint16_t, response_text, 0)             \
  ZQK_FIELD(std::uint8_t, response_number, 2)

// A time event, 6 bytes.
#define ZQK_TIME_EVENT_FIELDS(ZQK_FIELD, ZQK_ARRAY) \
  ZQK_FIELD(std::uint8_t, event_day, 0)              \
  ZQK_FIELD(std::uint8_t, event_hour, 1)             \
  ZQK_FIELD(std::uint8_t, event_minute, 2)           \
  ZQK_FIELD(std::uint8_t, event_action, 3)           \
  ZQK_FIELD(std::uint16_t, event_argument, 4)

// A file-table entry, 7 bytes; its last byte is reserved.
#define ZQK_FILE_ENTRY_FIELDS(ZQK_FIELD, ZQK_ARRAY) \
  ZQK_FIELD(std::uint16_t, name_offset, 0)           \
  ZQK_FIELD(std::uint32_t, file_id, 2)

// The header, 1078 bytes. Its byte map, the free ranges (zero in every file) included:
//     0- 11  format version, unconverted mail, header size, prime1, prime2, mail mat size,
//            port count, channel count
//    12- 13  free
//    14- 23  the working tables' offsets: prime2, prime1, block60, block300, mail mat
//    24- 31  free
//    32- 39  swop table offset, area size, the kill and keep days
//    40      free
//    41- 47  number after mail mat, master flags, message count
//    48-182  five device types          183-350  28 time events
//   351-357  time event count, at-bulletin replacement
//   358-613  message offsets (120), port record and description offsets (4 each)
//   614-621  text after numbers, words 1-3
//   622-625  free
//   626-631  ident file kilobytes, texts 5 and 6
//   632-633  free
//   634-643  texts 1-4, preset word
//   644-645  free
//   646      preset byte
//   647-650  free
//   651-727  the file table (11 entries)
//   728-790  free
//   791-794  preset long
//   795-1076 free
//  1077      default port letter
#define ZQK_HEADER_FIELDS(ZQK_FIELD, ZQK_ARRAY)                                  \
  ZQK_FIELD(std::uint8_t, format_version, 0)                                     \
  ZQK_FIELD(std::uint8_t, unconverted_mail, 1)                                   \
  ZQK_FIELD(std::uint16_t, header_size, 2)                                       \
  ZQK_FIELD(std::int16_t, prime1, 4)                                             \
  ZQK_FIELD(std::int16_t, prime2, 6)                                             \
  ZQK_FIELD(std::int16_t, mail_mat_size, 8)                                      \
  ZQK_FIELD(std::uint8_t, port_count, 10)                                        \
  ZQK_FIELD(std::uint8_t, channel_count, 11)                                     \
  ZQK_FIELD(std::uint16_t, prime2_table_offset, 14)                              \
  ZQK_FIELD(std::uint16_t, prime1_table_offset, 16)                              \
  ZQK_FIELD(std::uint16_t, block60_offset, 18)                                   \
  ZQK_FIELD(std::uint16_t, block300_offset, 20)                                  \
  ZQK_FIELD(std::uint16_t, mail_mat_offset, 22)                                  \
  ZQK_FIELD(std::uint16_t, swop_table_offset, 32)                                \
  ZQK_FIELD(std::uint16_t, area_size, 34)                                        \
  ZQK_FIELD(std::uint8_t, normal_kill_days, 36)                                  \
  ZQK_FIELD(std::uint8_t, private_kill_days, 37)                                 \
  ZQK_FIELD(std::uint8_t, bulletin_kill_days, 38)                                \
  ZQK_FIELD(std::uint8_t, private_keep_days, 39)                                 \
  ZQK_FIELD(std::int16_t, number_after_mail_mat, 41)                             \
  ZQK_FIELD(std::uint32_t, master_flags, 43)                                     \
  ZQK_FIELD(std::uint8_t, message_count, 47)                                     \
  ZQK_ARRAY(device_type_record, device_types, max_device_types, 48)              \
  ZQK_ARRAY(time_event_record, time_events, max_time_events, 183)                \
  ZQK_FIELD(std::uint8_t, time_event_count, 351)                                 \
  ZQK_ARRAY(std::uint8_t, at_bulletin_replacement, at_bulletin_bytes, 352)       \
  ZQK_ARRAY(std::uint16_t, message_offsets, message_slots, 358)                  \
  ZQK_ARRAY(std::uint16_t, port_record_offsets, max_ports, 598)                  \
  ZQK_ARRAY(std::uint16_t, port_description_offsets, max_ports, 606)             \
  ZQK_FIELD(std::uint16_t, text_after_numbers, 614)                              \
  ZQK_ARRAY(std::uint16_t, word_settings, 3, 616)                                \
  ZQK_FIELD(std::int16_t, ident_file_kilobytes, 626)                             \
  ZQK_ARRAY(std::uint16_t, text_settings_5_6, 2, 628)                            \
  ZQK_ARRAY(std::uint16_t, text_settings_1_4, 4, 634)                            \
  ZQK_FIELD(std::uint16_t, preset_word, 642)                                     \
  ZQK_FIELD(std::uint8_t, preset_byte, 646)                                      \
  ZQK_ARRAY(file_entry, file_table, file_table_entries, 651)                     \
  ZQK_FIELD(std::uint32_t, preset_long, 791)                                     \
  ZQK_FIELD(std::uint8_t, default_port_letter, 1077)

// The typed views; encode_config_header lays them out byte by byte.
struct input_response {
  ZQK_INPUT_RESPONSE_FIELDS(ZQK_MEMBER, ZQK_MEMBERS)
};
struct device_type_record {
  ZQK_DEVICE_TYPE_FIELDS(ZQK_MEMBER, ZQK_MEMBERS)
};
struct time_event_record {
  ZQK_TIME_EVENT_FIELDS(ZQK_MEMBER, ZQK_MEMBERS)
};
struct file_entry {
  ZQK_FILE_ENTRY_FIELDS(ZQK_MEMBER, ZQK_MEMBERS)
};
struct config_header {
  ZQK_HEADER_FIELDS(ZQK_MEMBER, ZQK_MEMBERS)
};

// Where each field lies in its record, by name, for the programs and tests that read bytes.
namespace device_field {
ZQK_DEVICE_TYPE_FIELDS(ZQK_OFFSET, ZQK_OFFSETS)
}  // namespace device_field
namespace response_field {
ZQK_INPUT_RESPONSE_FIELDS(ZQK_OFFSET, ZQK_OFFSETS)
}  // namespace response_field
namespace time_event_field {
ZQK_TIME_EVENT_FIELDS(ZQK_OFFSET, ZQK_OFFSETS)
}  // namespace time_event_field
namespace file_entry_field {
ZQK_FILE_ENTRY_FIELDS(ZQK_OFFSET, ZQK_OFFSETS)
}  // namespace file_entry_field
namespace header_offset {
ZQK_HEADER_FIELDS(ZQK_OFFSET, ZQK_OFFSETS)
}  // namespace header_offset

// Where the file id of file-table entry k lies, four bytes long. The ids are stamps of
// the compile, so comparisons of two files step over them.
inline constexpr std::size_t file_id_bytes = 4;
constexpr std::size_t file_id_offset(std::size_t entry) {
  return header_offset::file_table + entry * file_entry_bytes + file_entry_field::file_id;
}

// Writes all 1078 bytes of out; reserved bytes are zero.
void encode_config_header(const config_header& header, unsigned char* out);

// Writes the whole file as the board reads it: the header, then header.area_size bytes of the
// area. out holds config_header_bytes + header.area_size; returns that length. An area that
// already lies right after out's header stays where it is.
std::size_t encode_config_file(const config_header& header, const unsigned char* area,
                               unsigned char* out);

// Reads the 1078 bytes at in back into the typed view.
void decode_config_header(const unsigned char* in, config_header& header);

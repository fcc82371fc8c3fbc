// config_header.h - the 1078-byte header record of ZQKCNF.BIN and its byte encoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/bytes.h"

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

// Where the fields of a device_type_record lie in it.
namespace device_field {
inline constexpr std::size_t device_number = 0;
inline constexpr std::size_t device_flags = 1;
inline constexpr std::size_t device_text_1 = 2;
inline constexpr std::size_t device_text_3 = 4;  // the third text lies before the second
inline constexpr std::size_t device_text_2 = 6;
inline constexpr std::size_t device_text_4 = 8;
inline constexpr std::size_t device_line_text = 10;
inline constexpr std::size_t input_responses = 12;  // input_response_bytes each
}  // namespace device_field

// Where the fields of an input_response lie in it.
namespace response_field {
inline constexpr std::size_t response_text = 0;
inline constexpr std::size_t response_number = 2;
}  // namespace response_field

// Where the fields of a time_event_record lie in it.
namespace time_event_field {
inline constexpr std::size_t event_day = 0;
inline constexpr std::size_t event_hour = 1;
inline constexpr std::size_t event_minute = 2;
inline constexpr std::size_t event_action = 3;
inline constexpr std::size_t event_argument = 4;
}  // namespace time_event_field

// Where the fields of a file_entry lie in it; its last byte is reserved.
namespace file_entry_field {
inline constexpr std::size_t name_offset = 0;
inline constexpr std::size_t file_id = 2;
}  // namespace file_entry_field

// Header offsets that other programs (the inspector, tests) look up by name.
namespace header_offset {
inline constexpr std::size_t format_version = 0;
inline constexpr std::size_t unconverted_mail = 1;
inline constexpr std::size_t header_size = 2;
inline constexpr std::size_t prime1 = 4;
inline constexpr std::size_t prime2 = 6;
inline constexpr std::size_t mail_mat_size = 8;
inline constexpr std::size_t port_count = 10;
inline constexpr std::size_t channel_count = 11;
inline constexpr std::size_t prime2_table_offset = 14;
inline constexpr std::size_t prime1_table_offset = 16;
inline constexpr std::size_t block60_offset = 18;
inline constexpr std::size_t block300_offset = 20;
inline constexpr std::size_t mail_mat_offset = 22;
inline constexpr std::size_t swop_table_offset = 32;
inline constexpr std::size_t area_size = 34;
inline constexpr std::size_t normal_kill_days = 36;
inline constexpr std::size_t private_kill_days = 37;
inline constexpr std::size_t bulletin_kill_days = 38;
inline constexpr std::size_t private_keep_days = 39;
inline constexpr std::size_t number_after_mail_mat = 41;
inline constexpr std::size_t master_flags = 43;
inline constexpr std::size_t message_count = 47;
inline constexpr std::size_t device_types = 48;
inline constexpr std::size_t time_events = 183;
inline constexpr std::size_t time_event_count = 351;
inline constexpr std::size_t at_bulletin_replacement = 352;
inline constexpr std::size_t message_offsets = 358;
inline constexpr std::size_t port_record_offsets = 598;
inline constexpr std::size_t port_description_offsets = 606;
inline constexpr std::size_t text_after_numbers = 614;
inline constexpr std::size_t word_settings = 616;
inline constexpr std::size_t ident_file_kilobytes = 626;
inline constexpr std::size_t text_settings_5_6 = 628;
inline constexpr std::size_t text_settings_1_4 = 634;
inline constexpr std::size_t preset_word = 642;
inline constexpr std::size_t preset_byte = 646;
inline constexpr std::size_t file_table = 651;
inline constexpr std::size_t preset_long = 791;
inline constexpr std::size_t default_port_letter = 1077;
}  // namespace header_offset

// Where the file id of file-table entry k lies, four bytes long. The ids are stamps of
// the compile, so comparisons of two files step over them.
inline constexpr std::size_t file_id_bytes = 4;
constexpr std::size_t file_id_offset(std::size_t entry) {
  return header_offset::file_table + entry * file_entry_bytes + file_entry_field::file_id;
}

struct input_response {
  std::uint16_t response_text;
  std::uint8_t response_number;
};

struct device_type_record {
  std::uint8_t device_number;
  std::uint8_t device_flags;
  std::uint16_t device_text_1;
  std::uint16_t device_text_3;  // the third text lies before the second in the record
  std::uint16_t device_text_2;
  std::uint16_t device_text_4;
  std::uint16_t device_line_text;
  input_response input_responses[max_input_responses];
};

struct time_event_record {
  std::uint8_t event_day;
  std::uint8_t event_hour;
  std::uint8_t event_minute;
  std::uint8_t event_action;
  std::uint16_t event_argument;
};

struct file_entry {
  std::uint16_t name_offset;
  std::uint32_t file_id;
};

// Typed view of the header; encode_config_header lays it out byte by byte.
struct config_header {
  std::uint8_t format_version;
  std::uint8_t unconverted_mail;
  std::uint16_t header_size;
  std::int16_t prime1;
  std::int16_t prime2;
  std::int16_t mail_mat_size;
  std::uint8_t port_count;
  std::uint8_t channel_count;
  std::uint16_t prime2_table_offset;
  std::uint16_t prime1_table_offset;
  std::uint16_t block60_offset;
  std::uint16_t block300_offset;
  std::uint16_t mail_mat_offset;
  std::uint16_t swop_table_offset;
  std::uint16_t area_size;
  std::uint8_t normal_kill_days;
  std::uint8_t private_kill_days;
  std::uint8_t bulletin_kill_days;
  std::uint8_t private_keep_days;
  std::int16_t number_after_mail_mat;
  std::uint32_t master_flags;
  std::uint8_t message_count;
  device_type_record device_types[max_device_types];
  time_event_record time_events[max_time_events];
  std::uint8_t time_event_count;
  std::uint8_t at_bulletin_replacement[at_bulletin_bytes];
  std::uint16_t message_offsets[message_slots];
  std::uint16_t port_record_offsets[max_ports];
  std::uint16_t port_description_offsets[max_ports];
  std::uint16_t text_after_numbers;
  std::uint16_t word_settings[3];
  std::int16_t ident_file_kilobytes;
  std::uint16_t text_settings_5_6[2];
  std::uint16_t text_settings_1_4[4];
  std::uint16_t preset_word;
  std::uint8_t preset_byte;
  file_entry file_table[file_table_entries];
  std::uint32_t preset_long;
  std::uint8_t default_port_letter;
};

// Writes all 1078 bytes of out; reserved bytes are zero.
void encode_config_header(const config_header& header, unsigned char* out);

// Writes the whole file as the board reads it: the header, then header.area_size bytes of the
// area. out holds config_header_bytes + header.area_size; returns that length. An area that
// already lies right after out's header stays where it is.
std::size_t encode_config_file(const config_header& header, const unsigned char* area,
                               unsigned char* out);

// Reads the 1078 bytes at in back into the typed view.
void decode_config_header(const unsigned char* in, config_header& header);

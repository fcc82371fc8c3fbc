// config_header.cpp - lays the header record out in file order, low byte first.
#include "layout/config_header.h"

#include <cstring>
#include <type_traits>

static_assert(config_header_bytes == 1078);
static_assert(device_type_record_bytes ==
              device_field::input_responses + max_input_responses * input_response_bytes);
static_assert(time_event_record_bytes == time_event_field::event_argument + 2);
static_assert(file_entry_bytes == file_entry_field::file_id + 4 + 1);
// Each run of records ends where the next field begins.
static_assert(header_offset::time_events ==
              header_offset::device_types + max_device_types * device_type_record_bytes);
static_assert(header_offset::time_event_count ==
              header_offset::time_events + max_time_events * time_event_record_bytes);

// A device type record at header offset at; its second and third texts lie crosswise.
template <class Device, class Visit>
static void walk_device_type(Device& device, std::size_t at, Visit& visit) {
  visit(at + device_field::device_number, device.device_number);
  visit(at + device_field::device_flags, device.device_flags);
  visit(at + device_field::device_text_1, device.device_text_1);
  visit(at + device_field::device_text_3, device.device_text_3);
  visit(at + device_field::device_text_2, device.device_text_2);
  visit(at + device_field::device_text_4, device.device_text_4);
  visit(at + device_field::device_line_text, device.device_line_text);
  for (std::size_t r = 0; r < max_input_responses; ++r) {
    const std::size_t response = at + device_field::input_responses + r * input_response_bytes;
    visit(response + response_field::response_text, device.input_responses[r].response_text);
    visit(response + response_field::response_number, device.input_responses[r].response_number);
  }
}

template <class Event, class Visit>
static void walk_time_event(Event& event, std::size_t at, Visit& visit) {
  visit(at + time_event_field::event_day, event.event_day);
  visit(at + time_event_field::event_hour, event.event_hour);
  visit(at + time_event_field::event_minute, event.event_minute);
  visit(at + time_event_field::event_action, event.event_action);
  visit(at + time_event_field::event_argument, event.event_argument);
}

// Fields repeated n times, each as wide as its type.
template <class Field, std::size_t n, class Visit>
static void walk_array(Field (&fields)[n], std::size_t at, Visit& visit) {
  for (std::size_t i = 0; i < n; ++i) visit(at + i * sizeof(Field), fields[i]);
}

// One list of fields at their offsets serves both directions, so the encoder and
// the decoder cannot drift apart. visit(offset, field) is called in offset order.
template <class Header, class Visit>
static void walk_header(Header& h, Visit&& visit) {
  namespace at = header_offset;
  visit(at::format_version, h.format_version);
  visit(at::unconverted_mail, h.unconverted_mail);
  visit(at::header_size, h.header_size);
  visit(at::prime1, h.prime1);
  visit(at::prime2, h.prime2);
  visit(at::mail_mat_size, h.mail_mat_size);
  visit(at::port_count, h.port_count);
  visit(at::channel_count, h.channel_count);
  visit(at::prime2_table_offset, h.prime2_table_offset);
  visit(at::prime1_table_offset, h.prime1_table_offset);
  visit(at::block60_offset, h.block60_offset);
  visit(at::block300_offset, h.block300_offset);
  visit(at::mail_mat_offset, h.mail_mat_offset);
  visit(at::swop_table_offset, h.swop_table_offset);
  visit(at::area_size, h.area_size);
  visit(at::normal_kill_days, h.normal_kill_days);
  visit(at::private_kill_days, h.private_kill_days);
  visit(at::bulletin_kill_days, h.bulletin_kill_days);
  visit(at::private_keep_days, h.private_keep_days);
  visit(at::number_after_mail_mat, h.number_after_mail_mat);
  visit(at::master_flags, h.master_flags);
  visit(at::message_count, h.message_count);
  for (std::size_t d = 0; d < max_device_types; ++d)
    walk_device_type(h.device_types[d], at::device_types + d * device_type_record_bytes, visit);
  for (std::size_t e = 0; e < max_time_events; ++e)
    walk_time_event(h.time_events[e], at::time_events + e * time_event_record_bytes, visit);
  visit(at::time_event_count, h.time_event_count);
  walk_array(h.at_bulletin_replacement, at::at_bulletin_replacement, visit);
  walk_array(h.message_offsets, at::message_offsets, visit);
  walk_array(h.port_record_offsets, at::port_record_offsets, visit);
  walk_array(h.port_description_offsets, at::port_description_offsets, visit);
  visit(at::text_after_numbers, h.text_after_numbers);
  walk_array(h.word_settings, at::word_settings, visit);
  visit(at::ident_file_kilobytes, h.ident_file_kilobytes);
  walk_array(h.text_settings_5_6, at::text_settings_5_6, visit);
  walk_array(h.text_settings_1_4, at::text_settings_1_4, visit);
  visit(at::preset_word, h.preset_word);
  visit(at::preset_byte, h.preset_byte);
  for (std::size_t k = 0; k < file_table_entries; ++k) {
    const std::size_t entry = at::file_table + k * file_entry_bytes;
    visit(entry + file_entry_field::name_offset, h.file_table[k].name_offset);
    visit(entry + file_entry_field::file_id, h.file_table[k].file_id);
  }
  visit(at::preset_long, h.preset_long);
  visit(at::default_port_letter, h.default_port_letter);
}

void encode_config_header(const config_header& header, unsigned char* out) {
  std::memset(out, 0, config_header_bytes);
  walk_header(header, [out](std::size_t at, auto value) {
    using field = decltype(value);
    if constexpr (sizeof(field) == 1) {
      put_u8(out + at, static_cast<std::uint8_t>(value));
    } else if constexpr (sizeof(field) == 2) {
      put_u16(out + at, static_cast<std::uint16_t>(value));  // an i16 goes as its bit pattern
    } else {
      put_u32(out + at, value);
    }
  });
}

void decode_config_header(const unsigned char* in, config_header& header) {
  header = config_header{};
  walk_header(header, [in](std::size_t at, auto& value) {
    using field = std::remove_reference_t<decltype(value)>;
    if constexpr (sizeof(field) == 1) {
      value = static_cast<field>(get_u8(in + at));
    } else if constexpr (sizeof(field) == 2) {
      value = static_cast<field>(get_u16(in + at));
    } else {
      value = get_u32(in + at);
    }
  });
}

std::size_t encode_config_file(const config_header& header, const unsigned char* area,
                               unsigned char* out) {
  encode_config_header(header, out);
  unsigned char* after_header = out + config_header_bytes;
  if (area != after_header) std::memcpy(after_header, area, header.area_size);
  return config_header_bytes + header.area_size;
}

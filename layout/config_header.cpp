// config_header.cpp - lays the header record out in file order, low byte first.
#include "layout/config_header.h"

#include <cstring>
#include <type_traits>

static_assert(config_header_bytes == 1078);
static_assert(device_type_record_bytes == 2 + 5 * 2 + max_input_responses * 3);
static_assert(time_event_record_bytes == 4 + 2);
static_assert(file_entry_bytes == 2 + 4 + 1);

// A device type record at header offset at; its second and third texts lie crosswise.
template <class Device, class Visit>
static void walk_device_type(Device& device, std::size_t at, Visit& visit) {
  visit(at + 0, device.device_number);
  visit(at + 1, device.device_flags);
  visit(at + 2, device.device_text_1);
  visit(at + 4, device.device_text_3);
  visit(at + 6, device.device_text_2);
  visit(at + 8, device.device_text_4);
  visit(at + 10, device.device_line_text);
  for (std::size_t r = 0; r < max_input_responses; ++r) {
    visit(at + 12 + r * 3, device.input_responses[r].response_text);
    visit(at + 14 + r * 3, device.input_responses[r].response_number);
  }
}

template <class Event, class Visit>
static void walk_time_event(Event& event, std::size_t at, Visit& visit) {
  visit(at + 0, event.event_day);
  visit(at + 1, event.event_hour);
  visit(at + 2, event.event_minute);
  visit(at + 3, event.event_action);
  visit(at + 4, event.event_argument);
}

// One list of fields at their offsets serves both directions, so the encoder and
// the decoder cannot drift apart. visit(offset, field) is called in offset order.
template <class Header, class Visit>
static void walk_header(Header& h, Visit&& visit) {
  visit(0, h.format_version);
  visit(1, h.unconverted_mail);
  visit(2, h.header_size);
  visit(4, h.prime1);
  visit(6, h.prime2);
  visit(8, h.mail_mat_size);
  visit(10, h.port_count);
  visit(11, h.channel_count);
  visit(14, h.prime2_table_offset);
  visit(16, h.prime1_table_offset);
  visit(18, h.block60_offset);
  visit(20, h.block300_offset);
  visit(22, h.mail_mat_offset);
  visit(32, h.swop_table_offset);
  visit(34, h.area_size);
  visit(36, h.normal_kill_days);
  visit(37, h.private_kill_days);
  visit(38, h.bulletin_kill_days);
  visit(39, h.private_keep_days);
  visit(41, h.number_after_mail_mat);
  visit(43, h.master_flags);
  visit(47, h.message_count);
  for (std::size_t d = 0; d < max_device_types; ++d)
    walk_device_type(h.device_types[d], 48 + d * device_type_record_bytes, visit);
  for (std::size_t e = 0; e < max_time_events; ++e)
    walk_time_event(h.time_events[e], 183 + e * time_event_record_bytes, visit);
  visit(351, h.time_event_count);
  for (std::size_t i = 0; i < at_bulletin_bytes; ++i) visit(352 + i, h.at_bulletin_replacement[i]);
  for (std::size_t n = 0; n < message_slots; ++n) visit(358 + n * 2, h.message_offsets[n]);
  for (std::size_t i = 0; i < max_ports; ++i) visit(598 + i * 2, h.port_record_offsets[i]);
  for (std::size_t i = 0; i < max_ports; ++i) visit(606 + i * 2, h.port_description_offsets[i]);
  visit(614, h.text_after_numbers);
  for (std::size_t i = 0; i < 3; ++i) visit(616 + i * 2, h.word_settings[i]);
  visit(626, h.ident_file_kilobytes);
  for (std::size_t i = 0; i < 2; ++i) visit(628 + i * 2, h.text_settings_5_6[i]);
  for (std::size_t i = 0; i < 4; ++i) visit(634 + i * 2, h.text_settings_1_4[i]);
  visit(642, h.preset_word);
  visit(646, h.preset_byte);
  for (std::size_t k = 0; k < file_table_entries; ++k) {
    const std::size_t at = 651 + k * file_entry_bytes;
    visit(at + 0, h.file_table[k].name_offset);
    visit(at + 2, h.file_table[k].file_id);
  }
  visit(791, h.preset_long);
  visit(1077, h.default_port_letter);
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

// config_items.cpp - walks a checked configuration item by item, in the listing's order.
#include "show/config_items.h"

#include <cstring>

#include "layout/general_items.h"
#include "sections/time_events.h"
#include "show/item_text.h"

const char* area_section_name(area_section section) {
  static constexpr const char* names[area_section_count] = {
      "area byte 0", "ports",        "general settings", "time events",
      "swop table",  "device types", "messages",         "working tables"};
  return names[static_cast<std::size_t>(section)];
}

namespace {

struct item_list {
  const show_run& run;
  std::vector<config_item> items;
  std::string group;  // of the items added next
  area_section section = area_section::start;

  void value(const std::string& name, const std::string& text) {
    items.push_back({group, name, text, section, "", 0, 0});
  }
  void number(const std::string& name, long n) { value(name, std::to_string(n)); }
  // Bytes of the area that the diff compares through other items, or not at all.
  void bytes(const char* part, std::size_t offset, std::size_t length) {
    items.push_back({group, "", "", section, part, offset, length});
  }
  // A text: compared by what it says, counted by the bytes it takes with its NUL.
  void text(const char* part, const std::string& name, std::uint16_t offset) {
    const std::size_t length = offset == 0 ? 0 : std::strlen(area_text(run, offset)) + 1;
    items.push_back({group, name, text_value(run, offset), section, part, offset, length});
  }
};

std::string numbered(const char* what, std::size_t n) { return what + (" " + std::to_string(n)); }

void port_items(item_list& list) {
  const show_run& run = list.run;
  const config_header& h = run.header;
  list.section = area_section::ports;
  list.value("default port", quoted_bytes(&h.default_port_letter, 1));
  for (unsigned i = 0; i < h.port_count; ++i) {
    list.group = numbered("port", i + 1);
    const std::string p = list.group + ' ';
    const std::uint16_t record = h.port_record_offsets[i];
    const unsigned char* r = run.area + record;
    const unsigned setting = get_u16(r + port_field::coms_setting);
    const unsigned type = get_u8(r + port_field::port_type);
    const char* type_name = port_type_name(type);
    list.bytes("records", record, port_record_bytes);
    list.value(p + "comm port", comm_port_value(get_u8(r + port_field::comms_port)));
    list.number(p + "stop bits", stop_bits_of(setting));
    list.number(p + "baud", baud_rate(setting >> coms_baud_shift));
    list.value(p + "parity", parity_value(setting));
    list.value(p + "type", std::to_string(type) + ' ' + (type_name ? type_name : "(unknown)"));
    list.value(p + "letter", quoted_bytes(r + port_field::reference_letter, 1));
    list.number(p + "seventh value", get_u8(r + port_field::seventh_value));
    list.number(p + "type word", get_u16(r + port_field::type_word));
    list.number(p + "type byte", get_u8(r + port_field::type_byte));
    list.text("descriptions", p + "description", h.port_description_offsets[i]);
    if (type != hayes_port_type) continue;
    const std::uint16_t modem = get_u16(r + port_field::modem_block_offset);
    const unsigned char* block = run.area + modem;
    list.bytes("modem blocks", modem, modem_block_bytes);
    list.number(p + "modem number", get_u8(block + modem_field::modem_number));
    for (std::size_t k = 0; k < modem_texts; ++k) {
      list.text("modem texts", p + numbered("modem text", k + 1),
                get_u16(block + modem_field::first_text + 2 * k));
    }
  }
  list.group.clear();
}

void general_walk(item_list& list) {
  const config_header& h = list.run.header;
  list.section = area_section::general;
  for (const general_item& item : general_items) {
    switch (item.reader) {
      case item_reader::word:
      case item_reader::line_text:
        list.text(item.part, std::string(item.name) + item_role_words(item),
                  general_offset(h, item));
        break;
      case item_reader::number:
        list.number(item.name, general_number(h, item));
        break;
      case item_reader::token:
        list.value(item.name, field_value(h.at_bulletin_replacement, at_bulletin_bytes));
        break;
    }
  }
  char flags[16];
  std::snprintf(flags, sizeof flags, "$%08lX", static_cast<unsigned long>(h.master_flags));
  list.value("master flags", flags);
}

void event_items(item_list& list) {
  const show_run& run = list.run;
  list.section = area_section::events;
  for (unsigned e = 0; e < run.header.time_event_count; ++e) {
    const time_event_record& event = run.header.time_events[e];
    list.group = numbered("time event", e + 1);
    list.value(list.group, time_event_value(run, event));
    if (event.event_action >= text_argument_action && event.event_argument != 0) {
      list.bytes("texts", event.event_argument,
                 std::strlen(area_text(run, event.event_argument)) + 1);
    }
  }
  list.group.clear();
}

void swop_items(item_list& list) {
  const show_run& run = list.run;
  list.section = area_section::swop_table;
  std::size_t at = run.header.swop_table_offset;
  for (std::size_t n = 1; run.area[at] != 0; ++n) {
    const std::size_t length = swop_entry_bytes(run.area[at]);
    list.group = numbered("swop entry", n);
    list.value(list.group, swop_entry_value(run, at));
    list.bytes("entries", at, length);
    at += length;
  }
  list.group.clear();
  list.bytes("end byte", at, 1);
}

void device_items(item_list& list) {
  const config_header& h = list.run.header;
  list.section = area_section::devices;
  for (std::size_t d = 0; d < device_type_count(h); ++d) {
    const device_type_record& device = h.device_types[d];
    list.group = numbered("device type", d + 1);
    const std::string p = list.group + ' ';
    list.number(p + "number", device.device_number);
    list.value(p + "flags", std::to_string(device.device_flags) +
                                ((device.device_flags & 1) != 0 ? " (Y)" : " (N)"));
    const std::uint16_t texts[] = {device.device_text_1, device.device_text_2, device.device_text_3,
                                   device.device_text_4};
    for (unsigned i = 0; i < 4; ++i) list.text("texts", p + numbered("text", i + 1), texts[i]);
    list.text("texts", p + "line text", device.device_line_text);
    for (unsigned r = 0; r < max_input_responses; ++r) {
      const input_response& response = device.input_responses[r];
      if (response.response_text == 0 && response.response_number == 0) continue;
      list.text("responses", p + numbered("response", r + 1), response.response_text);
      list.items.back().value.insert(0, std::to_string(response.response_number) + ' ');
    }
  }
  list.group.clear();
}

void message_items(item_list& list) {
  const config_header& h = list.run.header;
  list.section = area_section::messages;
  for (unsigned n = 0; n < message_slots; ++n) {
    if (h.message_offsets[n] == 0) continue;
    list.group = numbered("message", n);
    list.text("texts", list.group, h.message_offsets[n]);
  }
  list.group.clear();
}

void table_items(item_list& list) {
  const config_header& h = list.run.header;
  list.section = area_section::tables;
  // Their sizes follow from prime1, prime2 and the mail mat size, compared above.
  for (const working_table& table : working_tables) {
    list.bytes(table.name, h.*table.offset, working_table_bytes(h, table));
  }
}

}  // namespace

std::vector<config_item> config_items(const show_run& run) {
  item_list list{run, {}, {}, area_section::start};
  list.value("unconverted mail", std::to_string(run.header.unconverted_mail));
  list.bytes("area byte 0", 0, 1);
  port_items(list);
  general_walk(list);
  event_items(list);
  swop_items(list);
  device_items(list);
  message_items(list);
  table_items(list);
  return std::move(list.items);
}

// config_items.cpp - walks a checked configuration item by item, in the listing's order.
#include "show/config_items.h"

#include <cstring>

#include "layout/general_items.h"
#include "layout/device_items.h"
#include "layout/event_items.h"
#include "layout/message_items.h"
#include "layout/port_items.h"
#include "layout/swop_items.h"
#include "show/item_text.h"

// The enumerator's value is the index, with no range check, so the names must stand in
// section_id's order. A section added without its name here would give a null pointer.
const char* area_section_name(section_id section) {
  static constexpr const char* names[section_count] = {
      "area byte 0", "ports",        "general settings", "time events",
      "swop table",  "device types", "messages",         "working tables"};
  return names[static_cast<std::size_t>(section)];
}

namespace {

// Collects the items while the walks below run. group and section are sticky: a walk sets them
// before it adds, and every item takes their current values. A walk that sets group clears it at
// its end, or the next section's items would seem to belong to the last record. run is a
// reference, so it must outlive the list.
struct item_list {
  const show_run& run;
  std::vector<config_item> items;
  std::string group;  // of the items added next
  section_id section = section_id::none;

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
    // Offset 0 means no text, which takes no bytes. Otherwise "ABC" takes 4, and an empty text
    // stored in the area still takes 1.
    const std::size_t length = offset == 0 ? 0 : std::strlen(area_text(run, offset)) + 1;
    items.push_back({group, name, text_value(run, offset), section, part, offset, length});
  }
};

void port_walk(item_list& list) {
  const show_run& run = list.run;
  const config_header& h = run.header;
  list.section = section_id::ports;
  list.value(default_port_name, quoted_bytes(&h.default_port_letter, 1));
  for (unsigned i = 0; i < h.port_count; ++i) {
    list.group = numbered(port_record_name, i + 1);
    const std::string p = list.group + ' ';
    const std::uint16_t record = h.port_record_offsets[i];
    const unsigned char* r = run.area + record;
    // The whole record is counted once here; its fields follow as plain values of length 0, so the
    // budget does not count them again.
    list.bytes("records", record, port_record_bytes);
    for (std::size_t t = 0; t < port_line_field_count; ++t) {
      list.value(p + port_line_fields[t].name, port_field_value(r, static_cast<port_token>(t)));
    }
    for (const port_type_field& field : port_type_fields) {
      list.number(p + field.name, port_type_field_value(r, field));
      // Marks the item number() has just added, so nothing may be added between the two calls.
      list.items.back().follows = p + port_line_field_of(port_token::type).name;
    }
    list.text("descriptions", p + description_item.name, h.port_description_offsets[i]);
    const port_record port = decode_port_record(r);
    // Only this port type has its modem block offset followed. Whatever every port needs must be
    // added above this line.
    if (port.port_type != hayes_port_type) continue;
    const unsigned char* block = run.area + port.modem_block_offset;
    list.bytes("modem blocks", port.modem_block_offset, modem_block_bytes);
    list.number(p + modem_number_item.name, get_u8(block + modem_number_item.at));
    // The bound leaves out the last row of port_items.
    for (std::size_t k = first_modem_item; k + 1 < port_item_count; ++k) {
      list.text("modem texts", p + port_items[k].name, get_u16(block + port_items[k].at));
    }
  }
  list.group.clear();
}

void general_walk(item_list& list) {
  const config_header& h = list.run.header;
  list.section = section_id::general_settings;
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
        list.value(item.name, field_value(general_bytes(h, item), at_bulletin_bytes));
        break;
    }
  }
  for (int bit = 0; bit < max_master_flags; ++bit) {
    // The shift binds before the &, and flags are numbered from bit 0: master_flags 5 gives Y for
    // 0 and 2, N for the others.
    list.value(numbered(master_flag_name, static_cast<std::size_t>(bit)),
               (h.master_flags >> bit & 1) != 0 ? "Y" : "N");
  }
}

void event_items(item_list& list) {
  const show_run& run = list.run;
  list.section = section_id::time_events;
  for (unsigned e = 0; e < run.header.time_event_count; ++e) {
    const time_event_record& event = run.header.time_events[e];
    list.group = numbered(time_event_name, e + 1);
    list.value(list.group, time_event_value(run, event));
    // Only from this action on is the argument an area offset, and 0 then means no text. A lower
    // action's argument must not be followed into the area.
    if (event.event_action >= text_argument_action && event.event_argument != 0) {
      list.bytes("texts", event.event_argument,
                 std::strlen(area_text(run, event.event_argument)) + 1);
    }
  }
  list.group.clear();
}

void swop_items(item_list& list) {
  const show_run& run = list.run;
  list.section = section_id::swop_table;
  std::size_t at = run.header.swop_table_offset;
  // The first byte of an entry alone gives its length, and a zero there ends the table. The loop
  // has no other bound, so it relies on the file having been checked.
  for (std::size_t n = 1; run.area[at] != 0; ++n) {
    const std::size_t length = swop_entry_bytes(run.area[at]);
    list.group = numbered(swop_entry_name, n);
    list.value(list.group, swop_entry_value(run, at));
    list.bytes("entries", at, length);
    at += length;
  }
  list.group.clear();
  // at now rests on the zero byte, which is counted even for an empty table. It belongs to no
  // entry, so the group is cleared first.
  list.bytes("end byte", at, 1);
}

void device_walk(item_list& list) {
  const config_header& h = list.run.header;
  list.section = section_id::device_types;
  for (std::size_t d = 0; d < device_type_count(h); ++d) {
    const device_type_record& device = h.device_types[d];
    list.group = numbered(device_type_name, d + 1);
    const std::string p = list.group + ' ';
    list.number(p + "number", device.device_number);
    list.value(p + "flags", std::to_string(device.device_flags) +
                                ((device.device_flags & device_flag_y) != 0 ? " (Y)" : " (N)"));
    for (const device_item& row : device_items) {
      if (row.text != nullptr) list.text("texts", p + row.name, device.*row.text);
    }
    for (unsigned r = 0; r < max_input_responses; ++r) {
      const input_response& response = device.input_responses[r];
      // Unused slots are skipped but keep their numbers: with only the first and third used, the
      // items are numbered 1 and 3, so filling the second renames neither.
      if (!response_used(response)) continue;
      list.text("responses", p + numbered(response_name, r + 1), response.response_text);
      // Puts the number before the text just added, so that a change in either shows as a changed
      // value. The length stays that of the text alone.
      list.items.back().value.insert(0, std::to_string(response.response_number) + ' ');
    }
  }
  list.group.clear();
}

void message_items(item_list& list) {
  const config_header& h = list.run.header;
  list.section = section_id::messages;
  for (unsigned n = 0; n < message_slots; ++n) {
    // A message is named by its slot, counted from 0, so an empty slot does not shift the numbers
    // after it.
    if (h.message_offsets[n] == 0) continue;
    list.group = numbered(message_name, n);
    list.text("texts", list.group, h.message_offsets[n]);
  }
  list.group.clear();
}

void table_items(item_list& list) {
  const config_header& h = list.run.header;
  list.section = section_id::tables;
  // Their sizes follow from prime1, prime2 and the mail mat size, compared above.
  for (const working_table& table : working_tables) {
    list.bytes(table.name, h.*table.offset, working_table_bytes(h, table));
  }
}

}  // namespace

// The order of the calls is the order of the list. The first two items carry section_id::none, so
// they must come before port_walk, as each walk sets its own section and none puts it back.
std::vector<config_item> config_items(const show_run& run) {
  item_list list{run, {}, {}, section_id::none};
  list.value("unconverted mail", std::to_string(run.header.unconverted_mail));
  list.bytes("area byte 0", 0, 1);
  port_walk(list);
  general_walk(list);
  event_items(list);
  swop_items(list);
  device_walk(list);
  message_items(list);
  table_items(list);
  // A member of a local is not moved from by a plain return; without std::move the whole vector
  // would be copied.
  return std::move(list.items);
}

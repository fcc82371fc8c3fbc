// item_words.cpp - names each line of a section as the sysop's manual does.
#include "source/item_words.h"

#include "layout/device_items.h"
#include "layout/event_items.h"
#include "layout/file_table.h"
#include "layout/general_items.h"
#include "layout/message_items.h"
#include "layout/port_items.h"
#include "layout/swop_items.h"

namespace {

// A line that holds a value.
item_shape value_shape(number_width width = number_width::any,
                       line_shape shape = line_shape::text) {
  // The first two values say that the line closes neither a list nor a record. Callers that need
  // in_list set it on the result.
  return {false, false, width, false, false, shape};
}

// An end mark that closes a list; closes_record when the next line begins the next record.
item_shape end_mark_shape(bool closes_record = false) {
  return {true, closes_record, number_width::any, false, false, line_shape::end_mark};
}

// "port 2 modem text 1 (a text the modem is sent or answers)"; a row without a name is the
// record's first line, named by the record.
std::string row_words(const std::string& record, const char* name, const char* words) {
  // The " (" put in here is also where item_name cuts, so a name in the tables that held " ("
  // itself would be shortened there.
  return record + (name[0] != '\0' ? " " : "") + name + " (" + words + ")";
}

// Each reader gives the shape and, where words is not null, puts the words there.
item_shape port_words(const item_position& at, bool end_mark, std::string* words) {
  // The port's name is built only when words are wanted, so a caller that needs just the shape
  // pays for no string.
  const std::string port = words != nullptr ? numbered(port_record_name, at.record) : std::string();
  // Tested before the item number, which plays no part after the list. An end mark here is still
  // described as a value line, and describe_item adds the note about it.
  if (at.after_list) {
    if (words != nullptr) *words = std::string(default_port_name) + " (" + default_port_words + ")";
    return value_shape(number_width::any, line_shape::letter);
  }
  // Only where a new port would begin does an end mark close the list. At a later item it stands
  // in a value's place and gets that item's shape.
  if (at.item == 1 && end_mark) {
    if (words != nullptr) *words = "the end mark that closes the port list";
    return end_mark_shape();
  }
  // Must come before the table lookup, which would otherwise read past the last row.
  if (at.item > port_item_count) {
    if (words != nullptr) *words = "a line after the modem block of " + port;
    return value_shape();
  }
  // Items count from 1, so an item of 0 must not reach this line.
  const port_item& row = port_items[at.item - 1];
  const line_shape shape = row.place == port_place::values         ? line_shape::port_line
                           : row.place == port_place::modem_number ? line_shape::number
                                                                    : line_shape::text;
  if (words != nullptr) *words = row_words(port, row.name, row.words);
  return value_shape(row.width, shape);
}

line_shape general_shape(const general_item& g) {
  switch (g.reader) {
    case item_reader::word:
      return g.entry >= 0 ? line_shape::file_name : line_shape::word;
    case item_reader::line_text:
      return line_shape::text;
    case item_reader::number:
      return line_shape::number;
    case item_reader::token:
      break;
  }
  return line_shape::word;
}

item_shape general_item_words(const item_position& at, bool end_mark, std::string* words) {
  // end_mark is not looked at for the fixed items: an end mark among them closes nothing and keeps
  // the item's own shape.
  if (at.item <= general_item_count) {
    const general_item& g = general_items[at.item - 1];
    if (words != nullptr) *words = std::string(g.name) + " (" + g.words + ")";
    // The entry is tested for being negative before the cast, since a negative one would turn into
    // a huge index for role_of_entry.
    return {false,
            false,
            g.width,
            g.entry >= 0 && role_of_entry(static_cast<std::size_t>(g.entry)) != file_role::none,
            g.role == general_role::ident_size,
            general_shape(g)};
  }
  if (end_mark) {
    if (words != nullptr) *words = "the end mark that closes the master flags";
    return end_mark_shape();
  }
  // Flags count from 0: the first line after the fixed items is flag 0, the third is flag 2.
  if (words != nullptr) {
    *words = numbered(master_flag_name, at.item - static_cast<unsigned>(general_item_count) - 1) +
             " (Y sets it)";
  }
  item_shape flag = value_shape(number_width::any, line_shape::flag);
  flag.in_list = true;
  return flag;
}

// A device record is a fixed run of items followed by a list of responses of open length. An end
// mark at item 1 closes the whole section's list, while one after the fixed items closes the
// responses and the record with them.
item_shape device_words(const item_position& at, bool end_mark, std::string* words) {
  const std::string device =
      words != nullptr ? numbered(device_type_name, at.record) : std::string();
  if (at.item == 1 && end_mark) {
    if (words != nullptr) *words = "the end mark that closes the device types";
    return end_mark_shape();
  }
  if (at.item <= device_item_count) {
    const device_item& row = device_items[at.item - 1];
    // The width follows the row's reader, while the shape below follows the position, so a change
    // to the first row of the table has to keep the two in step.
    const number_width width =
        row.reader == device_reader::number_and_flag ? number_width::u8 : number_width::any;
    if (words != nullptr) *words = row_words(device, row.name, row.words);
    return value_shape(width, at.item == 1 ? line_shape::number_and_flag : line_shape::text);
  }
  if (end_mark) {
    if (words != nullptr) *words = "the end mark that closes the responses of " + device;
    return end_mark_shape(true);
  }
  // Responses count from 1, unlike the master flags: the first line after the fixed items is
  // response 1.
  const auto response = static_cast<unsigned>(at.item - device_item_count);
  if (words != nullptr) {
    *words = device + " " + numbered(response_name, response) + " (" + response_words + ")";
  }
  item_shape line = value_shape(number_width::u8, line_shape::numbered_text);
  line.in_list = true;
  return line;
}

// "time event 3 (day, ...)", or the words of the end mark that closes the list (whose
// shape list_line_of gives).
std::string list_words(const item_position& at, bool end_mark) {
  struct list_names {
    const char* closes;  // the words of the end mark that closes the list
    const char* line;    // a line's name, before its number
    const char* words;   // what a line holds
  };
  static constexpr list_names time_events{"the end mark that closes the time events",
                                          time_event_name, time_event_words};
  static constexpr list_names swop_table{"the end mark that closes the swop table", swop_entry_name,
                                         swop_entry_words};
  static constexpr list_names messages{"the end mark that ends the messages", "message line",
                                       message_words};
  // Whatever is not one of the first two sections is taken for messages, so a further list section
  // needs its own names here as well as a case in described.
  const list_names& list = at.section == section_id::time_events  ? time_events
                           : at.section == section_id::swop_table ? swop_table
                                                                  : messages;
  if (end_mark) return list.closes;
  return numbered(list.line, at.item) + " (" + list.words + ")";
}

}  // namespace

std::string numbered(const char* name, std::size_t n) {
  std::string text = name;
  text += ' ';
  text += std::to_string(n);
  return text;
}

// The words, where words is not null, are built straight into their place.
static item_shape described(const item_position& at, bool end_mark, std::string* words) {
  // The one place where a section is matched to its rules. describe_item and described_shape both
  // come through here, so the shape is the same whether or not words are asked for.
  switch (at.section) {
    case section_id::none:
    case section_id::tables:  // no line is read there
      break;
    case section_id::ports:
      return port_words(at, end_mark, words);
    case section_id::general_settings:
      return general_item_words(at, end_mark, words);
    case section_id::time_events:
    case section_id::swop_table:
    case section_id::messages:
      if (words != nullptr) *words = list_words(at, end_mark);
      // The result of list_line_of is dereferenced unchecked, so it has to hold a value for each
      // of the three sections above.
      return list_line_shape(*list_line_of(at.section), end_mark);
    case section_id::device_types:
      return device_words(at, end_mark, words);
  }
  if (words != nullptr) *words = "a line outside every section";
  return value_shape();
}

item_words describe_item(const item_position& at, bool end_mark) {
  item_words found;
  // Only the shape part of found is assigned. The words, written through the pointer during the
  // same call, are left untouched.
  static_cast<item_shape&>(found) = described(at, end_mark, &found.words);
  const bool outside = at.section == section_id::none || at.section == section_id::tables;
  // Marks an end mark that stands where a value was due, such as one at a port's second item.
  // Those that close a list already have words of their own, and outside the sections no value is
  // expected.
  if (end_mark && !outside && !found.closes_list) found.words += ", given as an end mark: no value";
  return found;
}

item_shape described_shape(const item_position& at, bool end_mark) {
  return described(at, end_mark, nullptr);
}

std::string item_name(const item_position& at, bool end_mark) {
  // "port 2 modem text 1 (...)" becomes "port 2 modem text 1". Where there is no " (", find gives
  // npos and substr keeps the whole text.
  const std::string words = describe_item(at, end_mark).words;
  return words.substr(0, words.find(" ("));
}

std::string position_words(const item_position& at) {
  std::string words = section_words(at.section);
  // The article goes because the words open a position: "the ports" gives "ports, item 3 of port
  // 2".
  if (words.starts_with("the ")) words.erase(0, 4);
  // Returns before the item is added, since a line after the list belongs to no port.
  if (at.section == section_id::ports && at.after_list) return words + ", after the port list";
  words += ", item " + std::to_string(at.item);
  if (at.section == section_id::ports) words += " of port " + std::to_string(at.record);
  if (at.section == section_id::device_types) {
    words += " of device type " + std::to_string(at.record);
  }
  return words;
}

const char* section_words(section_id section) {
  switch (section) {
    case section_id::none:
    case section_id::tables:
      break;
    case section_id::ports:
      return "the ports";
    case section_id::general_settings:
      return "the general settings";
    case section_id::time_events:
      return "the time events";
    case section_id::swop_table:
      return "the swop table";
    case section_id::device_types:
      return "the device types";
    case section_id::messages:
      return "the messages";
  }
  return "the source";
}

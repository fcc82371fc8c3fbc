// item_words.cpp - names each line of a section as the sysop's manual does.
#include "source/item_words.h"

#include "layout/file_table.h"
#include "layout/general_items.h"

namespace {

constexpr unsigned modem_first_item = 3;  // after the port line and the description
constexpr unsigned modem_number_item = 9;
constexpr unsigned device_first_response_item = 7;

std::string numbered(const char* before, unsigned n, const char* after = "") {
  return before + std::to_string(n) + after;
}

item_words port_item(const item_position& at, bool end_mark) {
  const std::string port = std::to_string(at.record);
  if (at.after_list)
    return {"the default connection port's reference letter",
            false,
            false,
            number_width::any,
            false,
            false};
  if (at.item == 1) {
    if (end_mark)
      return {
          "the end mark that closes the port list", true, false, number_width::any, false, false};
    return {"the port line of port " + port +
                " (comm port, stop bits, baud rate, parity, type, reference letter, a number)",
            false,
            false,
            number_width::any,
            false,
            false};
  }
  if (at.item == 2) {
    return {"the description of port " + port, false, false, number_width::any, false, false};
  }
  if (at.item < modem_number_item) {
    return {numbered("modem text ", at.item - modem_first_item + 1, " of port ") + port,
            false,
            false,
            number_width::any,
            false,
            false};
  }
  if (at.item == modem_number_item) {
    return {"the modem number of port " + port, false, false, number_width::u8, false, false};
  }
  return {"a line after the modem block of port " + port,
          false,
          false,
          number_width::any,
          false,
          false};
}

item_words general_item_words(const item_position& at, bool end_mark) {
  if (at.item <= general_item_count) {
    const general_item& g = general_items[at.item - 1];
    return {std::string(g.name) + " (" + g.words + ")",
            false,
            false,
            g.width,
            g.entry >= 0 && role_of_entry(static_cast<std::size_t>(g.entry)) != file_role::none,
            g.role == general_role::ident_size};
  }
  if (end_mark)
    return {
        "the end mark that closes the master flags", true, false, number_width::any, false, false};
  return {numbered("master flag ", at.item - static_cast<unsigned>(general_item_count) - 1, " (Y sets it)"),
          false,
          false,
          number_width::any,
          false,
          false};
}

item_words device_item(const item_position& at, bool end_mark) {
  const std::string device = std::to_string(at.record);
  if (at.item == 1) {
    if (end_mark)
      return {"the end mark that closes the device types",
              true,
              false,
              number_width::any,
              false,
              false};
    return {"the first line of device type " + device + " (its number and Y or N)",
            false,
            false,
            number_width::u8,
            false,
            false};
  }
  if (at.item < device_first_response_item - 1) {
    return {numbered("text ", at.item - 1, " of device type ") + device,
            false,
            false,
            number_width::any,
            false,
            false};
  }
  if (at.item == device_first_response_item - 1) {
    return {
        "the fifth text of device type " + device, false, false, number_width::any, false, false};
  }
  if (end_mark)
    return {"the end mark that closes the input responses of device type " + device,
            true,
            true,
            number_width::any,
            false,
            false};
  return {
      numbered("input response ", at.item - device_first_response_item + 1, " of device type ") +
          device + " (a number and its text)",
      false,
      false,
      number_width::u8,
      false,
      false};
}

// A line of a list: "time event 3 (day, ...)", or the end mark that closes the list.
item_words list_item(const item_position& at, bool end_mark, const char* closes, const char* line,
                     const char* fields, number_width width) {
  if (end_mark) return {closes, true, false, number_width::any, false, false};
  return {numbered(line, at.item, fields), false, false, width, false, false};
}

}  // namespace

item_words describe_item(const item_position& at, bool end_mark) {
  item_words found{};
  switch (at.section) {
    case section_id::none:
      return {"a line outside every section", false, false, number_width::any, false, false};
    case section_id::ports:
      found = port_item(at, end_mark);
      break;
    case section_id::general_settings:
      found = general_item_words(at, end_mark);
      break;
    case section_id::time_events:
      found = list_item(at, end_mark, "the end mark that closes the time events", "time event ",
                        " (day, hour, minute, action and argument)", number_width::u8);
      break;
    case section_id::swop_table:
      found = list_item(at, end_mark, "the end mark that closes the swop table", "swop entry ",
                        " (one or two fields and marks)", number_width::any);
      break;
    case section_id::device_types:
      found = device_item(at, end_mark);
      break;
    case section_id::messages:
      found = list_item(at, end_mark, "the end mark that ends the messages", "message line ",
                        " (a number from 1 to 119 and its text)", number_width::i16);
      break;
  }
  if (end_mark && !found.closes_list) found.words += ", given as an end mark: no value";
  return found;
}

std::string position_words(const item_position& at) {
  std::string words = section_words(at.section);
  if (words.starts_with("the ")) words.erase(0, 4);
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

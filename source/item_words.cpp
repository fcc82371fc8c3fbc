// item_words.cpp - names each line of a section as the sysop's manual does.
#include "source/item_words.h"

namespace {

struct general_item {
  const char* words;
  number_width width;
  bool opened_file;
};

// The general settings line by line; the master flags follow the 31st line.
constexpr general_item general_items[] = {
    {"word 1 (a word for the board program)", number_width::any, false},
    {"word 2 (a word for the board program)", number_width::any, false},
    {"word 3 (a word for the board program)", number_width::any, false},
    {"text 1 (a text for the board program)", number_width::any, false},
    {"text 2 (a text for the board program)", number_width::any, false},
    {"text 3 (a text for the board program)", number_width::any, false},
    {"text 4 (a text for the board program)", number_width::any, false},
    {"text 5 (a text for the board program)", number_width::any, false},
    {"text 6 (a text for the board program)", number_width::any, false},
    // The user, temp and ident files are the ones zqksetup creates itself.
    {"the user file's name (file 1 of the file table)", number_width::any, true},
    {"the name of file 2 of the file table", number_width::any, false},
    {"the name of file 3 of the file table", number_width::any, false},
    {"the name of file 4 of the file table", number_width::any, false},
    {"the name of file 5 of the file table", number_width::any, false},
    {"the temp file's name (file 6 of the file table)", number_width::any, true},
    {"the name of file 7 of the file table", number_width::any, false},
    {"the name of file 8 of the file table", number_width::any, false},
    {"the name of file 9 of the file table", number_width::any, false},
    {"the name of file 10 of the file table", number_width::any, false},
    {"the ident file's name (file 11 of the file table)", number_width::any, true},
    {"the ident file's size in thousands of bytes", number_width::i16, false},
    {"the days before a normal message is killed", number_width::u8, false},
    {"the days before a private message is killed", number_width::u8, false},
    {"the days before a bulletin is killed", number_width::u8, false},
    {"the days a private message is kept", number_width::u8, false},
    {"the size of the first working table (prime1)", number_width::i16, false},
    {"the size of the second working table (prime2)", number_width::i16, false},
    {"the size of the mail mat", number_width::i16, false},
    {"a number for the board program", number_width::i16, false},
    {"a text for the board program", number_width::any, false},
    {"the at-bulletin replacement, one word of at most 6 characters", number_width::any, false},
};
constexpr unsigned general_item_count = sizeof general_items / sizeof general_items[0];
constexpr unsigned ident_size_item = 21;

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
    return {g.words, false, false, g.width, g.opened_file, at.item == ident_size_item};
  }
  if (end_mark)
    return {
        "the end mark that closes the master flags", true, false, number_width::any, false, false};
  return {numbered("master flag ", at.item - general_item_count - 1, " (Y sets it)"),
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

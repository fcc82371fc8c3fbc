// item_words.h - what each line of a section is read as, in the language's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "layout/item_table.h"
#include "source/line_shape.h"


// Where a line stands in its section. Ports and device types count their lines per
// record (a port, a device type); the other sections count lines from the section's start.
struct item_position {
  section_id section;
  unsigned record;  // 1 for the first port or device type; 0 where there are none
  unsigned item;    // 1 for the record's or section's first line
  bool after_list;  // the port list's end mark has been read: the default-port line
};

// What the line at a position is read as, without the words that say so.
struct item_shape {
  bool closes_list;    // an end mark here closes a list, not a value
  bool closes_record;  // ... and the next line begins the next record
  number_width width;  // for a number line
  bool opened_file;    // a file name that zqksetup opens itself
  bool ident_size;     // the line whose value sets the ident file's size
  line_shape shape = line_shape::text;  // what the line is read as
  bool in_list = false;  // one of a list's lines, which are alike and come in any number
};

struct item_words : item_shape {
  std::string words;  // "the ident file's size in thousands of bytes, 100 or more"
};

// What the line at position is read as; end_mark tells whether the line is an end mark.
item_words describe_item(const item_position& position, bool end_mark);

// The sections that are lists: their lines are alike, told apart by their number alone.
struct list_line {
  number_width width;
  line_shape shape;
};
// A list section's line; null for a section that is no list.
inline const list_line* list_line_of(section_id section) {
  static constexpr list_line time_event_line{number_width::u8, line_shape::time_event};
  static constexpr list_line swop_line{number_width::any, line_shape::swop_entry};
  static constexpr list_line message_line{number_width::i16, line_shape::numbered_text};
  switch (section) {
    case section_id::time_events:
      return &time_event_line;
    case section_id::swop_table:
      return &swop_line;
    case section_id::messages:
      return &message_line;
    default:
      return nullptr;
  }
}
// What a line of a list is read as: a value of the list, or the end mark that closes it.
inline item_shape list_line_shape(const list_line& list, bool end_mark) {
  if (end_mark) return {true, false, number_width::any, false, false, line_shape::end_mark};
  return {false, false, list.width, false, false, list.shape, true};
}

// describe_item without its words, for a section that is no list.
item_shape described_shape(const item_position& position, bool end_mark);
// describe_item without its words, for each line read: words are built when they are told.
// Inline, as a list's lines, most of a large source, are told at once.
inline item_shape describe_shape(const item_position& position, bool end_mark) {
  if (const list_line* list = list_line_of(position.section)) {
    return list_line_shape(*list, end_mark);
  }
  return described_shape(position, end_mark);
}

// "master flag 4", "port 2 description": the item's name, without what it is.
std::string item_name(const item_position& position, bool end_mark);

// "general settings, item 21" or "ports, item 2 of port 1".
std::string position_words(const item_position& position);

// "port 2", "device type 3", "message 17": a record or line by its number, as every tool
// names it.
std::string numbered(const char* name, std::size_t n);

// "the general settings", "the ports", ...
const char* section_words(section_id section);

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
// The same without its words, for each line read: words are built when they are told.
item_shape describe_shape(const item_position& position, bool end_mark);

// "master flag 4", "port 2 description": the item's name, without what it is.
std::string item_name(const item_position& position, bool end_mark);

// "general settings, item 21" or "ports, item 2 of port 1".
std::string position_words(const item_position& position);

// "port 2", "device type 3", "message 17": a record or line by its number, as every tool
// names it.
std::string numbered(const char* name, std::size_t n);

// "the general settings", "the ports", ...
const char* section_words(section_id section);

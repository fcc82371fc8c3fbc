// config_items.h - a checked configuration as a list of items: what the diff compares and
// the budget adds up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "layout/item_table.h"
#include "show/config_check.h"

// "ports", "general settings", ...: a part of the string area, by the section that fills it.
const char* area_section_name(section_id section);

struct config_item {
  std::string group;  // the record the item belongs to ("port 2", "message 17"); "" for none
  std::string name;   // as the listing names it; "" for bytes that only the budget counts
  std::string value;  // in the listing's form
  section_id section;
  const char* part;    // what the area bytes are ("records", "texts"), for the budget
  std::size_t offset;  // the area bytes the item takes; length 0 for a header value
  std::size_t length;
  std::string follows = {};  // the item whose value decides this one's (a port's type), if any
};

// Every item of a checked file, in the listing's order. A text is the item, not its offset.
std::vector<config_item> config_items(const show_run& run);

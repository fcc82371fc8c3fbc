// config_items.h - a checked configuration as a list of items: what the diff compares and
// the budget adds up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "show/config_check.h"

// The parts of the string area, in the order the compiler fills it.
enum class area_section { start, ports, general, events, swop_table, devices, messages, tables };
inline constexpr std::size_t area_section_count = 8;

// "ports", "general settings", ...
const char* area_section_name(area_section section);

struct config_item {
  std::string group;  // the record the item belongs to ("port 2", "message 17"); "" for none
  std::string name;   // as the listing names it; "" for bytes that only the budget counts
  std::string value;  // in the listing's form
  area_section section;
  const char* part;    // what the area bytes are ("records", "texts"), for the budget
  std::size_t offset;  // the area bytes the item takes; length 0 for a header value
  std::size_t length;
};

// Every item of a checked file, in the listing's order. A text is the item, not its offset.
std::vector<config_item> config_items(const show_run& run);

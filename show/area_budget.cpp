// area_budget.cpp - adds up where the bytes of the string area go.
#include "show/area_budget.h"

#include <cstring>
#include <vector>

#include "io/terminal_text.h"
#include "show/config_items.h"
#include "source/string_area.h"

namespace {

struct budget_part {
  section_id section;
  const char* name;
  std::size_t items;
  std::size_t bytes;
};

struct budget {
  std::vector<budget_part> parts;
  std::vector<int> owner;  // per area byte: the part that counted it, or -1

  std::size_t part(section_id section, const char* name) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].section == section && std::strcmp(parts[i].name, name) == 0) return i;
    }
    parts.push_back({section, name, 0, 0});
    return parts.size() - 1;
  }

  // Counts the bytes nobody counted yet; two items at one offset share their bytes.
  void claim(std::size_t index, std::size_t offset, std::size_t length) {
    ++parts[index].items;
    for (std::size_t at = offset; at < offset + length && at < owner.size(); ++at) {
      if (owner[at] >= 0) continue;
      owner[at] = static_cast<int>(index);
      ++parts[index].bytes;
    }
  }
};

// Bytes that no item takes, such as the text of a message given twice before its last line,
// belong to the section of the item that follows them.
void claim_leftovers(budget& b, const show_run& run) {
  std::size_t at = 0;
  while (at < b.owner.size()) {
    if (b.owner[at] >= 0) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < b.owner.size() && b.owner[end] < 0) ++end;
    section_id section = section_id::tables;
    if (end < b.owner.size()) {
      section = b.parts[static_cast<std::size_t>(b.owner[end])].section;
    } else if (at > 0) {
      section = b.parts[static_cast<std::size_t>(b.owner[at - 1])].section;
    }
    const std::size_t index = b.part(section, "texts nothing refers to");
    const std::size_t before = b.parts[index].items;
    b.claim(index, at, end - at);
    // One per text in the run of bytes.
    std::size_t texts = 0;
    for (std::size_t i = at; i < end; ++i) texts += run.area[i] == 0 ? 1 : 0;
    b.parts[index].items = before + (texts == 0 ? 1 : texts);
    at = end;
  }
}

}  // namespace

void print_area_budget(const show_run& run) {
  budget b;
  b.owner.assign(run.area_size, -1);
  for (const config_item& item : config_items(run)) {
    if (item.length == 0) continue;
    b.claim(b.part(item.section, item.part), item.offset, item.length);
  }
  claim_leftovers(b, run);

  std::FILE* out = run.out;
  const std::size_t limit = string_area_bytes;
  std::fprintf(out, "%s: string area of %zu bytes, limit %zu\n", terminal_text(run.name).c_str(),
               run.area_size, limit);
  std::fprintf(out, "  %-26s%6s%12s\n", "", "items", "bytes");
  for (std::size_t s = 0; s < section_count; ++s) {
    const section_id section = static_cast<section_id>(s);
    std::size_t total = 0;
    for (const budget_part& p : b.parts) total += p.section == section ? p.bytes : 0;
    std::fprintf(out, "  %-32s%12zu\n", area_section_name(section), total);
    if (section == section_id::none) continue;
    for (const budget_part& p : b.parts) {
      if (p.section != section) continue;
      if (section == section_id::tables) {
        std::fprintf(out, "    %-30s%12zu\n", p.name, p.bytes);
      } else {
        std::fprintf(out, "    %-24s%6zu%12zu\n", p.name, p.items, p.bytes);
      }
    }
  }
  std::fprintf(out, "  %-32s%12zu\n", "used (area size)", run.area_size);
  std::fprintf(out, "  %-32s%12zu\n", "limit", limit);
  if (run.area_size <= limit) {
    std::fprintf(out, "  %-32s%12zu\n", "left", limit - run.area_size);
  } else {
    std::fprintf(out, "  %-32s%12zu\n", "over the limit by", run.area_size - limit);
  }
}

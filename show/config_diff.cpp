// config_diff.cpp - compares two compiled configurations item by item, as the listing names them.
#include "show/config_diff.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "io/terminal_text.h"
#include "layout/file_table.h"
#include "show/config_file.h"
#include "show/config_items.h"

namespace {

// One file's items in listing order, with an index into them by name, and the records (groups)
// they belong to. by_name holds positions in items, so items must not be reordered once it is
// filled.
struct named_items {
  std::vector<config_item> items;
  std::map<std::string, std::size_t> by_name;
  std::set<std::string> groups;
};

named_items name_items(const show_run& run) {
  named_items named;
  for (config_item& item : config_items(run)) {
    // Noted before unnamed items are dropped, so a record counts as present even if none of its
    // items has a name.
    if (!item.group.empty()) named.groups.insert(item.group);
    if (item.name.empty()) continue;
    // size() is the place the item is about to get, and the name must be copied before the move
    // below empties it. When a name comes twice, emplace keeps the first place.
    named.by_name.emplace(item.name, named.items.size());
    named.items.push_back(std::move(item));
  }
  return named;
}

// Items of one file that the other lacks: one line for a whole record, else one per item.
unsigned print_only_in(const named_items& these, const named_items& others, const char* name,
                       std::FILE* out) {
  unsigned lines = 0;
  std::set<std::string> named_groups;
  for (const config_item& item : these.items) {
    if (!item.group.empty() && others.groups.count(item.group) == 0) {
      // insert tells whether the group is new. A record of 20 items that the other file lacks
      // prints one line at its first item, and the other 19 print nothing.
      if (named_groups.insert(item.group).second) {
        std::fprintf(out, "%s: only in %s\n", item.group.c_str(), terminal_text(name).c_str());
        ++lines;
      }
    } else if (others.by_name.count(item.name) == 0) {
      std::fprintf(out, "%s: only in %s\n", item.name.c_str(), terminal_text(name).c_str());
      ++lines;
    }
  }
  return lines;
}

bool same_file_ids(const config_header& a, const config_header& b) {
  for (std::size_t k = 0; k < file_table_entries; ++k) {
    if (a.file_table[k].file_id != b.file_table[k].file_id) return false;
  }
  return true;
}

// With every item alike, a byte that still differs lies where no item looks: a text that
// nothing refers to, or a value that no source line can give.
bool print_first_other_byte(const show_run& a, const show_run& b, std::FILE* out) {
  const std::size_t ids_from = header_offset::file_table;
  const std::size_t ids_to = ids_from + file_table_entries * file_entry_bytes;
  const std::size_t common = a.file_size < b.file_size ? a.file_size : b.file_size;
  std::size_t at = 0;
  for (; at < common; ++at) {
    // Below ids_from the unsigned difference wraps to a meaningless value, which does no harm
    // because id_byte also asks for at >= ids_from.
    const std::size_t in_entry = (at - ids_from) % file_entry_bytes;
    const bool id_byte = at >= ids_from && at < ids_to && in_entry >= file_entry_field::file_id &&
                         in_entry < file_entry_field::file_id + file_id_bytes;
    // File id bytes are passed over, since they differ from compile to compile and would hide the
    // byte looked for.
    if (!id_byte && a.file[at] != b.file[at]) break;
  }
  // The whole length was compared: the files are alike but for their ids, and nothing is printed.
  if (at == common && a.file_size == b.file_size) return false;
  if (at == common) {
    std::fprintf(out, "file size: %zu -> %zu, in bytes that no item names\n", a.file_size,
                 b.file_size);
  } else if (at < config_header_bytes) {
    std::fprintf(out, "header byte %zu: %u -> %u, which no item names\n", at, a.file[at],
                 b.file[at]);
  } else {
    std::fprintf(out, "area byte %zu: %u -> %u, which no item names\n", at - config_header_bytes,
                 a.file[at], b.file[at]);
  }
  return true;
}

// An item that follows from another (a port's type word and byte, from its type) is told by
// that one when it changed.
bool follows_a_change(const config_item& item, const named_items& old_items,
                      const named_items& new_items) {
  if (item.follows.empty()) return false;
  const auto was = old_items.by_name.find(item.follows);
  const auto now = new_items.by_name.find(item.follows);
  // When either file lacks the item followed, nothing else would tell of the change, so the item
  // is not held back.
  return was != old_items.by_name.end() && now != new_items.by_name.end() &&
         old_items.items[was->second].value != new_items.items[now->second].value;
}

}  // namespace

// Tells changed items first, then those on one side only, and looks at raw bytes only when neither
// gave a line. The count of lines decides the result.
int diff_config_files(const char* old_name, const char* new_name, std::FILE* out,
                      std::FILE* errors) {
  // Both files stay loaded to the end, because the byte comparison and the closing note still read
  // them after the items are made.
  auto old_file = std::make_unique<loaded_config>();
  auto new_file = std::make_unique<loaded_config>();
  if (!load_config_file(old_name, *old_file, out, errors) ||
      !load_config_file(new_name, *new_file, out, errors)) {
    return diff_trouble;
  }
  const named_items old_items = name_items(old_file->run);
  const named_items new_items = name_items(new_file->run);

  unsigned lines = 0;
  for (const config_item& item : old_items.items) {
    const auto found = new_items.by_name.find(item.name);
    // Left to print_only_in, which can tell a whole missing record in one line.
    if (found == new_items.by_name.end()) continue;
    const config_item& now = new_items.items[found->second];
    if (now.value == item.value || follows_a_change(item, old_items, new_items)) continue;
    std::fprintf(out, "%s: %s -> %s\n", item.name.c_str(), item.value.c_str(), now.value.c_str());
    ++lines;
  }
  // Called once each way round, as each call finds only what the second set lacks.
  lines += print_only_in(old_items, new_items, old_name, out);
  lines += print_only_in(new_items, old_items, new_name, out);
  if (lines == 0 && print_first_other_byte(old_file->run, new_file->run, out)) ++lines;

  const config_header& a = old_file->run.header;
  const config_header& b = new_file->run.header;
  // The note is not added to lines: two compiles that differ only in their ids print it and still
  // give diff_same.
  if (!same_file_ids(a, b)) {
    std::fprintf(out,
                 "note: the file ids are stamps of each compile and are not compared "
                 "(user file id %08lX in %s, %08lX in %s)\n",
                 static_cast<unsigned long>(a.file_table[user_file_entry].file_id),
                 terminal_text(old_name).c_str(),
                 static_cast<unsigned long>(b.file_table[user_file_entry].file_id),
                 terminal_text(new_name).c_str());
  }
  return lines == 0 ? diff_same : diff_differ;
}

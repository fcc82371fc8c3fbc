// decompile_general.cpp - the general settings of a recovered source, row by row, and the
// master flags after them.
#include <cstring>

#include "layout/general_items.h"
#include "show/decompile_sections.h"

static void number_line(source_state& st, long value, const char* what) {
  const std::string token = decimal(value);
  emit_tokens(st, &token, 1, what, line_shape::number);
}

// The comment over a row: its heading, which begins a group of words, texts or file names,
// else the row's own name; nothing over the rest of its group.
static void general_comment(source_state& st, std::size_t row) {
  const general_item& item = general_items[row];
  if (item.heading != nullptr) return comment(st, "%s", item.heading);
  const char* before = row > 0 ? general_items[row - 1].part : nullptr;
  if (item.part != nullptr && before != nullptr && std::strcmp(item.part, before) == 0) return;
  comment(st, "%c%s.", item.name[0] - 'a' + 'A', item.name + 1);
}

static void write_number_item(source_state& st, const general_item& item) {
  const long value = general_number(st.run->header, item);
  if (item.refusal != nullptr && (value < item.low || value > item.high)) {
    problem(st, "%s %ld, outside %d to %d", item.name, value, item.low, item.high);
  }
  number_line(st, value, item.name);
}

static void write_token_item(source_state& st, const general_item& item) {
  const std::uint8_t* bytes = general_bytes(st.run->header, item);
  std::size_t length = 0;
  while (length < at_bulletin_bytes && bytes[length] != 0) ++length;
  for (std::size_t i = length; i < at_bulletin_bytes; ++i) {
    if (bytes[i] != 0) {
      problem(st, "%s: a byte after its end", item.name);
      break;
    }
  }
  const std::string token(reinterpret_cast<const char*>(bytes), length);
  emit_tokens(st, &token, length == 0 ? 0 : 1, item.name, line_shape::word);
}

// The list ends at its end mark, or by itself after the 32nd line.
static void write_master_flags(source_state& st) {
  const config_header& h = st.run->header;
  comment(st, "Master flags, bit 0 first.");
  int lines = 0;
  for (int bit = 0; bit < max_master_flags; ++bit) {
    if ((h.master_flags >> bit & 1) != 0) lines = bit + 1;
  }
  for (int bit = 0; bit < lines; ++bit) emit_line(st, (h.master_flags >> bit & 1) != 0 ? "Y" : "N");
  if (lines < max_master_flags) emit_end_mark(st);
}

void write_general(source_state& st) {
  for (std::size_t row = 0; row < general_item_count; ++row) {
    const general_item& item = general_items[row];
    general_comment(st, row);
    by_reader(
        item.reader,
        [&] {
          value_text(st, reader::word, general_offset(st.run->header, item), item.name,
                     item.entry >= 0 ? line_shape::file_name : line_shape::word);
        },
        [&] { value_text(st, reader::line_text, general_offset(st.run->header, item), item.name); },
        [&] { write_number_item(st, item); }, [&] { write_token_item(st, item); });
  }
  write_master_flags(st);
}

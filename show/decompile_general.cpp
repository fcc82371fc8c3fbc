// decompile_general.cpp - the general settings of a recovered source, row by row, and the
// master flags after them.
#include <cstring>

#include "layout/general_items.h"
#include "show/decompile_sections.h"

static void number_line(source_state& st, long value, const char* what) {
  const std::string token = decimal(value);
  emit_tokens(st, &token, 1, what);
}

// The comment over a row: a heading over each group of words, texts and file names, else
// the row's own name.
static void general_comment(source_state& st, std::size_t row) {
  static constexpr struct {
    const char* name;
    const char* heading;
  } headings[] = {
      {"word 1", "General settings: three words."},
      {"general text 1", "Six texts."},
      {"file table 0", "The eleven files: 0 the user file, 5 the temp file, 10 the ident file."},
  };
  const general_item& item = general_items[row];
  for (const auto& h : headings) {
    if (std::strcmp(h.name, item.name) == 0) return comment(st, "%s", h.heading);
  }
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

static void write_at_bulletin(source_state& st) {
  const config_header& h = st.run->header;
  std::size_t length = 0;
  while (length < at_bulletin_bytes && h.at_bulletin_replacement[length] != 0) ++length;
  for (std::size_t i = length; i < at_bulletin_bytes; ++i) {
    if (h.at_bulletin_replacement[i] != 0) {
      problem(st, "at-bulletin replacement: a byte after its end");
      break;
    }
  }
  const std::string replacement(reinterpret_cast<const char*>(h.at_bulletin_replacement), length);
  emit_tokens(st, &replacement, length == 0 ? 0 : 1, "at-bulletin replacement");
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
    switch (item.reader) {
      case item_reader::word:
        value_text(st, reader::word, general_offset(st.run->header, item), item.name);
        break;
      case item_reader::line_text:
        value_text(st, reader::line_text, general_offset(st.run->header, item), item.name);
        break;
      case item_reader::number:
        write_number_item(st, item);
        break;
      case item_reader::token:
        write_at_bulletin(st);
        break;
    }
  }
  write_master_flags(st);
}


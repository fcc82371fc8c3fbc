// swop_table.cpp - compiles the swop table: a flag byte and one or two six-byte fields per line.
#include "sections/swop_table.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sections/compile_run.h"
#include "source/line_reader.h"
#include "source/source_run.h"
#include "source/string_area.h"
#include "source/tokenizer.h"

// First six characters of a token of length bytes, NUL-padded; no NUL when it has six or
// more.
static void put_swop_field(unsigned char* out, const char* text, std::size_t length) {
  if (length >= swop_field_bytes) {
    std::memcpy(out, text, swop_field_bytes);
    return;
  }
  std::memcpy(out, text, length);
  std::memset(out + length, 0, swop_field_bytes - length);
}

static void compile_swop_line(compile_run& run) {
  tokenize_line(run.token_list, run.comment_char, run.line_buffer);
  const token_list& list = run.token_list;
  unsigned flags = swop_flags_start;
  std::uint8_t fields[2] = {0, 0};  // the fields' tokens
  unsigned field_count = 0;
  int third = -1;  // a third field's token, refused

  for (std::uint8_t t = 0; t < list.token_count; ++t) {
    const char* token = list.token[t];
    if (is_swop_mark(token[0])) {
      flags = with_swop_mark(flags, token[0]);
      continue;
    }
    if (field_count == 2) {
      third = t;
      break;
    }
    fields[field_count++] = t;
  }
  report_swop_fields(run, fields, field_count);
  if (third >= 0) {
    std::fprintf(run.out, "bad field %s\n", list.token[third]);
    fatal_error(run, swop_bad_fields);
  }
  flags = settle_swop_flags(flags, field_count);
  if (field_count == 0) {
    report_swop_without_field(run);
    fields[0] = 0;  // a line of marks takes its first mark as the field
  }

  unsigned char* entry = area_at(run, area_reserve(run, swop_entry_bytes(flags)));
  put_u8(entry, static_cast<std::uint8_t>(flags));
  put_swop_field(entry + 1, list.token[fields[0]], list.token_length[fields[0]]);
  if (field_count == 2) {
    put_swop_field(entry + 1 + swop_field_bytes, list.token[fields[1]],
                   list.token_length[fields[1]]);
  }
}

void parse_swop_table(compile_run& run) {
  report_section(run, section_id::swop_table);
  line_found found = next_section_line(run);
  run.header.swop_table_offset = run.area_used;
  while (found != line_found::end_mark) {
    // At the end of the input next_line keeps giving an empty line, which would be
    // compiled as an entry again and again until the area overflowed.
    if (found == line_found::end_of_input) fatal_error(run, swop_no_end_mark);
    compile_swop_line(run);
    found = next_section_line(run);
  }
  area_reserve(run, 1);  // the zero byte that ends the table
}

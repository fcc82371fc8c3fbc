// general_settings.cpp - words, texts, the file table, limits and master flags.
#include "sections/general_settings.h"

#include <cstdio>
#include <cstring>

#include "sections/compile_run.h"
#include "source/field_readers.h"
#include "source/source_run.h"
#include "source/tokenizer.h"

int random15(compile_run& run) {
  run.random_state = run.random_state * 1103515245u + 12345u;
  return static_cast<int>((run.random_state >> 16) & 0x7FFFu);
}

std::uint32_t make_file_id(compile_run& run) {
  const std::uint32_t r = static_cast<std::uint32_t>(random15(run));
  --run.id_counter;
  return (r << 16) ^ r ^ run.start_time ^ run.id_counter;
}

// Reads one number row; the range test sees the value as it is stored.
static void read_number_item(compile_run& run, const general_item& item) {
  const std::int16_t value = read_number(run);
  const header_ref at = item.field(run.header);
  const int stored = at.u8 != nullptr ? int{static_cast<std::uint8_t>(value)} : int{value};
  if (item.refusal != nullptr && (stored < item.low || stored > item.high)) {
    refuse_value(run, 0, item.refusal);
  }
  if (at.u8 != nullptr) *at.u8 = static_cast<std::uint8_t>(stored);
  if (at.i16 != nullptr) *at.i16 = value;
}

// The at-bulletin replacement: the first token of its line, padded with NULs.
static void read_token_item(compile_run& run, const general_item& item) {
  next_line(run);
  tokenize_line(run.token_list, run.comment_char, run.line_buffer);
  report_fields_read(run, 1);
  const char* replacement = run.token_list.token[0];
  std::size_t length = std::strlen(replacement);
  if (length > at_bulletin_bytes) {
    refuse_value(run, 0, item.refusal);
    length = at_bulletin_bytes;  // read on (under --check) as if cut
  }
  std::uint8_t* field = item.field(run.header).bytes;
  std::memset(field, 0, at_bulletin_bytes);
  std::memcpy(field, replacement, length);  // no NUL when all 6 are used
}

void parse_general_settings(compile_run& run) {
  config_header& h = run.header;
  report_section(run, section_id::general_settings);
  for (const general_item& item : general_items) {
    by_reader(
        item.reader, [&] { *item.field(h).u16 = read_word(run); },
        [&] { *item.field(h).u16 = read_line_text(run); }, [&] { read_number_item(run, item); },
        [&] { read_token_item(run, item); });
    // The ids are made in entry order, one after each name.
    if (item.entry >= 0) h.file_table[item.entry].file_id = make_file_id(run);
  }

  // The list ends at its end mark or after its 32nd line, whichever comes first; at the
  // end of the input the loop runs out its turns. A line of Y sets its flag, as read_flag
  // reads it.
  h.master_flags = 0;
  for (int i = 0; i < max_master_flags; ++i) {
    const line_found found = next_section_line(run);
    report_flag(run);
    if (found == line_found::end_mark) break;
    if (run.line_buffer[0] == 'Y') h.master_flags |= std::uint32_t{1} << i;
  }
  std::fprintf(run.out, "Master flags $%8.8lX\n", static_cast<unsigned long>(h.master_flags));
}

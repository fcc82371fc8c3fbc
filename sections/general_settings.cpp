// general_settings.cpp - words, texts, the file table, limits and master flags.
#include "sections/general_settings.h"

#include <cstdio>
#include <cstring>

#include "compile/compile_run.h"
#include "source/diagnostics.h"
#include "source/field_readers.h"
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

// Reads a day count into an 8-bit field; the range test sees only the stored low 8 bits.
static std::uint8_t read_days(compile_run& run, unsigned low, unsigned high, const char* message) {
  const std::uint8_t days = static_cast<std::uint8_t>(read_number(run));
  if (days < low || days > high) fatal_error(run, message);
  return days;
}

// Reads a signed 16-bit value that must be at least minimum.
static std::int16_t read_at_least(compile_run& run, int minimum, const char* message) {
  const std::int16_t value = read_number(run);
  if (value < minimum) fatal_error(run, message);
  return value;
}

void parse_general_settings(compile_run& run) {
  config_header& h = run.header;
  begin_section(run, section_id::general_settings);
  for (std::uint16_t& word : h.word_settings) word = read_word(run);
  for (std::uint16_t& text : h.text_settings_1_4) text = read_line_text(run);
  for (std::uint16_t& text : h.text_settings_5_6) text = read_line_text(run);
  for (file_entry& entry : h.file_table) {
    entry.name_offset = read_word(run);
    entry.file_id = make_file_id(run);
  }

  h.ident_file_kilobytes = read_at_least(run, min_ident_file_kilobytes, "Minimum file size 100k");
  h.normal_kill_days =
      read_days(run, min_kill_days, max_kill_days, "Out of range Range on normal days kill");
  h.private_kill_days =
      read_days(run, min_kill_days, max_kill_days, "Out of range Range on PRIVATE days kill");
  h.bulletin_kill_days =
      read_days(run, min_kill_days, max_kill_days, "Out of range Range on bulletin days kill");
  h.private_keep_days =
      read_days(run, 0, max_private_keep_days, "Out of range Range on Private keep days (Max 20)");
  h.prime1 = read_at_least(run, min_table_entries, "Sorry minimum prime1 is 300");
  h.prime2 = read_at_least(run, min_table_entries, "Sorry minimum prime2 is 300");
  h.mail_mat_size = read_at_least(run, min_table_entries, "Sorry minimum mail mat is 300");
  h.number_after_mail_mat = read_number(run);
  h.text_after_numbers = read_line_text(run);

  next_line(run);
  tokenize_line(run.token_list, run.comment_char, run.line_buffer);
  const char* replacement = run.token_list.token[0];
  const std::size_t length = std::strlen(replacement);
  if (length > at_bulletin_bytes) fatal_error(run, "At bulletin replacement too long");
  std::memset(h.at_bulletin_replacement, 0, at_bulletin_bytes);
  std::memcpy(h.at_bulletin_replacement, replacement, length);  // no NUL when all 6 are used

  // The list ends at its end mark or after its 32nd line, whichever comes first; at the
  // end of the input section_end stays clear and the loop runs out its turns.
  h.master_flags = 0;
  run.section_end = false;
  for (int i = 0; i < max_master_flags && !run.section_end; ++i) {
    if (read_flag(run)) h.master_flags |= std::uint32_t{1} << i;
  }
  std::fprintf(run.out, "Master flags $%8.8lX\n", static_cast<unsigned long>(h.master_flags));
}

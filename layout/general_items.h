// general_items.h - the general settings, one row per source line, in source order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/item_table.h"

// The ranges the general settings are held to; numbers are tested on their stored value.
inline constexpr int min_ident_file_kilobytes = 100;
inline constexpr int min_kill_days = 2;
inline constexpr int max_kill_days = 90;
inline constexpr int max_private_keep_days = 20;
inline constexpr int min_table_entries = 300;  // prime1, prime2 and the mail mat
inline constexpr int max_master_flags = 32;
inline constexpr char master_flag_name[] = "master flag";  // "master flag 4", from bit 0
inline constexpr int i16_low = -32768;
inline constexpr int i16_high = 32767;

enum class general_role : std::uint8_t { none, file_name, ident_size };

struct general_item {
  const char* name;     // as every tool prints it: "normal kill days", "file table 0"
  const char* words;    // what the line is, for --explain
  item_reader reader;
  number_width width;   // how a number is stored
  int low;              // a number outside low to high is refused, when refusal is set
  int high;
  const char* refusal;  // the compiler's message; nullptr for a value never refused
  header_field field;
  header_reader read;
  general_role role;
  std::int8_t entry;        // the file-table entry of a file name, else -1
  const char* part;         // what its area bytes are, for the budget
  const char* list_before;  // the listing prints these around the value
  const char* list_after;
  const char* heading = nullptr;  // the decompiled source's comment over the group it begins
};

#define ZQK_AT(member)                                       \
  [](config_header& h) { return ref_of(h.member); },         \
      [](const config_header& h) { return view_of(h.member); }
#define ZQK_TEXT(name, words, reader, member, part, before, after, ...)                         \
  {name, words, item_reader::reader, number_width::any, 0, 0, nullptr, ZQK_AT(member),        \
   general_role::none, -1, part, before, after __VA_OPT__(, ) __VA_ARGS__}
#define ZQK_FILE(k, words, ...)                                                                \
  {"file table " #k, words, item_reader::word, number_width::any, 0, 0, nullptr,              \
   ZQK_AT(file_table[k].name_offset), general_role::file_name, k, "file names", nullptr, nullptr \
   __VA_OPT__(, ) __VA_ARGS__}
#define ZQK_NUMBER(name, words, width, low, high, refusal, member, role, before, after)         \
  {name, words, item_reader::number, number_width::width, low, high, refusal, ZQK_AT(member), \
   general_role::role, -1, nullptr, before, after}

// The master flags follow the last row: up to 32 flag lines, a list the rows cannot say.
// A source may end anywhere after the mail mat and still compile: every row after that point
// then reads an empty line, a number as 0. So a row added at the end must accept 0 (a low of
// 0 or below, or no refusal), or such sources stop compiling.
// The six texts lie in the header as 5, 6, 1, 2, 3, 4, and in the source in order.
inline constexpr general_item general_items[] = {
    ZQK_TEXT("word 1", "a word for the board program", word, word_settings[0], "words", "  words ", "",
             "General settings: three words."),
    ZQK_TEXT("word 2", "a word for the board program", word, word_settings[1], "words", " ", ""),
    ZQK_TEXT("word 3", "a word for the board program", word, word_settings[2], "words", " ", "\n"),
    ZQK_TEXT("general text 1", "a text for the board program", line_text, text_settings_1_4[0], "texts", "  text 1 ", "\n",
             "Six texts."),
    ZQK_TEXT("general text 2", "a text for the board program", line_text, text_settings_1_4[1], "texts", "  text 2 ", "\n"),
    ZQK_TEXT("general text 3", "a text for the board program", line_text, text_settings_1_4[2], "texts", "  text 3 ", "\n"),
    ZQK_TEXT("general text 4", "a text for the board program", line_text, text_settings_1_4[3], "texts", "  text 4 ", "\n"),
    ZQK_TEXT("general text 5", "a text for the board program", line_text, text_settings_5_6[0], "texts", "  text 5 ", "\n"),
    ZQK_TEXT("general text 6", "a text for the board program", line_text, text_settings_5_6[1], "texts", "  text 6 ", "\n"),
    ZQK_FILE(0, "the user file's name",
             "The eleven files: 0 the user file, 5 the temp file, 10 the ident file."),
    ZQK_FILE(1, "a file name for the board program"),
    ZQK_FILE(2, "a file name for the board program"),
    ZQK_FILE(3, "a file name for the board program"),
    ZQK_FILE(4, "a file name for the board program"),
    ZQK_FILE(5, "the temp file's name"),
    ZQK_FILE(6, "a file name for the board program"),
    ZQK_FILE(7, "a file name for the board program"),
    ZQK_FILE(8, "a file name for the board program"),
    ZQK_FILE(9, "a file name for the board program"),
    ZQK_FILE(10, "the ident file's name"),
    ZQK_NUMBER("ident file kilobytes", "the ident file's size in thousands of bytes", i16,
               min_ident_file_kilobytes, i16_high, "Minimum file size 100k",
               ident_file_kilobytes, ident_size, "  ident file ", " kilobytes\n"),
    ZQK_NUMBER("normal kill days", "the days before a normal message is killed", u8,
               min_kill_days, max_kill_days, "Out of range Range on normal days kill",
               normal_kill_days, none, "  kill days: normal ", ""),
    ZQK_NUMBER("private kill days", "the days before a private message is killed", u8,
               min_kill_days, max_kill_days, "Out of range Range on PRIVATE days kill",
               private_kill_days, none, ", private ", ""),
    ZQK_NUMBER("bulletin kill days", "the days before a bulletin is killed", u8,
               min_kill_days, max_kill_days, "Out of range Range on bulletin days kill",
               bulletin_kill_days, none, ", bulletin ", ""),
    ZQK_NUMBER("private keep days", "the days a private message is kept", u8, 0,
               max_private_keep_days, "Out of range Range on Private keep days (Max 20)",
               private_keep_days, none, "; private keep days ", "\n"),
    ZQK_NUMBER("prime1", "the size of the first working table", i16, min_table_entries,
               i16_high, "Sorry minimum prime1 is 300", prime1, none, "  prime1 ", ""),
    ZQK_NUMBER("prime2", "the size of the second working table", i16, min_table_entries,
               i16_high, "Sorry minimum prime2 is 300", prime2, none, ", prime2 ", ""),
    ZQK_NUMBER("mail mat size", "the size of the mail mat", i16, min_table_entries, i16_high,
               "Sorry minimum mail mat is 300", mail_mat_size, none, ", mail mat size ", "\n"),
    ZQK_NUMBER("number after mail mat", "a number for the board program", i16, i16_low,
               i16_high, nullptr, number_after_mail_mat, none, "  number after mail mat ", "\n"),
    ZQK_TEXT("text after numbers", "a text for the board program", line_text, text_after_numbers,
             "texts", "  text after numbers ", "\n"),
    {"at-bulletin replacement", "one word of at most 6 characters", item_reader::token,
     number_width::any, 0, 0, "At bulletin replacement too long",
     ZQK_AT(at_bulletin_replacement), general_role::none, -1, nullptr,
     "  at-bulletin replacement ", "\n"},
};
#undef ZQK_NUMBER
#undef ZQK_FILE
#undef ZQK_TEXT
#undef ZQK_AT
inline constexpr std::size_t general_item_count = sizeof general_items / sizeof general_items[0];

// The value a number row holds.
inline long general_number(const config_header& header, const general_item& item) {
  const header_view at = item.read(header);
  return at.u8 != nullptr ? long{*at.u8} : at.i16 != nullptr ? long{*at.i16} : 0;
}

// The area offset a text or file-name row holds.
inline std::uint16_t general_offset(const config_header& header, const general_item& item) {
  const header_view at = item.read(header);
  return at.u16 != nullptr ? *at.u16 : 0;
}

// The at_bulletin_bytes a token row holds.
inline const std::uint8_t* general_bytes(const config_header& header, const general_item& item) {
  return item.read(header).bytes;
}

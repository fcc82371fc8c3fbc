// diagnostics_values.cpp - the readers' checks: numbers, words, file names, flags, fields, baud.
#include "diagnostics/diagnostics_internal.h"

#include <cstring>

#include "layout/ascii_case.h"
#include "source/field_readers.h"
#include "source/line_shape.h"
#include "source/number_prefix.h"
#include "source/source_run.h"

// A DOS path means nothing here: a backslash is part of the name, a drive is no drive.
static bool dos_path(const char* name) {
  return std::strchr(name, '\\') != nullptr ||
         (is_letter(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

static void check_file_name(source_run& run, const source_place& place, const char* name) {
  if (!dos_path(name)) return;
  diag_warning(run, place,
               std::string("the file name \"") + name +
                   "\" has a backslash or a drive letter; here it is taken as one name in the "
                   "current folder");
}

void diag_file_name(source_run& run, const char* name) {
  if (!diag_of(run)) return;
  ++diag_of(run)->files_opened;
  // The place is built only for a name warned about: most are not.
  if (!dos_path(name)) return;
  std::size_t offset = 0;
  source_place place = current_place(run);
  if (offset_in_line(run, name, offset)) {
    place = marked(place, diag_of(run)->piece_skip, offset, std::strlen(name));
  }
  check_file_name(run, place, name);
}

// text as the line shows it: a token is upper-cased, the line under the mark is not.
static std::string as_in_line(const source_place& place, const char* text) {
  const std::string token = shown(text);
  if (place.column == 0 || place.column - 1 + token.size() > place.text.size()) return token;
  const std::string in_line = place.text.substr(place.column - 1, token.size());
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (upper(in_line[i]) != upper(token[i])) return token;
  }
  return in_line;
}

// place_of gives where the number stands; it is asked only when there is a warning, as
// most numbers have none.
template <class Place>
static void check_number(source_run& run, const Place& place_of, const char* text,
                         number_width width) {
  const number_prefix number = read_number_prefix(text);
  const long long exact = number.exact;
  const int value = static_cast<std::int16_t>(number.value);
  const char* p = number.end;
  const bool trailing = *p != '\0' && !(*p == '\n' && p[1] == '\0');
  const bool too_wide = width == number_width::u8
                            ? exact < 0 || exact > 255
                            : exact < -32768 || exact > (width == number_width::i16 ? 32767 : 65535);
  if (number.has_digits && !trailing && !too_wide) return;
  const source_place place = place_of();
  const std::string written = as_in_line(place, text);
  // The quoted text never comes first, nor a number after it before a colon: editors take
  // a line like '"10O" is read as 10: ...' for file 10O, line 10.
  if (!number.has_digits) {
    diag_warning(run, place, "no number in \"" + written + "\", so it is read as 0");
    return;
  }
  if (trailing) {
    diag_warning(run, place,
                 "the number \"" + written + "\" is read as " + std::to_string(value) +
                     ", the characters after its digits ignored");
  }
  if (!too_wide) return;
  if (width == number_width::u8) {
    diag_warning(run, place,
                 std::to_string(exact) + " does not fit the 8-bit field: its low 8 bits, " +
                     std::to_string(static_cast<unsigned>(value) & 0xFFu) + ", are stored");
  } else {
    diag_warning(
        run, place,
        std::to_string(exact) + " wraps at 16 bits: it is read as " + std::to_string(value));
  }
}

static char trimmed_sign(const char* text) {
  while (*text == ' ' || (*text >= 9 && *text <= 13)) ++text;
  return *text;
}

// The value a number line's item keeps, in the width it is stored in.
static std::string stored_number(const char* text, number_width width) {
  const std::int16_t value = decimal_value(text);
  if (width == number_width::u8) return std::to_string(static_cast<unsigned>(value) & 0xFFu);
  if (width == number_width::i16 || trimmed_sign(text) == '-') return std::to_string(value);
  return std::to_string(static_cast<std::uint16_t>(value));  // either reading of 16 bits
}


void diag_number(source_run& run, const char* text) {
  if (!diag_of(run) || run.section_end || text[0] == '\0') return;
  diagnostics& d = *diag_of(run);
  const number_width width = d.line_words.width;
  if (d.explain != nullptr) {
    const std::string value = stored_number(text, width);
    if (value != trimmed(run.line_buffer)) explain_read_as(d, value);
  }
  const auto place_of = [&run, &d, text] {
    source_place place = current_place(run);
    std::size_t offset = 0;
    if (offset_in_line(run, text, offset)) {
      while (run.line_buffer[offset] == ' ' || run.line_buffer[offset] == '\t') ++offset;
      place = marked(place, d.piece_skip, offset, word_bytes(run.line_buffer + offset));
    }
    return place;
  };
  check_number(run, place_of, text, width);
}

void diag_token_number(source_run& run, const char* token, number_width width) {
  if (!diag_of(run) || token[0] == '\0') return;
  const diagnostics& d = *diag_of(run);
  const auto place_of = [&run, &d, token] {
    source_place place = d.values_earlier ? d.values_place : current_place(run);
    std::size_t offset = 0;
    if (offset_in_line(run, token, offset)) {
      place = marked(place, d.values_earlier ? d.values_skip : d.piece_skip, offset,
                     std::strlen(token));
    }
    return place;
  };
  check_number(run, place_of, token, width);
}

// The byte a cut stopped at, in words.
static std::string cut_byte_words(unsigned char c) {
  if (c == '\t') return "a tab";
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", c);
  if (c >= 128) return std::string("the byte ") + hex + " (128 or more, as in UTF-8 letters)";
  return std::string("the control byte ") + hex;
}

// line into kept, cut to fit as snprintf would, without formatting it.
static void copy_line(char (&kept)[line_buffer_bytes], const char* line) {
  const std::size_t length = strnlen(line, sizeof kept - 1);
  std::memcpy(kept, line, length);
  kept[length] = '\0';
}

void diag_line_text(source_run& run, const char* line) {
  if (!diag_of(run) || run.section_end) return;
  char kept[line_buffer_bytes];
  copy_line(kept, line);
  cut_line_text(kept);
  check_comment_in_text(run, line, std::strlen(kept));
  const char* rest = line + std::strlen(kept);
  if (*rest == '\0' || (rest[0] == '\n' && rest[1] == '\0')) return;
  explain_read_as(*diag_of(run), "\"" + std::string(kept) + "\"");
  // A line of a tab and blanks alone is how an empty text is written where an end mark,
  // which gives no text at all, would not do.
  if (kept[0] == '\0' && trimmed(rest).empty()) return;
  diag_warning(run, marked(current_place(run), diag_of(run)->piece_skip, std::strlen(kept), 1),
               "text cut short at " + cut_byte_words(static_cast<unsigned char>(*rest)) + ": \"" +
                   kept + "\" is kept, \"" + shown(rest) + "\" dropped");
}

void diag_word(source_run& run, const char* line) {
  if (!diag_of(run) || run.section_end) return;
  diagnostics& d = *diag_of(run);
  char kept[line_buffer_bytes];
  copy_line(kept, line);
  cut_word(kept);
  const std::size_t length = std::strlen(kept);
  const unsigned char cut = static_cast<unsigned char>(line[length]);
  if (d.explain != nullptr && kept != trimmed(line)) {
    explain_read_as(d, "\"" + std::string(kept) + "\"");
  }
  // The place only for a warning: most words have none.
  const auto place = [&run] { return current_place(run); };
  if (cut >= 128) {
    diag_warning(run, marked(place(), d.piece_skip, length, 1),
                 "word cut short at " + cut_byte_words(cut) + ": \"" + kept + "\" is kept");
  }
  if (cut == ' ' || cut == '\t') {
    std::size_t from = length;
    while (line[from] == ' ' || line[from] == '\t') ++from;
    const std::string rest = trimmed(line + from);
    if (!rest.empty()) {
      const bool file_name = d.line_words.shape == line_shape::file_name;
      diag_warning(run, marked(place(), d.piece_skip, from, word_bytes(line + from)),
                   std::string(file_name ? "the file name" : "the word") +
                       " is cut at the blank after \"" + kept + "\"; \"" + rest +
                       "\" after it is not read");
    }
  }
  if (d.line_words.opened_file && dos_path(kept)) {
    check_file_name(run, marked(place(), d.piece_skip, 0, length), kept);
  }
}

void diag_flag(source_run& run) {
  if (!diag_of(run) || run.section_end || diag_of(run)->at_end) return;
  const char* read = run.line_buffer[0] == 'Y' ? "Y" : "N";
  if (diag_of(run)->explain != nullptr && trimmed(run.line_buffer) != read) {
    explain_read_as(*diag_of(run), read);
  }
  const char* line = run.line_buffer;
  const source_place place = current_place(run);
  const unsigned skip = diag_of(run)->piece_skip;
  if (line[0] == 'y') {
    diag_warning(run, marked(place, skip, 0, 1),
                 "the flag line begins with a small 'y' and is taken as no; only a capital Y "
                 "sets the flag");
  } else if (line[0] != 'Y' && line[0] != 'N' && dash_count(line) < 3) {
    diag_warning(run, marked(place, skip, 0, word_bytes(line)),
                 "the flag line begins with neither Y nor N: it is taken as no");
  }
  // Only after a plain Y or N: any other first word has had its warning.
  const std::size_t first = word_bytes(line);
  std::size_t from = first;
  while (line[from] == ' ' || line[from] == '\t') ++from;
  if (first == 1 && (line[0] == 'Y' || line[0] == 'N') && !trimmed(line + from).empty()) {
    diag_warning(run, marked(place, skip, from, word_bytes(line + from)),
                 "the flag is read by its first byte alone; \"" + trimmed(line + from) +
                     "\" after it is not read");
  }
}

void diag_fields_read(source_run& run, unsigned fields) {
  if (!diag_of(run) || run.section_end) return;
  const token_list& list = run.token_list;
  // A port line short of its last value only, which is read as 0; a line shorter than that
  // is refused or out of step. (A device type line without its flag has its own warning.)
  if (fields > 2 && list.token_count + 1u == fields) {
    diag_warning(run,
                 marked(current_place(run), diag_of(run)->piece_skip,
                        std::strlen(trimmed(run.line_buffer).c_str()), 1),
                 "the line has " + std::to_string(list.token_count) + " tokens where " +
                     std::to_string(fields) + " are read: the last one, missing, is read as 0");
    return;
  }
  if (list.token_count <= fields) return;
  const char* extra = list.token[fields];
  const std::string rest = trimmed(run.line_buffer + list.token_start[fields]);
  diag_warning(run,
               marked(current_place(run), diag_of(run)->piece_skip, list.token_start[fields],
                      std::strlen(extra)),
               (fields == 1 ? std::string("only the first token of the line is read; \"")
                            : "only the first " + std::to_string(fields) +
                                  " tokens of the line are read; \"") +
                   rest + "\" after " + (fields == 1 ? "it" : "them") +
                   " is not (a comment needs a line of its own)");
}

void diag_unclosed_quote(source_run& run) {
  if (!diag_of(run)) return;
  const char* line = run.line_buffer;
  const char* last = nullptr;
  unsigned quotes = 0;
  for (const char* p = line; *p != '\0'; ++p) {
    if (*p == '"') {
      ++quotes;
      last = p;
    }
  }
  if (quotes % 2 == 0) return;
  diag_warning(run,
               marked(current_place(run), diag_of(run)->piece_skip,
                      static_cast<std::size_t>(last - line), 1),
               "this quote is not closed, so its token runs to the end of the line");
}

void diag_swop_without_field(source_run& run) {
  if (!diag_of(run)) return;
  const token_list& list = run.token_list;
  diag_warning(run,
               marked(current_place(run), diag_of(run)->piece_skip, list.token_start[0],
                      std::strlen(list.token[0])),
               "the swop line has marks but no field: its first mark, \"" +
                   std::string(list.token[0]) + "\", is taken as the field");
}

// Whether text is n in decimal, as std::to_string writes it.
static bool is_decimal_of(const char* text, unsigned n) {
  char digits[16];
  char* p = digits + sizeof digits;
  *--p = '\0';
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return std::strcmp(p, text) == 0;
}

void diag_baud(source_run& run, const char* token, unsigned rate) {
  if (!diag_of(run)) return;
  // A rate written out, or by the two characters that are read, is read as written.
  if (std::strlen(token) <= 2 || is_decimal_of(token, rate)) return;
  const diagnostics& d = *diag_of(run);
  source_place place = d.values_earlier ? d.values_place : current_place(run);
  std::size_t offset = 0;
  if (offset_in_line(run, token, offset)) {
    place = marked(place, d.values_earlier ? d.values_skip : d.piece_skip, offset,
                   std::strlen(token));
  }
  diag_warning(run, place,
               "the baud rate \"" + std::string(token) + "\" is read as " + std::to_string(rate) +
                   " by its first two characters, the characters after them ignored");
}

void diag_device_flag(source_run& run) {
  if (!diag_of(run) || run.section_end || diag_of(run)->at_end) return;
  const token_list& list = run.token_list;
  if (list.token_count == 0) return;
  const source_place place = current_place(run);
  const unsigned skip = diag_of(run)->piece_skip;
  if (list.token_count == 1) {
    diag_warning(run, marked(place, skip, list.token_start[0], std::strlen(list.token[0])),
                 "the device type line has no Y or N after its number: its flag is taken as no");
  } else if (list.token[1][0] != 'Y' && list.token[1][0] != 'N') {
    diag_warning(run, marked(place, skip, list.token_start[1], std::strlen(list.token[1])),
                 "the device type's flag begins with neither Y nor N: it is taken as no");
  }
}

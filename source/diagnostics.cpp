// diagnostics.cpp - points at the line at fault and says what it was read as.
#include "source/diagnostics.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "source/field_readers.h"
#include "source/line_shape.h"
#include "source/number_prefix.h"
#include "source/source_run.h"
#include "source/terminal_text.h"

static constexpr char utf8_mark[] = "\xEF\xBB\xBF";

// A name as an editor started in the caller's folder finds it: under -C, after the folders.
static std::string named(const diagnostics& d, const std::string& file) {
  if (file.empty() || file[0] == '/') return terminal_text(file);
  return terminal_text(d.folder + file);
}

// The files that include the innermost one, innermost first, as gcc names them.
static std::string include_chain(const source_run& run) {
  std::string chain;
  for (int k = static_cast<int>(run.depth) - 2; k >= 0; --k) {
    const include_entry& entry = run.include_stack[k];
    chain += chain.empty() ? "In file included from " : ",\n                 from ";
    chain += named(*run.diag, entry.name) + ":" + std::to_string(entry.line_number);
  }
  if (!chain.empty()) chain += ":\n";
  return chain;
}

// The line read last: the innermost file's, or the main file's last once it has closed.
static source_place current_place(const source_run& run) {
  source_place place;
  if (run.depth == 0) {
    place.file = run.source_name;
    place.line = run.main_last_line;
    return place;
  }
  const include_entry& innermost = run.include_stack[run.depth - 1];
  place.file = innermost.name;
  place.line = innermost.line_number;
  place.text = run.diag->piece;
  place.included_from = include_chain(run);
  return place;
}

// A line as the sysop wrote it, without its closing LF.
static std::string shown(const char* line) {
  const std::size_t length = std::strcspn(line, "\n");
  return std::string(line, length);
}

// Bytes of the word at text: up to a blank, a control byte or the end.
static std::size_t word_bytes(const char* text) {
  std::size_t n = 0;
  while (static_cast<unsigned char>(text[n]) > ' ' && text[n] != 127) ++n;
  return n;
}

// Marks width bytes from offset of line_buffer, whose first byte lay skip bytes into the
// line as read.
static source_place marked(source_place place, unsigned skip, std::size_t offset,
                           std::size_t width) {
  const std::size_t column = skip + offset + 1;
  if (place.text.empty() || column > place.text.size() + 1) return place;
  place.column = static_cast<unsigned>(column);
  place.width = static_cast<unsigned>(width == 0 ? 1 : width);
  return place;
}

// Where text lies in the line read last: in line_buffer itself, or as one of its tokens.
static bool offset_in_line(const source_run& run, const char* text, std::size_t& offset) {
  if (text >= run.line_buffer && text < run.line_buffer + sizeof run.line_buffer) {
    offset = static_cast<std::size_t>(text - run.line_buffer);
    return true;
  }
  const token_list& list = run.token_list;
  for (std::uint8_t n = 0; n < list.token_count; ++n) {
    if (list.token[n] == text) {
      offset = list.token_start[n];
      return true;
    }
  }
  return false;
}

// How many columns byte i of line takes on a terminal, as terminal_text shows it: two for a
// control byte, none for the rest of a UTF-8 letter.
static std::size_t byte_columns(const std::string& line, std::size_t i, std::size_t& letter_left) {
  const unsigned char c = static_cast<unsigned char>(line[i]);
  if (letter_left > 0) {
    --letter_left;
    return 0;
  }
  if ((c < 32 && c != '\t') || c == 127) return 2;
  const std::size_t more = c >= 0xC2 && c <= 0xDF   ? 1
                           : c >= 0xE0 && c <= 0xEF ? 2
                           : c >= 0xF0 && c <= 0xF4 ? 3
                                                    : 0;
  bool letter = more > 0 && i + more < line.size();
  for (std::size_t k = 1; letter && k <= more; ++k) {
    letter = (static_cast<unsigned char>(line[i + k]) & 0xC0) == 0x80;
  }
  if (letter) letter_left = more;
  return 1;
}

// The line echoed as gcc does, with a caret and tildes under the marked bytes. A tab stays
// a tab under itself, so the caret lines up whatever the terminal's tab stops are.
static void echo(std::FILE* err, const source_place& place) {
  const std::string& line = place.text;
  std::string under;
  std::size_t letter_left = 0;
  bool caret = false;
  const std::size_t from = place.column - 1;
  for (std::size_t i = 0; i < line.size() && i < from + place.width; ++i) {
    const std::size_t columns = byte_columns(line, i, letter_left);
    for (std::size_t k = 0; k < columns; ++k) {
      if (i < from) {
        under += line[i] == '\t' ? '\t' : ' ';
      } else {
        under += caret ? '~' : '^';
        caret = true;
      }
    }
  }
  if (!caret) under += '^';  // past the line's last byte
  std::fprintf(err, "%5u | %s\n      | %s\n", place.line, terminal_text(line).c_str(),
               under.c_str());
}

static void end_explain_line(diagnostics& d) {
  if (d.explain_line.empty()) return;
  std::fprintf(d.explain, "%s\n", d.explain_line.c_str());
  d.explain_line.clear();
}

// The map says what a line's value was read as where that is not the line itself.
static void explain_read_as(diagnostics& d, const std::string& value) {
  if (!d.explain_line.empty()) d.explain_line += " (read as " + terminal_text(value) + ")";
}

static void say(source_run& run, const source_place& place, const char* kind,
                const std::string& text) {
  diagnostics& d = *run.diag;
  // The report, the map and the messages in the order they arose. Names and lines may
  // come from the board's own files, so their control bytes are shown, not sent.
  end_explain_line(d);
  std::fflush(run.out);
  if (d.explain != nullptr) std::fflush(d.explain);
  const std::string file = named(d, place.file);
  // The chain once for a run of diagnostics in one file, as gcc gives it.
  const std::string context = place.included_from + file;
  if (!place.included_from.empty() && context != d.context) {
    std::fputs(place.included_from.c_str(), d.err);
  }
  d.context = context;
  const std::string message = terminal_text(text);
  if (place.column == 0) {
    std::fprintf(d.err, "%s:%u: %s: %s\n", file.c_str(), place.line, kind, message.c_str());
    return;
  }
  std::fprintf(d.err, "%s:%u:%u: %s: %s\n", file.c_str(), place.line, place.column, kind,
               message.c_str());
  echo(d.err, place);
}

void diag_finish(source_run& run) {
  if (run.diag && run.diag->explain != nullptr) end_explain_line(*run.diag);
}

void diag_warning(source_run& run, const source_place& place, const std::string& text) {
  if (!run.diag) return;
  diagnostics& d = *run.diag;
  ++d.warning_count;
  if (!d.lines_read.empty() && d.lines_read.back().place.line == place.line &&
      d.lines_read.back().place.file == place.file) {
    d.lines_read.back().warned = true;
  }
  say(run, place, "warning", text);
}

void begin_section(source_run& run, section_id section) {
  if (!run.diag) return;
  diagnostics& d = *run.diag;
  d.position = {section, 0, 0, false};
  d.next_record = section == section_id::ports || section == section_id::device_types;
  d.section_begun = false;
  d.values_earlier = false;
}

void begin_record(source_run& run) {
  if (run.diag) run.diag->next_record = true;
}

void values_from_this_line(source_run& run) {
  if (!run.diag) return;
  diagnostics& d = *run.diag;
  d.values_earlier = true;
  d.values_position = d.position;
  d.values_place = d.place;
  d.values_skip = d.piece_skip;
}

void values_checked(source_run& run) {
  if (run.diag) run.diag->values_earlier = false;
}

void diag_piece(source_run& run) {
  if (!run.diag || run.depth == 0) return;
  diagnostics& d = *run.diag;
  const std::size_t level = run.depth - 1u;
  const char* piece = run.line_buffer;
  // Kept as read for the echo: classify_piece takes the leading spaces off a value line.
  d.piece = shown(piece);
  d.piece_skip = 0;
  if (std::strncmp(piece, include_directive, sizeof include_directive - 1) != 0) {
    while (piece[d.piece_skip] == ' ') ++d.piece_skip;
  }
  if (level == 0 && run.include_stack[0].line_number == 1) {
    // The main file's first byte went to the comment character already.
    d.piece.insert(d.piece.begin(), static_cast<char>(run.comment_char));
    ++d.piece_skip;
  }
  const source_place place = current_place(run);

  if (place.line == 1) {
    d.full_piece[level] = false;
    d.long_line_told[level] = false;
    // The main file's first byte went to the comment character already.
    const bool byte_order_mark =
        level == 0 ? run.comment_char == 0xEF && std::strncmp(piece, utf8_mark + 1, 2) == 0
                   : std::strncmp(piece, utf8_mark, 3) == 0;
    if (byte_order_mark) {
      diag_warning(run, marked(place, 0, 0, 3),
                   "the file begins with a UTF-8 byte-order mark, which is read as text; "
                   "save it without one");
    }
  }

  if (d.full_piece[level] && !d.long_line_told[level]) {
    source_place before = place;
    --before.line;
    before.text.clear();
    diag_warning(run, before,
                 "line longer than 254 bytes: it is read in pieces of 254 bytes, each taken as "
                 "a line of its own");
    d.long_line_told[level] = true;
  } else if (!d.full_piece[level]) {
    d.long_line_told[level] = false;
  }
  const std::size_t length = std::strlen(piece);
  d.full_piece[level] =
      length == static_cast<std::size_t>(max_line_piece) && piece[length - 1] != '\n';

  if (std::strncmp(piece, include_directive, sizeof include_directive - 1) == 0) return;
  const char* p = piece;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '#' && strncasecmp(p + 1, "include", 7) == 0) {
    const char* skipped = piece;
    while (*skipped == ' ') ++skipped;
    const bool comment = static_cast<unsigned char>(*skipped) == run.comment_char;
    const unsigned before_piece = level == 0 && place.line == 1 ? 1 : 0;
    diag_warning(run, marked(place, before_piece, static_cast<std::size_t>(p - piece), 8),
                 std::string("no include directive: \"#include \" must stand in the first "
                             "column, in lower case, with one space; the line is taken as ") +
                     (comment ? "a comment" : "a value"));
  }
}

// An end mark is known by its first six dashes; what follows them is never read.
static void check_end_mark(source_run& run, const source_place& place) {
  const char* line = run.line_buffer;
  std::size_t at = sizeof end_mark_text - 1;
  while (line[at] == '-') ++at;
  while (line[at] == ' ' || line[at] == '\t') ++at;
  const std::string rest = shown(line + at);
  if (rest.empty() || rest == "\r") return;
  diag_warning(run, marked(place, run.diag->piece_skip, at, word_bytes(line + at)),
               "the end mark is read by its dashes alone; \"" + rest + "\" after them is not read");
}

void diag_line(source_run& run, line_kind kind) {
  if (!run.diag) return;
  diagnostics& d = *run.diag;
  if (d.explain != nullptr) end_explain_line(d);
  const source_place place = current_place(run);
  if (kind == line_kind::directive) {
    if (d.explain != nullptr) {
      std::fprintf(d.explain, "%s:%u: include: %s\n", named(d, place.file).c_str(), place.line,
                   terminal_text(shown(run.line_buffer)).c_str());
    }
    return;
  }

  item_position& at = d.position;
  if (d.next_record) {
    ++at.record;
    at.item = 1;
    d.next_record = false;
  } else {
    ++at.item;
  }
  d.place = place;
  d.at_end = kind == line_kind::end_of_input;
  if (!d.section_begun) {
    d.section_begun = true;
    d.section_begin = place;
    d.section_begun_at_end = kind == line_kind::end_of_input;
  }
  if (d.at_end) return;

  const item_words words = describe_item(at, kind == line_kind::end_mark);
  source_place kept = place;
  kept.text = shown(run.line_buffer);
  d.lines_read.push_back({kept, at, words.shape,
                          kind == line_kind::end_mark ? line_shape::end_mark
                                                      : shape_of_line(run.line_buffer),
                          false});
  if (kind == line_kind::end_mark) {
    if (words.closes_list && at.section == section_id::ports) at.after_list = true;
    if (words.closes_record) d.next_record = true;
  }
  if (words.ident_size) {
    d.ident_size_known = true;
    d.ident_size_place = place;
  }
  if (d.explain != nullptr) {
    // Ended by the next line or diagnostic, once the reader has said what it took.
    d.explain_line = named(d, place.file) + ":" + std::to_string(place.line) + ": " + words.words +
                     ": " + terminal_text(shown(run.line_buffer));
  }
  if (kind == line_kind::end_mark) {
    check_end_mark(run, place);
  } else if (const unsigned dashes = dash_count(run.line_buffer); dashes >= 3) {
    diag_warning(run, marked(place, d.piece_skip, 0, dashes),
                 "a line of " + std::to_string(dashes) +
                     " dashes is no end mark, which takes six: it is read as " +
                     item_name(at, false));
  }
}

// A DOS path means nothing here: a backslash is part of the name, a drive is no drive.
static bool dos_path(const char* name) {
  return std::strchr(name, '\\') != nullptr ||
         (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

static void check_file_name(source_run& run, const source_place& place, const char* name) {
  if (!dos_path(name)) return;
  diag_warning(run, place,
               std::string("the file name \"") + name +
                   "\" has a backslash or a drive letter; here it is taken as one name in the "
                   "current folder");
}

void diag_file_name(source_run& run, const char* name) {
  if (!run.diag) return;
  std::size_t offset = 0;
  source_place place = current_place(run);
  if (offset_in_line(run, name, offset)) {
    place = marked(place, run.diag->piece_skip, offset, std::strlen(name));
  }
  check_file_name(run, place, name);
}

static void check_number(source_run& run, const source_place& place, const char* text,
                         number_width width) {
  const number_prefix number = read_number_prefix(text);
  const long long exact = number.exact;
  const int value = static_cast<std::int16_t>(number.value);
  const std::string written = shown(text);
  // The quoted text never comes first, nor a number after it before a colon: editors take
  // a line like '"10O" is read as 10: ...' for file 10O, line 10.
  if (!number.has_digits) {
    diag_warning(run, place, "no number in \"" + written + "\", so it is read as 0");
    return;
  }
  const char* p = number.end;
  if (*p != '\0' && !(*p == '\n' && p[1] == '\0')) {
    diag_warning(run, place,
                 "the number \"" + written + "\" is read as " + std::to_string(value) +
                     ", the characters after its digits ignored");
  }
  if (width == number_width::u8) {
    if (exact < 0 || exact > 255) {
      diag_warning(run, place,
                   std::to_string(exact) + " does not fit the 8-bit field: its low 8 bits, " +
                       std::to_string(static_cast<unsigned>(value) & 0xFFu) + ", are stored");
    }
  } else if (exact < -32768 || exact > (width == number_width::i16 ? 32767 : 65535)) {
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

// A line without its LF and the blanks around it, to tell whether a value is all of it.
static std::string trimmed(const char* line) {
  std::string text = shown(line);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  std::size_t from = 0;
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  return text.substr(from);
}

void diag_number(source_run& run, const char* text) {
  if (!run.diag || run.section_end || text[0] == '\0') return;
  diagnostics& d = *run.diag;
  const number_width width = describe_item(d.position, false).width;
  const std::string value = stored_number(text, width);
  if (value != trimmed(run.line_buffer)) explain_read_as(d, value);
  source_place place = current_place(run);
  std::size_t offset = 0;
  if (offset_in_line(run, text, offset)) {
    while (run.line_buffer[offset] == ' ' || run.line_buffer[offset] == '\t') ++offset;
    place = marked(place, d.piece_skip, offset, word_bytes(run.line_buffer + offset));
  }
  check_number(run, place, text, width);
}

void diag_token_number(source_run& run, const char* token, number_width width) {
  if (!run.diag || token[0] == '\0') return;
  const diagnostics& d = *run.diag;
  source_place place = d.values_earlier ? d.values_place : current_place(run);
  std::size_t offset = 0;
  if (offset_in_line(run, token, offset)) {
    place =
        marked(place, d.values_earlier ? d.values_skip : d.piece_skip, offset, std::strlen(token));
  }
  check_number(run, place, token, width);
}

// The byte a cut stopped at, in words.
static std::string cut_byte_words(unsigned char c) {
  if (c == '\t') return "a tab";
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", c);
  if (c >= 128) return std::string("the byte ") + hex + " (128 or more, as in UTF-8 letters)";
  return std::string("the control byte ") + hex;
}

void diag_line_text(source_run& run, const char* line) {
  if (!run.diag || run.section_end) return;
  char kept[line_buffer_bytes];
  std::snprintf(kept, sizeof kept, "%s", line);
  cut_line_text(kept);
  const char* rest = line + std::strlen(kept);
  if (*rest == '\0' || (rest[0] == '\n' && rest[1] == '\0')) return;
  explain_read_as(*run.diag, "\"" + std::string(kept) + "\"");
  diag_warning(run, marked(current_place(run), run.diag->piece_skip, std::strlen(kept), 1),
               "text cut short at " + cut_byte_words(static_cast<unsigned char>(*rest)) + ": \"" +
                   kept + "\" is kept, \"" + shown(rest) + "\" dropped");
}

void diag_word(source_run& run, const char* line) {
  if (!run.diag || run.section_end) return;
  diagnostics& d = *run.diag;
  char kept[line_buffer_bytes];
  std::snprintf(kept, sizeof kept, "%s", line);
  cut_word(kept);
  const std::size_t length = std::strlen(kept);
  const unsigned char cut = static_cast<unsigned char>(line[length]);
  if (kept != trimmed(line)) explain_read_as(d, "\"" + std::string(kept) + "\"");
  const source_place place = current_place(run);
  if (cut >= 128) {
    diag_warning(run, marked(place, d.piece_skip, length, 1),
                 "word cut short at " + cut_byte_words(cut) + ": \"" + kept + "\" is kept");
  }
  if (cut == ' ' || cut == '\t') {
    std::size_t from = length;
    while (line[from] == ' ' || line[from] == '\t') ++from;
    const std::string rest = trimmed(line + from);
    if (!rest.empty()) {
      const bool file_name = describe_item(d.position, false).shape == line_shape::file_name;
      diag_warning(run, marked(place, d.piece_skip, from, word_bytes(line + from)),
                   std::string(file_name ? "the file name" : "the word") +
                       " is cut at the blank after \"" + kept + "\"; \"" + rest +
                       "\" after it is not read");
    }
  }
  if (describe_item(d.position, false).opened_file) {
    check_file_name(run, marked(place, d.piece_skip, 0, length), kept);
  }
}

void diag_flag(source_run& run) {
  if (!run.diag || run.section_end || run.diag->at_end) return;
  const char* read = run.line_buffer[0] == 'Y' ? "Y" : "N";
  if (trimmed(run.line_buffer) != read) explain_read_as(*run.diag, read);
  const char* line = run.line_buffer;
  const source_place place = current_place(run);
  const unsigned skip = run.diag->piece_skip;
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
  if (!run.diag || run.section_end) return;
  const token_list& list = run.token_list;
  if (list.token_count <= fields) return;
  const char* extra = list.token[fields];
  const std::string rest = trimmed(run.line_buffer + list.token_start[fields]);
  diag_warning(run,
               marked(current_place(run), run.diag->piece_skip, list.token_start[fields],
                      std::strlen(extra)),
               (fields == 1 ? std::string("only the first token of the line is read; \"")
                            : "only the first " + std::to_string(fields) +
                                  " tokens of the line are read; \"") +
                   rest + "\" after " + (fields == 1 ? "it" : "them") +
                   " is not (a comment needs a line of its own)");
}

void diag_unclosed_quote(source_run& run) {
  if (!run.diag) return;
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
               marked(current_place(run), run.diag->piece_skip,
                      static_cast<std::size_t>(last - line), 1),
               "this quote is not closed, so its token runs to the end of the line");
}

void diag_swop_without_field(source_run& run) {
  if (!run.diag) return;
  const token_list& list = run.token_list;
  diag_warning(run,
               marked(current_place(run), run.diag->piece_skip, list.token_start[0],
                      std::strlen(list.token[0])),
               "the swop line has marks but no field: its first mark, \"" +
                   std::string(list.token[0]) + "\", is taken as the field");
}

void diag_baud(source_run& run, const char* token, unsigned rate) {
  if (!run.diag) return;
  const char* p = token;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '\0') return;
  const diagnostics& d = *run.diag;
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

void diag_reader_error(source_run& run, std::string note) {
  if (!run.diag) return;
  run.diag->reader_error = true;
  run.diag->error_note = std::move(note);
}

// The token a refusal is about, for the caret; a refusal not named here is about its line.
struct refused_field {
  const char* message;
  std::uint8_t token;
};
static constexpr refused_field refused_fields[] = {
    {"max comm port 26", 0},
    {"Comms port allready used", 0},
    {"Invalid number of stop bits", 1},
    {"Bad baud rate", 2},
    {"Parity not N, E, or O", 3},
    {"Bad type in init", 4},
    {"Bad reference letter for port", 5},
    {"Port reference letter allready used", 5},
    {"Default connection PORT not in list", 0},
    {"day code wrong range", 0},
    {"Hour wrong range", 1},
    {"Minute wrong range", 2},
    {"Time Fields bad", 5},  // the first token past an event's five; none when too few
};

// place marked at the field message refuses, on a line tokenized with token_list.
static source_place refused_at(const source_run& run, const char* message, source_place place,
                               unsigned skip) {
  for (const refused_field& field : refused_fields) {
    if (std::strcmp(field.message, message) != 0) continue;
    const token_list& list = run.token_list;
    if (field.token >= list.token_count) return place;
    return marked(place, skip, list.token_start[field.token], std::strlen(list.token[field.token]));
  }
  const std::string& text = place.text;
  std::size_t offset = 0;
  while (skip + offset < text.size() && text[skip + offset] == ' ') ++offset;
  if (skip + offset >= text.size()) return place;
  return marked(place, skip, offset, word_bytes(text.c_str() + skip + offset));
}

// The first line read from where to look back: the error's section and the one before it,
// since a line missing near a section's end draws the next section's lines into it.
static std::size_t look_back_start(const diagnostics& d) {
  std::size_t from = d.lines_read.size();
  unsigned sections = 0;
  while (from > 0) {
    const bool new_section =
        from == d.lines_read.size() ||
        d.lines_read[from - 1].position.section != d.lines_read[from].position.section;
    if (new_section && ++sections > 2) break;
    --from;
  }
  return from;
}

// A line the same as the value line before it; flags, numbers and end marks repeat
// often enough on their own.
static bool repeats_line_before(const diagnostics& d, std::size_t i, std::size_t from) {
  if (i <= from) return false;
  const line_read& line = d.lines_read[i];
  const line_read& before = d.lines_read[i - 1];
  if (line.look == line_shape::flag || line.look == line_shape::number ||
      line.look == line_shape::end_mark || line.position.section != before.position.section) {
    return false;
  }
  return trimmed(line.place.text.c_str()) == trimmed(before.place.text.c_str());
}

// The line a shift most likely starts at, looking from from: a line doubled, or the first
// line whose shape does not fit what it was read as. False when every line fits.
static bool shift_start(const diagnostics& d, std::size_t from, std::size_t& found,
                        bool& repeated) {
  for (std::size_t i = from; i < d.lines_read.size(); ++i) {
    const line_read& line = d.lines_read[i];
    repeated = repeats_line_before(d, i, from);
    if (repeated || !shape_fits(line.read_as, line.look)) {
      found = i;
      return true;
    }
  }
  return false;
}

static std::string shift_words(const diagnostics& d, std::size_t i, bool repeated,
                               const char* cause) {
  const line_read& line = d.lines_read[i];
  if (repeated) {
    const line_read& before = d.lines_read[i - 1];
    return "this line repeats the one before it (line " + std::to_string(before.place.line) +
           "); " + cause;
  }
  return std::string("this line looks like ") + shape_words(line.look) + " but was read as " +
         item_name(line.position, false) +
         "; " + cause;
}

// A list line that looks like the next section's or record's, right after a line that fit:
// the list's end mark most likely belongs just after that line, where the note points.
static void end_mark_note(source_run& run, std::size_t i) {
  const diagnostics& d = *run.diag;
  if (i == 0) return;
  const line_read& line = d.lines_read[i];
  const line_read& before = d.lines_read[i - 1];
  const item_words closing = describe_item(line.position, true);
  // Nothing is read after the messages' end mark, so its absence is never the cause.
  if (!closing.closes_list || line.position.section == section_id::messages || before.position.section != line.position.section ||
      !shape_fits(before.read_as, before.look) || before.place.file != line.place.file ||
      before.place.line + 1 >= line.place.line) {
    return;
  }
  source_place after = before.place;
  ++after.line;
  after.text.clear();
  say(run, after, "note",
      closing.words + " may be missing here, after line " + std::to_string(before.place.line));
}

// An end mark that closed a list with no line in it, where a line up to the misfit at i
// looks like that list's lines but was read as something else: most likely a doubled end mark.
static bool emptied_list_note(source_run& run, std::size_t from, std::size_t i) {
  const diagnostics& d = *run.diag;
  for (std::size_t k = from > 0 ? from : 1; k < i; ++k) {
    const line_read& mark = d.lines_read[k];
    const line_read& before = d.lines_read[k - 1];
    if (mark.read_as != line_shape::end_mark || before.read_as != line_shape::end_mark ||
        mark.position.item != 1) {
      continue;
    }
    const line_shape item = describe_item(mark.position, false).shape;
    for (std::size_t j = k + 1; j <= i; ++j) {
      const line_read& moved = d.lines_read[j];
      if (moved.look != item || moved.read_as == item) continue;
      say(run, mark.place, "note",
          std::string("this end mark leaves ") + section_words(mark.position.section) +
              " with no line, but line " + std::to_string(moved.place.line) + " looks like " +
              shape_words(item) + "; an end mark may be doubled");
      return true;
    }
  }
  return false;
}

void diag_sections_read(source_run& run) {
  if (!run.diag) return;
  const diagnostics& d = *run.diag;
  std::size_t found = 0;
  bool repeated = false;
  // A line warned about already has told the sysop where to look.
  if (!shift_start(d, 0, found, repeated) || d.lines_read[found].warned) return;
  const line_read& line = d.lines_read[found];
  diag_warning(run, line.place,
               shift_words(d, found, repeated,
                           repeated ? "a line may be doubled" : "a line may be missing before it"));
  if (!repeated) end_mark_note(run, found);
}

void diag_error(source_run& run, const char* file, unsigned line, const char* message) {
  if (!run.diag) return;
  diagnostics& d = *run.diag;
  std::string text = message;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  source_place at = current_place(run);
  at.file = file;
  at.line = line;
  if (run.depth == 0) at.text.clear();
  source_place error_at = at;
  if (d.reader_error) {
    // An include that would not open, or one too deep: the name after the directive.
    if (std::strncmp(d.piece.c_str(), include_directive, sizeof include_directive - 1) == 0) {
      const std::size_t from = sizeof include_directive - 1;
      error_at = marked(at, 0, from, std::strlen(run.line_buffer + from));
    }
    say(run, error_at, "error", text);
    if (!d.error_note.empty()) say(run, at, "note", d.error_note);
    return;
  }
  const bool on_a_line = d.position.section != section_id::none && !d.at_end && d.section_begun;
  // A port line is tested once its description has been read: the report names the
  // description, the error the port line.
  if (d.values_earlier) {
    error_at = refused_at(run, text.c_str(), d.values_place, d.values_skip);
  } else if (on_a_line) {
    error_at = refused_at(run, text.c_str(), at, d.piece_skip);
  }
  say(run, error_at, "error", text);
  if (d.position.section == section_id::none) return;

  source_place error_line = d.values_earlier ? d.values_place : d.place;
  if (d.values_earlier) {
    say(run, d.values_place, "note",
        "this line was read as " + describe_item(d.values_position, false).words + " (" +
            position_words(d.values_position) + ")");
    say(run, at, "note",
        "the report names the next line, the description: it is read before the port line "
        "is tested");
  } else if (d.at_end) {
    say(run, at, "note",
        std::string("the source ended here, where ") + section_words(d.position.section) +
            " needed more lines or an end mark (" + position_words(d.position) + ")");
  } else if (d.section_begun) {
    const bool end_mark = run.section_end;
    say(run, d.place, "note",
        "this line was read as " + describe_item(d.position, end_mark).words + " (" +
            position_words(d.position) + ")");
  }
  std::size_t found = 0;
  bool repeated = false;
  if (shift_start(d, look_back_start(d), found, repeated)) {
    const line_read& shifted = d.lines_read[found];
    const bool too_many = strncasecmp(text.c_str(), "too many", 8) == 0;
    if (shifted.place.file != error_line.file || shifted.place.line != error_line.line) {
      say(run, shifted.place, "note",
          shift_words(d, found, repeated,
                      repeated   ? "a doubled line puts every later line out of step"
                      : too_many ? "a line before it may be doubled or extra"
                                 : "a line may be missing before it"));
    }
    if (!repeated && !emptied_list_note(run, look_back_start(d), found)) end_mark_note(run, found);
  }
  if (d.section_begun && !d.section_begun_at_end) {
    say(run, d.section_begin, "note",
        std::string(section_words(d.position.section)) +
            " began here; a line or an end mark missing after it puts every later line out "
            "of step");
  }
}

// A name in the folder of name that differs from it only in case, as a copy from DOS leaves
// them; empty when there is none.
static std::string other_case(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const std::string folder = slash != nullptr ? std::string(name, slash + 1) : std::string();
  const char* base = slash != nullptr ? slash + 1 : name;
  if (base[0] == '\0') return {};
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    const char* other = entry->d_name;
    if (strcasecmp(other, base) != 0 || std::strcmp(other, base) == 0) continue;
    if (found.empty() || std::strcmp(other, found.c_str()) < 0) found = other;
  }
  closedir(dir);
  return found.empty() ? found : folder + found;
}

static std::string open_failure_words(const source_run& run, const char* name, int error) {
  if (name[0] == '\0') {
    if (run.depth == 0) return "the source's name is empty";
    return "no name was read: the name starts right after \"#include \", and a second blank "
           "there ends it before it begins";
  }
  struct stat st {};
  if (error != ENAMETOOLONG && stat(name, &st) == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
  if (name[0] == '"') {
    // Shown as read, so its own quotes are the ones around it.
    return std::string("cannot open ") + name +
           " with its quotes, which are read as part of the name: " + std::strerror(error) +
           "; write the name without them";
  }
  std::string words = std::string("cannot open \"") + name + "\": " + std::strerror(error);
  if (error == ENOENT) {
    const std::string other = other_case(name);
    if (!other.empty()) words += "; did you mean " + other + "?";
  }
  return words;
}

void diag_open_failed(source_run& run, const char* name, int error) {
  if (run.diag) diag_reader_error(run, open_failure_words(run, name, error));
}

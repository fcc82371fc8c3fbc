// diagnostics.cpp - points at the line at fault and says what it was read as.
#include "source/diagnostics.h"

#include <cctype>
#include <cstring>

#include "source/field_readers.h"
#include "source/number_prefix.h"
#include "source/source_run.h"
#include "source/terminal_text.h"

static constexpr char utf8_mark[] = "\xEF\xBB\xBF";

// The line read last: the innermost file's, or the main file's last once it has closed.
static source_place current_place(const source_run& run) {
  if (run.depth == 0) return {run.source_name, run.main_last_line};
  const include_entry& innermost = run.include_stack[run.depth - 1];
  return {innermost.name, innermost.line_number};
}

// A line as the sysop wrote it, without its closing LF.
static std::string shown(const char* line) {
  const std::size_t length = std::strcspn(line, "\n");
  return std::string(line, length);
}

static void say(source_run& run, const source_place& place, const char* kind,
                const std::string& text) {
  diagnostics& d = *run.diag;
  // The report, the map and the messages in the order they arose. Names and lines may
  // come from the board's own files, so their control bytes are shown, not sent.
  std::fflush(run.out);
  if (d.explain != nullptr) std::fflush(d.explain);
  std::fprintf(d.err, "%s:%u: %s: %s\n", terminal_text(place.file).c_str(), place.line, kind,
               terminal_text(text).c_str());
}

void diag_warning(source_run& run, const source_place& place, const std::string& text) {
  if (!run.diag) return;
  ++run.diag->warning_count;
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
}

void values_checked(source_run& run) {
  if (run.diag) run.diag->values_earlier = false;
}

void diag_piece(source_run& run) {
  if (!run.diag || run.depth == 0) return;
  diagnostics& d = *run.diag;
  const std::size_t level = run.depth - 1u;
  const source_place place = current_place(run);
  const char* piece = run.line_buffer;

  if (place.line == 1) {
    d.full_piece[level] = false;
    d.long_line_told[level] = false;
    // The main file's first byte went to the comment character already.
    const bool marked = level == 0
                            ? run.comment_char == 0xEF && std::strncmp(piece, utf8_mark + 1, 2) == 0
                            : std::strncmp(piece, utf8_mark, 3) == 0;
    if (marked) {
      diag_warning(run, place,
                   "the file begins with a UTF-8 byte-order mark, which is read as text; "
                   "save it without one");
    }
  }

  if (d.full_piece[level] && !d.long_line_told[level]) {
    diag_warning(run, {place.file, place.line - 1},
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
    diag_warning(run, place,
                 std::string("no include directive: \"#include \" must stand in the first "
                             "column, in lower case, with one space; the line is taken as ") +
                     (comment ? "a comment" : "a value"));
  }
}

void diag_line(source_run& run, line_kind kind) {
  if (!run.diag) return;
  diagnostics& d = *run.diag;
  const source_place place = current_place(run);
  if (kind == line_kind::directive) {
    if (d.explain != nullptr) {
      std::fprintf(d.explain, "%s:%u: include: %s\n", terminal_text(place.file).c_str(), place.line,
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
  if (kind == line_kind::end_mark) {
    if (words.closes_list && at.section == section_id::ports) at.after_list = true;
    if (words.closes_record) d.next_record = true;
  }
  if (words.ident_size) {
    d.ident_size_known = true;
    d.ident_size_place = place;
  }
  if (d.explain != nullptr) {
    std::fprintf(d.explain, "%s:%u: %s: %s\n", terminal_text(place.file).c_str(), place.line,
                 words.words.c_str(), terminal_text(shown(run.line_buffer)).c_str());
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
  if (run.diag) check_file_name(run, current_place(run), name);
}

static void check_number(source_run& run, const source_place& place, const char* text,
                         number_width width) {
  const number_prefix number = read_number_prefix(text);
  const long long exact = number.exact;
  const int value = static_cast<std::int16_t>(number.value);
  const std::string written = shown(text);
  if (!number.has_digits) {
    diag_warning(run, place, "\"" + written + "\" is no number: it is read as 0");
    return;
  }
  const char* p = number.end;
  if (*p != '\0' && !(*p == '\n' && p[1] == '\0')) {
    diag_warning(run, place,
                 "\"" + written + "\" is read as the number " + std::to_string(value) +
                     ": the characters after its digits are ignored");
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

void diag_number(source_run& run, const char* text) {
  if (!run.diag || run.section_end || text[0] == '\0') return;
  check_number(run, current_place(run), text, describe_item(run.diag->position, false).width);
}

void diag_token_number(source_run& run, const char* token, number_width width) {
  if (!run.diag || token[0] == '\0') return;
  const diagnostics& d = *run.diag;
  check_number(run, d.values_earlier ? d.values_place : current_place(run), token, width);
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
  diag_warning(run, current_place(run),
               "text cut short at " + cut_byte_words(static_cast<unsigned char>(*rest)) + ": \"" +
                   kept + "\" is kept, \"" + shown(rest) + "\" dropped");
}

void diag_word(source_run& run, const char* line) {
  if (!run.diag || run.section_end) return;
  diagnostics& d = *run.diag;
  char kept[line_buffer_bytes];
  std::snprintf(kept, sizeof kept, "%s", line);
  cut_word(kept);
  const unsigned char cut = static_cast<unsigned char>(line[std::strlen(kept)]);
  const source_place place = current_place(run);
  if (cut >= 128) {
    diag_warning(run, place,
                 "word cut short at " + cut_byte_words(cut) + ": \"" + kept + "\" is kept");
  }
  if (describe_item(d.position, false).opened_file) check_file_name(run, place, kept);
}

void diag_flag(source_run& run) {
  if (!run.diag || run.section_end || run.line_buffer[0] != 'y') return;
  diag_warning(run, current_place(run),
               "the flag line begins with a small 'y' and is taken as no; only a capital Y "
               "sets the flag");
}

void diag_reader_error(source_run& run, std::string note) {
  if (!run.diag) return;
  run.diag->reader_error = true;
  run.diag->error_note = std::move(note);
}

void diag_error(source_run& run, const char* file, unsigned line, const char* message) {
  if (!run.diag) return;
  diagnostics& d = *run.diag;
  std::string text = message;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const source_place at{file, line};
  say(run, at, "error", text);
  if (d.reader_error) {
    if (!d.error_note.empty()) say(run, at, "note", d.error_note);
    return;
  }
  if (d.position.section == section_id::none) return;

  if (d.values_earlier) {
    say(run, d.values_place, "note",
        "the value was read here, as " + describe_item(d.values_position, false).words + " (" +
            position_words(d.values_position) + ")");
  }
  if (d.at_end) {
    say(run, at, "note",
        std::string("the source ended here, where ") + section_words(d.position.section) +
            " needed more lines or an end mark (" + position_words(d.position) + ")");
  } else if (d.section_begun) {
    const bool end_mark = run.section_end;
    say(run, d.place, "note",
        "this line was read as " + describe_item(d.position, end_mark).words + " (" +
            position_words(d.position) + ")");
  }
  if (d.section_begun && !d.section_begun_at_end) {
    say(run, d.section_begin, "note",
        std::string(section_words(d.position.section)) +
            " began here; a line or an end mark missing after it puts every later line out "
            "of step");
  }
}

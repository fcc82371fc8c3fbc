// diagnostics.cpp - the located form: file names with -C, include chain, echo and caret.
#include "diagnostics/diagnostics.h"

#include <cstring>

#include "diagnostics/diagnostics_internal.h"
#include "io/terminal_text.h"
#include "source/source_run.h"

std::string named(const diagnostics& d, const std::string& file) {
  if (file.empty() || file[0] == '/') return terminal_text(file);
  return terminal_text(d.folder + file);
}

// The files that include the innermost one, innermost first, as gcc names them. The outer
// files stand still while it is read, so the chain is built again only when they moved.
static const std::string& include_chain(const source_run& run) {
  diagnostics& d = *diag_of(run);
  const std::size_t outer = run.depth - 1u;
  bool stands = d.chain_lines.size() == outer;
  for (std::size_t k = 0; stands && k < outer; ++k) {
    stands = d.chain_lines[k] == run.include_stack[k].line_number;
  }
  if (stands) return d.chain;
  std::string& chain = d.chain;
  chain.clear();
  d.chain_lines.clear();
  for (std::size_t k = 0; k < outer; ++k) d.chain_lines.push_back(run.include_stack[k].line_number);
  for (int k = static_cast<int>(run.depth) - 2; k >= 0; --k) {
    const include_entry& entry = run.include_stack[k];
    chain += chain.empty() ? "In file included from " : ",\n                 from ";
    chain += named(d, entry.name) + ":" + std::to_string(entry.line_number);
  }
  if (!chain.empty()) chain += ":\n";
  return chain;
}

void fill_whole_place(const source_run& run, source_place& place) {
  place.column = 0;
  place.width = 1;
  if (run.depth == 0) {
    place.file = run.source_name;
    place.line = run.main_last_line;
    place.text.clear();
    place.included_from.clear();
    return;
  }
  const include_entry& innermost = run.include_stack[run.depth - 1];
  place.line = innermost.line_number;
  place.text = diag_of(run)->piece;
  if (place.file != innermost.name) place.file = innermost.name;  // most lines: the same file
  if (run.depth == 1) {
    place.included_from.clear();
  } else {
    place.included_from = include_chain(run);
  }
}

source_place place_of(const diagnostics& d, const line_read& line) {
  source_place place;
  place.file = file_of(d, line);
  place.line = line.line;
  place.text = text_of(d, line);
  place.included_from = d.read_chains[line.chain];
  return place;
}

source_place current_place(const source_run& run) {
  source_place place;
  fill_current_place(run, place);
  return place;
}

std::size_t shown_bytes(const char* line) {
  const std::size_t bytes = std::strlen(line);
  const void* const lf = std::memchr(line, '\n', bytes);
  return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - line) : bytes;
}

std::string shown(const char* line) { return std::string(line, shown_bytes(line)); }

std::string trimmed(const char* line) {
  std::string text = shown(line);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  std::size_t from = 0;
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  return text.substr(from);
}

std::string_view trimmed_view(std::string_view text) {
  return blanks_trimmed(text.substr(0, text.find('\n')));
}

std::size_t word_bytes(const char* text) {
  std::size_t n = 0;
  while (static_cast<unsigned char>(text[n]) > ' ' && text[n] != 127) ++n;
  return n;
}

void mark(source_place& place, unsigned skip, std::size_t offset, std::size_t width) {
  const std::size_t column = skip + offset + 1;
  if (place.text.empty() || column > place.text.size() + 1) return;
  place.column = static_cast<unsigned>(column);
  place.width = static_cast<unsigned>(width == 0 ? 1 : width);
}

source_place marked(source_place place, unsigned skip, std::size_t offset, std::size_t width) {
  mark(place, skip, offset, width);
  return place;
}

bool offset_in_line(const source_run& run, const char* text, std::size_t& offset) {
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

// How many columns byte i of line takes on a terminal, as terminal_text shows it; none for
// the bytes after the first of a character.
static std::size_t byte_columns(const std::string& line, std::size_t i, std::size_t& letter_left) {
  if (letter_left > 0) {
    --letter_left;
    return 0;
  }
  const shown_char shown = shown_at(line, i);
  letter_left = shown.bytes - 1;
  return shown.columns;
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

void end_explain_line(diagnostics& d) {
  if (d.explain_line.empty()) return;
  std::fprintf(d.explain, "%s\n", d.explain_line.c_str());
  d.explain_line.clear();
}

void explain_read_as(diagnostics& d, const std::string& value) {
  if (!d.explain_line.empty()) d.explain_line += " (read as " + terminal_text(value) + ")";
}

void say(source_run& run, const source_place& place, const char* kind, const std::string& text) {
  diagnostics& d = *diag_of(run);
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
  if (diag_of(run) && diag_of(run)->explain != nullptr) end_explain_line(*diag_of(run));
}


void diag_warning(source_run& run, const source_place& place, const std::string& text) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  // Once a line is out of step, the lines after it are read as other items than they are,
  // and what they warn of is the shift again; the shift's own note says it once.
  if (d.out_of_step && !d.sections_read &&
      (d.out_of_step_told || place.file != d.out_of_step_place.file ||
       place.line != d.out_of_step_place.line)) {
    if (!d.out_of_step_told && !d.lines_read.empty()) {
      d.held.push_back({place, text, d.lines_read.size() - 1});
      d.lines_read.back().held = true;
    }
    return;
  }
  ++d.warning_count;
  if (!d.lines_read.empty() && d.lines_read.back().line == place.line &&
      file_of(d, d.lines_read.back()) == place.file) {
    d.lines_read.back().warned = true;
  }
  say(run, place, "warning", text);
  if (place.line == 1 && place.included_from.empty() && place.file == run.source_name) {
    first_byte_note(run);
  }
  comment_mark_help(run, place);
}

// The main file's first byte, in words, when it is one a sysop would not mean as the
// comment character; empty for a punctuation mark, which is most likely meant.
static std::string unlikely_comment_char(unsigned char c) {
  if (c == ' ' || c == '\t') return "a blank";
  if (c == '\n') return "a line end";
  if (c == 0xEF) return "the first byte of a UTF-8 byte-order mark";
  if (c == '#' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    return std::string("\"") + static_cast<char>(c) + "\"";
  }
  return {};
}

bool first_byte_note(source_run& run) {
  diagnostics& d = *diag_of(run);
  if (d.first_byte_told) return d.first_line_read;
  d.first_byte_told = true;
  const std::string byte = unlikely_comment_char(run.comment_char);
  if (byte.empty() && !d.first_line_read) return false;
  source_place first;
  first.file = run.source_name;
  first.line = 1;
  const std::string shown_byte =
      byte.empty() ? std::string("\"") + static_cast<char>(run.comment_char) + "\"" : byte;
  say(run, first, "note",
      "the file's first byte, " + shown_byte + ", became the comment character" +
          (d.first_line_read ? ", and the rest of line 1 was read as a value" : "") +
          "; start the file with \";;\" to make ';' the comment character");
  return d.first_line_read;
}

// A line that begins as a comment does elsewhere ("#", "//") but not with this file's
// comment character: said once, since every such line is read as a value.
void comment_mark_help(source_run& run, const source_place& place) {
  diagnostics& d = *diag_of(run);
  if (d.comment_mark_told) return;
  const std::string text = trimmed(place.text.c_str());
  std::string mark;
  for (const char* common : {"#", "//", ";", "*", "!"}) {
    if (text.starts_with(common) && static_cast<unsigned char>(common[0]) != run.comment_char) {
      mark = common;
      break;
    }
  }
  if (mark.empty() || run.comment_char <= ' ' || run.comment_char >= 127) return;
  d.comment_mark_told = true;
  diag_help(run, "\"" + mark + "\" begins no comment here: a comment begins with \"" +
                     std::string(1, static_cast<char>(run.comment_char)) +
                     "\", the main file's first byte, and this line takes the place of an item");
}

void diag_error_at(source_run& run, const source_place& place, const std::string& text) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  if (place.file.empty()) {
    diag_file_error(run, run.source_name, text);
    return;
  }
  ++d.error_count;
  say(run, place, "error", text);
}

void say_of_file(source_run& run, const std::string& file, const char* kind,
                 const std::string& text) {
  const diagnostics& d = *diag_of(run);
  std::fflush(run.out);
  if (file.empty()) {
    std::fprintf(d.err, "zqksetup: %s: %s\n", kind, terminal_text(text).c_str());
  } else {
    std::fprintf(d.err, "zqksetup: %s: %s: %s\n", kind, named(d, file).c_str(),
                 terminal_text(text).c_str());
  }
}

void diag_file_error(source_run& run, const std::string& file, const std::string& text) {
  if (!diag_of(run)) return;
  ++diag_of(run)->error_count;
  say_of_file(run, file, "error", text);
}

void diag_file_note(source_run& run, const std::string& file, const std::string& text) {
  if (diag_of(run)) say_of_file(run, file, "note", text);
}

void diag_help(source_run& run, const std::string& text) {
  if (diag_of(run)) std::fprintf(diag_of(run)->err, "      = help: %s\n", terminal_text(text).c_str());
}

void begin_section(source_run& run, section_id section) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  d.position = {section, 0, 0, false};
  d.next_record = section == section_id::ports || section == section_id::device_types;
  d.section_begun = false;
  d.values_earlier = false;
}

void begin_record(source_run& run) {
  if (diag_of(run)) diag_of(run)->next_record = true;
}

void values_from_this_line(source_run& run) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  d.values_earlier = true;
  d.values_position = d.position;
  d.values_place = d.place;
  d.values_skip = d.piece_skip;
}

void values_checked(source_run& run) {
  if (diag_of(run)) diag_of(run)->values_earlier = false;
}

void diag_reader_error(source_run& run, std::string note) {
  if (!diag_of(run)) return;
  diag_of(run)->reader_error = true;
  diag_of(run)->error_note = std::move(note);
}

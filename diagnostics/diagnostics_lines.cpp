// diagnostics_lines.cpp - follows each line read: its item, the --explain map, and its form.
#include "diagnostics/diagnostics_internal.h"

#include <cstring>
#include <utility>

#include "io/terminal_text.h"
#include "layout/ascii_case.h"
#include "layout/general_items.h"
#include "source/field_readers.h"
#include "source/line_shape.h"
#include "source/source_run.h"

static constexpr char utf8_mark[] = "\xEF\xBB\xBF";

// The first byte first: a call to compare is dearer than most lines' whole check.
static bool is_include_directive(const char* piece) {
  return piece[0] == include_directive[0] &&
         std::strncmp(piece, include_directive, sizeof include_directive - 1) == 0;
}

// Kept as read for the echo: classify_piece takes the leading spaces off a value line.
// shown is the piece's length without its LF.
static void keep_piece(source_run& run, std::size_t level, std::size_t shown) {
  diagnostics& d = *diag_of(run);
  const char* piece = run.line_buffer;
  d.piece.clear();  // the storage the last piece grew is kept
  d.piece.append(piece, shown);
  d.piece_skip = 0;
  if (!is_include_directive(piece)) {
    while (piece[d.piece_skip] == ' ') ++d.piece_skip;
  }
  if (level == 0 && run.include_stack[0].line_number == 1) {
    // The main file's first byte went to the comment character already.
    d.piece.insert(d.piece.begin(), static_cast<char>(run.comment_char));
    ++d.piece_skip;
  }
}

static void check_byte_order_mark(source_run& run, std::size_t level) {
  diagnostics& d = *diag_of(run);
  const char* piece = run.line_buffer;
  d.full_piece[level] = false;
  d.long_line_told[level] = false;
  // The main file's first byte went to the comment character already.
  const bool byte_order_mark =
      level == 0 ? run.comment_char == 0xEF && std::strncmp(piece, utf8_mark + 1, 2) == 0
                 : std::strncmp(piece, utf8_mark, 3) == 0;
  if (byte_order_mark) {
    diag_warning(run, marked(current_place(run), 0, 0, 3),
                 "the file begins with a UTF-8 byte-order mark, which is read as text; "
                 "save it without one");
  }
}

// Told once, on the line before the piece that continues it.
static void check_long_line(source_run& run, std::size_t level, std::size_t length) {
  diagnostics& d = *diag_of(run);
  const char* piece = run.line_buffer;
  if (d.full_piece[level] && !d.long_line_told[level]) {
    source_place before = current_place(run);
    --before.line;
    before.text.clear();
    diag_warning(run, before,
                 "line longer than 254 bytes: it is read in pieces of 254 bytes, each taken as "
                 "a line of its own");
    d.long_line_told[level] = true;
  } else if (!d.full_piece[level]) {
    d.long_line_told[level] = false;
  }
  d.full_piece_before = d.full_piece[level];
  if (d.full_piece[level]) {
    d.piece_cause = "the line before it is longer than 254 bytes, and its rest is read as a line "
                    "of its own, one too many";
  }
  d.full_piece[level] =
      length == static_cast<std::size_t>(max_line_piece) && piece[length - 1] != '\n';
}

// p is the piece's first byte past its spaces and tabs.
static void check_include_lookalike(source_run& run, std::size_t level, const char* p) {
  const char* piece = run.line_buffer;
  if (*p == '#' && same_but_case(p + 1, "include", 7) && !is_include_directive(piece)) {
    const char* skipped = piece;
    while (*skipped == ' ') ++skipped;
    const bool comment = static_cast<unsigned char>(*skipped) == run.comment_char;
    const source_place place = current_place(run);
    const unsigned before_piece = level == 0 && place.line == 1 ? 1 : 0;
    diag_warning(run, marked(place, before_piece, static_cast<std::size_t>(p - piece), 8),
                 std::string("no include directive: \"#include \" must stand in the first "
                             "column, in lower case, with one space; the line is taken as ") +
                     (comment ? "a comment" : "a value"));
  }
}

// A byte before the line's first mark that the reader does not pass over as it does spaces.
static bool unskipped_blank(unsigned char c) { return c == '\t' || c == '\v' || c == '\f' || c >= 128; }

// A comment or an end mark with a tab (or another blank than a space) before it: the
// reader passes over spaces alone, so the line is a value.
static void check_blank_before_mark(source_run& run) {
  diagnostics& d = *diag_of(run);
  const char* p = run.line_buffer;
  while (*p == ' ') ++p;
  if (!unskipped_blank(static_cast<unsigned char>(*p))) return;
  const char* blank = p;
  while (*p == ' ' || unskipped_blank(static_cast<unsigned char>(*p))) ++p;
  const std::string what = *blank == '\t' ? "a tab" : "a blank that is not a space";
  if (static_cast<unsigned char>(*p) == run.comment_char) {
    d.piece_cause = what + " before the comment character makes this line a value: only "
                           "spaces may stand before a comment, so the line is one too many";
  } else if (std::strncmp(p, end_mark_text, sizeof end_mark_text - 1) == 0) {
    d.piece_cause = what + " before the dashes makes this line a value, not an end mark: only "
                           "spaces may stand before an end mark, so the list it should end goes on";
  }
}

void diag_piece(source_run& run) {
  if (!diag_of(run) || run.depth == 0) return;
  const std::size_t level = run.depth - 1u;
  diag_of(run)->piece_cause.clear();
  const std::size_t length = std::strlen(run.line_buffer);
  const std::size_t shown = piece_bytes(run.line_buffer, length);
  diag_of(run)->piece_ended_line = shown < length;
  keep_piece(run, level, shown);
  check_blank_before_mark(run);
  // The place is built only where a warning is given: most pieces have none.
  if (run.include_stack[level].line_number == 1) check_byte_order_mark(run, level);
  check_long_line(run, level, length);
  const char* first = run.line_buffer;
  while (*first == ' ' || *first == '\t') ++first;
  // Told by its first byte: most lines are no lookalike.
  if (*first == '#') check_include_lookalike(run, level, first);
}

// An end mark is known by its first six dashes; what follows them is never read.
static void check_end_mark(source_run& run, const source_place& place) {
  const char* line = run.line_buffer;
  std::size_t at = sizeof end_mark_text - 1;
  while (line[at] == '-') ++at;
  while (line[at] == ' ' || line[at] == '\t') ++at;
  const std::string rest = shown(line + at);
  if (rest.empty() || rest == "\r") return;
  diag_warning(run, marked(place, diag_of(run)->piece_skip, at, word_bytes(line + at)),
               "the end mark is read by its dashes alone; \"" + rest + "\" after them is not read");
}

// The index of text in texts, kept there once: most lines name the text of the line before.
static std::uint32_t kept_once(std::vector<std::string>& texts, std::uint32_t& last,
                               const std::string& text) {
  if (last < texts.size() && texts[last] == text) return last;
  for (std::size_t k = texts.size(); k-- > 0;) {
    if (texts[k] == text) return last = static_cast<std::uint32_t>(k);
  }
  texts.push_back(text);
  return last = static_cast<std::uint32_t>(texts.size() - 1);
}

// Whether the line's first token may be a number, told by its first byte: the shapes of
// a line whose first token is no number are the plain ones (shape_of_undashed_line).
static bool may_be_number_first(const char* line) {
  while (*line == ' ' || *line == '\t' || *line == '\r' || *line == '\n') ++line;
  return (*line >= '0' && *line <= '9') || *line == '+' || *line == '-' || *line == '\0';
}

void diag_line(source_run& run, line_kind kind) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  if (d.explain != nullptr) end_explain_line(d);
  if (!d.default_port_written.empty()) tell_default_port(run, false);
  d.refused_token = -1;
  d.swop_fields_pending = false;
  if (kind == line_kind::directive) {
    if (d.explain != nullptr) {
      const source_place place = current_place(run);
      std::fprintf(d.explain, "%s:%u: include: %s\n", named(d, place.file).c_str(), place.line,
                   terminal_text(shown(run.line_buffer)).c_str());
    }
    return;
  }
  // The line read last is d.place, filled in the storage of the line before.
  const std::uint64_t moment = file_moment(run);
  fill_current_place(run, d.place, moment == d.place_moment);
  d.place_moment = moment;
  const source_place& place = d.place;

  item_position& at = d.position;
  if (d.next_record) {
    ++at.record;
    at.item = 1;
    d.next_record = false;
  } else {
    ++at.item;
  }
  d.at_end = kind == line_kind::end_of_input;
  if (kind == line_kind::significant && run.depth == 1 && place.line == 1) d.first_line_read = true;
  if (!d.section_begun) {
    d.section_begun = true;
    d.section_begin = place;
    d.section_begun_at_end = kind == line_kind::end_of_input;
  }
  if (d.at_end) {
    run.read_past_values = false;  // every line from here is the same empty one
    return;
  }

  // The words only for the map, of the line's place as read (an end mark may move it
  // below); a diagnostic asks for its own.
  const item_shape words = describe_shape(at, kind == line_kind::end_mark);
  const item_position read_at = at;
  // The look back compares and names these lines after the sections are read.
  // Room for a small source's lines at once (the smallest has 40), no more: the heap writes
  // past each block it gives, so a larger first room touches a page more. Past them, room
  // for the largest source the language takes (every list full), so its records move once.
  if (d.lines_read.empty()) {
    d.lines_read.reserve(64);
    d.line_texts.reserve(512);
  }
  if (d.lines_read.size() == 64) {
    d.lines_read.reserve(2048);
    d.line_texts.reserve(std::size_t{64} << 10);  // more than the largest source's lines
  }
  line_read& read = d.lines_read.emplace_back();  // filled where it stands
  const char* const line = run.line_buffer;
  // The piece as kept, without the spaces that classify_piece took off the line's front.
  const std::size_t length = d.piece.size() - d.piece_skip;
  read.text_at = static_cast<std::uint32_t>(d.line_texts.size());
  read.text_length = static_cast<std::uint16_t>(length);
  // The byte after the text (its LF, or the NUL) is taken along and made its NUL.
  d.line_texts.append(line, length + 1).back() = '\0';
  if (moment != d.record_moment) {
    d.record_moment = moment;
    kept_once(d.read_files, d.file_last, place.file);
    d.chain_last = place.included_from.empty()
                       ? 0
                       : kept_once(d.read_chains, d.chain_last, place.included_from);
  }
  read.file = d.file_last;
  read.chain = d.chain_last;
  read.line = place.line;
  read.position = at;
  read.read_as = words.shape;
  // Dashes only where the line begins with one, or with a blank: most lines are told by
  // their first byte.
  const bool may_be_dashes =
      line[0] == '-' || line[0] == ' ' || line[0] == '\t' || line[0] == '\r' || line[0] == '\n';
  const unsigned dashes = kind == line_kind::end_mark || !may_be_dashes ? 0 : dash_count(line);
  read.look_later = false;
  if (kind == line_kind::end_mark || dashes >= 3) {
    read.look_known = line_shape::end_mark;
  } else if ((read.read_as == line_shape::swop_entry && !may_be_number_first(line)) ||
             (read.read_as == line_shape::numbered_text && number_first(line))) {
    // Every shape a line without a number first may have fits a swop entry, and every one
    // with a number first fits a number and a text (a message), as read_as itself does.
    read.look_known = read.read_as;
    read.look_later = true;
  } else {
    read.look_known = shape_of_undashed_line(line);
  }
  read.warned = false;
  read.cause = 0;
  if (!d.piece_cause.empty()) {
    read.cause = static_cast<std::uint32_t>(d.causes.size());
    d.causes.push_back(d.piece_cause);
  }
  read.continues = d.full_piece_before;
  if (!d.out_of_step && (read.cause != 0 || !shape_fits(read.read_as, read.look_known))) {
    d.out_of_step = true;
    d.out_of_step_place = place;
    // Past this line every error may be the shift's echo: the first one is the news.
    run.read_past_values = false;
  }
  if (kind == line_kind::end_mark) {
    if (words.closes_list && at.section == section_id::ports) at.after_list = true;
    if (words.closes_record) d.next_record = true;
  }
  if (at.section == section_id::general_settings && at.item <= general_item_count &&
      general_items[at.item - 1].entry >= 0 && kind == line_kind::significant) {
    source_place& named_at = d.file_table_places[general_items[at.item - 1].entry];
    named_at = place;  // into the storage it holds
    mark(named_at, d.piece_skip, 0, word_bytes(run.line_buffer));
  }
  if (words.ident_size) {
    d.ident_size_known = true;
    d.ident_size_place = place;
  }
  if (d.explain != nullptr) {
    // Ended by the next line or diagnostic, once the reader has said what it took.
    // An end mark in a text's place is how an empty text is written, not a missing value.
    const bool empty_text = kind == line_kind::end_mark && !words.closes_list &&
                            words.shape == line_shape::text;
    d.explain_line = named(d, place.file) + ":" + std::to_string(place.line) + ": " +
                     describe_item(read_at, kind == line_kind::end_mark && !empty_text).words +
                     ": " + terminal_text(shown(run.line_buffer));
  }
  if (read.cause != 0 && !d.full_piece_before) {
    // Told at once, as the line's one warning: what follows is the shift it starts.
    diag_warning(run, marked(place, d.piece_skip, 0, 1),
                 "this line is read as " + item_name(at, false) + ": " + d.piece_cause);
    d.out_of_step_told = true;
  } else if (kind == line_kind::end_mark) {
    check_end_mark(run, place);
    if (!words.closes_list && words.shape == line_shape::text) explain_read_as(d, "an empty text");
  } else if (dashes >= 3 && words.shape != line_shape::text) {
    // In a text's place dashes are a text; the look back warns if the lines after them
    // are out of step.
    diag_warning(run, marked(place, d.piece_skip, 0, dashes),
                 "a line of " + std::to_string(dashes) +
                     " dashes is no end mark, which takes six: it is read as " +
                     item_name(at, false));
  } else {
    check_silent_slips(run, place, at);
  }
  // Kept for the readers of this line, which ask what it is read as.
  if (kind == line_kind::significant) d.line_words = words;
}

void diag_file_cut(source_run& run) {
  diagnostics& d = *diag_of(run);
  if (d.file_cut) return;
  d.file_cut = true;
  // The Ctrl-Z stands after the last piece read: on the next line when that piece ended
  // its line, else on its own line.
  d.file_cut_place = current_place(run);
  if (d.piece_ended_line) ++d.file_cut_place.line;
  d.file_cut_place.text.clear();
}

void diag_include_ended(source_run& run) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  d.include_end = current_place(run);
  ++d.include_end.line;
  d.include_end.text.clear();
  d.include_end_index = d.lines_read.size();
}

// diagnostics_look_back.cpp - an error's notes: the line read as, shifts, repeats, end marks.
#include "diagnostics/diagnostics_internal.h"

#include <algorithm>
#include <cstring>

#include "source/line_shape.h"
#include "source/source_run.h"
#include "io/terminal_text.h"

// place marked at the token the error refuses, on a line tokenized with token_list; at the
// line's first word when the refusal named no token.
static source_place refused_at(const source_run& run, source_place place, unsigned skip) {
  const int token = diag_of(run)->refused_token;
  if (token >= 0) {
    const token_list& list = run.token_list;
    const auto n = static_cast<std::size_t>(token);
    if (n >= list.token_count) return place;
    return marked(place, skip, list.token_start[n], std::strlen(list.token[n]));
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

// The trimmed text of the line a repeat test looked at last, which the next one compares as
// the line above: each line is trimmed once.
struct trimmed_last {
  std::size_t index = static_cast<std::size_t>(-1);
  std::string_view text;
};

// A line the same as the line right above it; flags, numbers and end marks repeat often
// enough on their own, and a line written apart from its twin was meant so.
static bool repeats_line_before(const diagnostics& d, std::size_t i, std::size_t from,
                                trimmed_last& last) {
  if (i <= from) return false;
  const line_read& line = d.lines_read[i];
  const line_read& before = d.lines_read[i - 1];
  const auto repeats_often = [](line_shape look) {
    return look == line_shape::flag || look == line_shape::number || look == line_shape::end_mark;
  };
  if (repeats_often(line.look_known) || line.position.section != before.position.section ||
      line.file != before.file || line.line != before.line + 1) {
    return false;
  }
  const std::string_view above =
      last.index == i - 1 ? last.text : blanks_trimmed(text_of(d, before));
  const std::string_view text = blanks_trimmed(text_of(d, line));
  last = {i, text};
  // Most lines differ from the one above in their length or their last byte already. A
  // look told only when asked is asked of a repeat alone.
  return text.size() == above.size() &&
         (text.empty() || (text.back() == above.back() && text == above)) &&
         !(line.look_later && repeats_often(look_of(d, line)));
}

// 2 when a line looks as its item reads, 1 when it may look so, 0 when it is out of place.
// Dashes in a text's place are a text: an end mark there gives an empty one.
static int fit(line_shape read_as, line_shape look) {
  if (look == read_as) return 2;
  return shape_fits(read_as, look) || (read_as == line_shape::text && look == line_shape::end_mark);
}

// How line fits the item step places away from its own, in its record. Only an end mark
// that closed a list may close one there: one read as a value that closed a list instead
// would move every line after it.
static int fit_moved(const diagnostics& d, const line_read& line, int step) {
  item_position at = line.position;
  if (at.after_list || (step < 0 && at.item < 2)) return 0;
  at.item = static_cast<unsigned>(static_cast<int>(at.item) + step);
  return fit(describe_shape(at, line.read_as == line_shape::end_mark).shape, look_of(d, line));
}

// Whether a move of the lines of i's record by a line explains more than line i: a line
// missing before it (or before one of the two lines above it), one extra there, or line i
// extra. Then a later line that is out of place as read, or line i itself, looks just like
// its item moved, and the others fit better than as read too. A value that only looks odd,
// among neighbours that fit, is taken as written.
static bool shift_explains(const diagnostics& d, std::size_t i, bool extra_only) {
  const line_read& line = d.lines_read[i];
  const auto in_record = [&](std::size_t k) {
    const item_position& at = d.lines_read[k].position;
    return at.section == line.position.section && at.record == line.position.record &&
           at.after_list == line.position.after_list;
  };
  // Far enough for the general settings' run of items; a long list moves all alike.
  const std::size_t end = std::min(d.lines_read.size(), i + 64);
  const auto explains = [&](std::size_t from, int step, bool placed) {
    int gain = 0;
    for (std::size_t k = from; k < end && in_record(k); ++k) {
      const line_read& other = d.lines_read[k];
      // A line whose warning was held back is out of place as read, whatever it looks like.
      const int as_read = other.held ? 0 : fit(other.read_as, look_of(d, other));
      const int moved = fit_moved(d, other, step);
      if (k == i) continue;
      gain += moved - as_read;
      placed = placed || (k > i && as_read == 0 && moved == 2);
    }
    return placed && gain > 0;
  };
  for (const int step : {1, -1}) {
    const int moved = fit_moved(d, line, step);
    const bool exact = fit(line.read_as, look_of(d, line)) == 0 && moved == 2;
    for (std::size_t from = i; !extra_only && moved > 0 && from + 2 >= i && in_record(from);
         --from) {
      if (explains(from, step, exact)) return true;
      if (from == 0) break;
    }
  }
  return explains(i + 1, -1, false);
}

// Whether line i is where the lines went out of step: a line doubled, or one whose shape
// does not fit what it was read as. In a source that compiled, a shift has to explain more
// than that one line, and a repeat in a fixed run of items as well; an end mark in a text's
// place is an empty text there.
static bool out_of_step(const diagnostics& d, std::size_t i, std::size_t from, bool compiled,
                        bool& repeated, trimmed_last& last) {
  const line_read& line = d.lines_read[i];
  repeated = repeats_line_before(d, i, from, last);
  if (repeated) {
    return !compiled || describe_shape(line.position, false).in_list || shift_explains(d, i, true);
  }
  // look_known fits as the look does, where that is told later too.
  if (shape_fits(line.read_as, line.look_known)) return false;
  // After an error the lines did go out of step somewhere: the first odd one leads.
  return !compiled || shift_explains(d, i, false);
}

// The line a shift most likely starts at, looking from from. False when every line fits.
static bool shift_start(const diagnostics& d, std::size_t from, bool compiled, std::size_t& found,
                        bool& repeated) {
  trimmed_last last;
  for (std::size_t i = from; i < d.lines_read.size(); ++i) {
    if (out_of_step(d, i, from, compiled, repeated, last)) {
      found = i;
      return true;
    }
  }
  return false;
}

// "file names" for "a file name"; empty for a shape that is no single thing to count.
static std::string counted_shape(line_shape shape, unsigned count) {
  std::string words = shape_words(shape);
  if (words.find(" and ") != std::string::npos) return {};
  words.erase(0, words.find(' ') + 1);
  return std::to_string(count) + " " + words + (count == 1 ? "" : "s");
}

static bool same_list(const line_read& a, const line_read& b) {
  return a.position.section == b.position.section && a.position.record == b.position.record;
}

// "file table", "port 2 modem text": an item's name without its number in the list.
static std::string list_name(const line_read& line) {
  std::string name = item_name(line.position, false);
  while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
  return name;
}

// Whether the misfit at i is a line too many (it looks like the item before it) or one
// too few (it looks like the item after its own), with the list counted where it can be.
static std::string step_words(const diagnostics& d, std::size_t i) {
  const line_read& line = d.lines_read[i];
  if (i == 0) return "a line may be missing before it";
  const line_read& before = d.lines_read[i - 1];
  const line_shape list = before.read_as;
  unsigned read = 0;  // lines of the list as read, up to this one
  unsigned look = 0;  // of those, and from here on, the lines that look like its items
  const std::string name = list_name(before);
  std::size_t first = i;
  while (first > 0 && same_list(d.lines_read[first - 1], line) &&
         d.lines_read[first - 1].read_as == list && list_name(d.lines_read[first - 1]) == name) {
    --first;
    ++read;
  }
  for (std::size_t k = first; k < i; ++k)
    look += shape_fits(list, look_of(d, d.lines_read[k])) ? 1 : 0;
  // A count only where every line of the list before this one looks like its items.
  const bool countable = look == read && read >= 2;
  const line_shape look_here = look_of(d, line);
  if (shape_fits(list, look_here) && look_here != line_shape::end_mark && same_list(before, line)) {
    for (std::size_t k = i;
         k < d.lines_read.size() && shape_fits(list, look_of(d, d.lines_read[k])) &&
         list_name(d.lines_read[k]) != name;
         ++k) {
      ++look;
    }
    const std::string counted = counted_shape(list, look);
    const unsigned extra = look - read;
    if (counted.empty() || extra == 0 || !countable) return "a line before it may be extra";
    return counted + " where " + std::to_string(read) + " are read: " +
           (extra == 1 ? std::string("one line is extra") : std::to_string(extra) + " are extra");
  }
  item_position next = line.position;
  ++next.item;
  if (look_of(d, line) == describe_shape(next, false).shape) {
    const std::string counted = counted_shape(list, look);
    if (counted.empty() || !countable || !same_list(before, line)) {
      return "a line may be missing before it";
    }
    return counted + " where " + std::to_string(read + 1) + " are read: one line is missing";
  }
  return "a line may be missing before it";
}

static std::string shift_words(const diagnostics& d, std::size_t i, bool repeated,
                               const char* cause) {
  const line_read& line = d.lines_read[i];
  if (repeated) {
    const line_read& before = d.lines_read[i - 1];
    return "this line repeats the one before it (line " + std::to_string(before.line) +
           "); " + cause;
  }
  return std::string("this line looks like ") + shape_words(look_of(d, line)) +
         " but was read as " + item_name(line.position, false) + "; " +
         (d.list_full ? "a line before it may be doubled or extra" : step_words(d, i));
}

// The first line from from that a slip of its own made a value (a tab before a comment,
// the rest of a long line): the best lead there is.
static bool caused_line(const diagnostics& d, std::size_t from, std::size_t& found) {
  for (std::size_t i = from; i < d.lines_read.size(); ++i) {
    if (d.lines_read[i].cause != 0) {
      found = i;
      return true;
    }
  }
  return false;
}

static std::string cause_words(const diagnostics& d, std::size_t i) {
  const line_read& line = d.lines_read[i];
  return "this line was read as " + item_name(line.position, false) + ": " + cause_of(d, line);
}

// A Ctrl-Z ends a file as DOS reads it; one with more bytes behind it cuts the file short
// without a word. False when no file was cut.
static bool ctrl_z_place(const diagnostics& d, source_place& found) {
  if (!d.file_cut) return false;
  found = d.file_cut_place;
  return true;
}

static const char ctrl_z_words[] =
    "a Ctrl-Z here ends the file, as DOS reads it: nothing after it is read; take it out";

// A list line that looks like the next section's or record's, right after a line that fit:
// the list's end mark most likely belongs just after that line, where the note points.
static bool end_mark_note(source_run& run, std::size_t i) {
  const diagnostics& d = *diag_of(run);
  if (i == 0) return false;
  const line_read& line = d.lines_read[i];
  // A line that looks like the next record's first, read as this list's, came after the
  // missing end mark too.
  const item_position next{line.position.section, line.position.record + 1, 1, false};
  const line_shape next_first = describe_shape(next, false).shape;
  std::size_t first = i;
  while (first > 1 && look_of(d, d.lines_read[first - 1]) == next_first &&
         d.lines_read[first - 1].read_as != next_first &&
         d.lines_read[first - 2].position.section == line.position.section) {
    --first;
  }
  const line_read& before = d.lines_read[first - 1];
  const line_read& moved = d.lines_read[first];
  const item_words closing = describe_item(line.position, true);
  // Nothing is read after the messages' end mark, so its absence is never the cause.
  if (!closing.closes_list || line.position.section == section_id::messages ||
      before.position.section != line.position.section ||
      !shape_fits(before.read_as, look_of(d, before)) || before.file != moved.file ||
      before.line + 1 >= moved.line) {
    return false;
  }
  source_place after = place_of(d, before);
  ++after.line;
  after.text.clear();
  say(run, after, "note",
      closing.words + " may be missing here, after line " + std::to_string(before.line));
  return true;
}

// An end mark that closed a list with no line in it, where a line up to the misfit at i
// looks like that list's lines but was read as something else: most likely a doubled end mark.
static bool emptied_list_note(source_run& run, std::size_t from, std::size_t i) {
  const diagnostics& d = *diag_of(run);
  for (std::size_t k = from > 0 ? from : 1; k < i; ++k) {
    const line_read& mark = d.lines_read[k];
    const line_read& before = d.lines_read[k - 1];
    if (mark.read_as != line_shape::end_mark || before.read_as != line_shape::end_mark ||
        mark.position.item != 1) {
      continue;
    }
    const line_shape item = describe_shape(mark.position, false).shape;
    for (std::size_t j = k + 1; j <= i; ++j) {
      const line_read& moved = d.lines_read[j];
      if (look_of(d, moved) != item || moved.read_as == item) continue;
      say(run, place_of(d, mark), "note",
          std::string("this end mark leaves ") + section_words(mark.position.section) +
              " with no line, but line " + std::to_string(moved.line) + " looks like " +
              shape_words(item) + "; an end mark may be doubled");
      return true;
    }
  }
  return false;
}

void diag_sections_read(source_run& run) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  d.sections_read = true;
  std::size_t found = 0;
  bool repeated = false;
  source_place cut;
  if (ctrl_z_place(d, cut)) diag_warning(run, cut, ctrl_z_words);
  if (caused_line(d, 0, found)) {
    // A long line's rest has its warning already, on the line before.
    if (!d.lines_read[found].warned && !d.lines_read[found].continues) {
      diag_warning(run, place_of(d, d.lines_read[found]), cause_words(d, found));
    }
    return;
  }
  const bool shifted = shift_start(d, 0, true, found, repeated);
  // The warnings held back after an odd line are its echoes only from the shift on.
  for (const diagnostics::held_warning& held : std::vector(std::move(d.held))) {
    if (shifted && held.line >= found) break;
    diag_warning(run, held.place, held.text);
    line_read& line = d.lines_read[held.line];
    line.warned = line.warned || (file_of(d, line) == held.place.file &&
                                  line.line == held.place.line);
  }
  // A line warned about already has told the sysop where to look.
  if (!shifted || d.lines_read[found].warned) return;
  const line_read& line = d.lines_read[found];
  diag_warning(run, place_of(d, line), shift_words(d, found, repeated, "a line may be doubled"));
  if (!repeated) end_mark_note(run, found);
}

// An include that would not open, or one too deep: the caret goes under the name after
// the directive.
static void reader_error_report(source_run& run, const source_place& at, const std::string& text) {
  const diagnostics& d = *diag_of(run);
  source_place error_at = at;
  if (std::strncmp(d.piece.c_str(), include_directive, sizeof include_directive - 1) == 0) {
    const std::size_t from = sizeof include_directive - 1;
    error_at = marked(at, 0, from, std::strlen(run.line_buffer + from));
  }
  say(run, error_at, "error", text);
  if (!d.error_note.empty()) say(run, at, "note", d.error_note);
}

// What the line at fault was read as, or where the source ran out.
static void read_as_notes(source_run& run, const source_place& at) {
  const diagnostics& d = *diag_of(run);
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
}

// The first line past an include's end read as an item of the include's section: the
// include most likely lacks its last line.
static void include_end_note(source_run& run, std::size_t i) {
  const diagnostics& d = *diag_of(run);
  if (i == 0 || i != d.include_end_index || i >= d.lines_read.size()) return;
  const line_read& line = d.lines_read[i];
  if (d.lines_read[i - 1].position.section != line.position.section) return;
  say(run, d.include_end, "note",
      "a line may be missing at the end of " + named(d, d.include_end.file) + ": the next line, " +
          named(d, file_of(d, line)) + ":" + std::to_string(line.line) + ", was read as " +
          item_name(line.position, line.read_as == line_shape::end_mark));
}

// What the look back found: nothing, a slip named by its cause, or the first line out of
// step, after the line missing or extra.
enum class lead { none, cause, shifted };

// Where the lines before the error most likely went out of step; shifted_line is the line
// the note names for a shift.
static lead shift_notes(source_run& run, source_place& shifted_line) {
  const diagnostics& d = *diag_of(run);
  const source_place& error_line = d.values_earlier ? d.values_place : d.place;
  std::size_t found = 0;
  bool repeated = false;
  source_place cut;
  if (ctrl_z_place(d, cut)) {
    say(run, cut, "note", ctrl_z_words);
    return lead::cause;
  }
  if (caused_line(d, 0, found)) {
    const source_place place = place_of(d, d.lines_read[found]);
    // The line at fault has said it in its warning already.
    if (place.file != error_line.file || place.line != error_line.line) {
      say(run, place, "note", cause_words(d, found));
    }
    return lead::cause;
  }
  if (!shift_start(d, look_back_start(d), false, found, repeated)) {
    if (!d.at_end && !d.lines_read.empty()) include_end_note(run, d.lines_read.size() - 1);
    return lead::none;
  }
  if (!repeated) include_end_note(run, found);
  const source_place shifted = place_of(d, d.lines_read[found]);
  // Said of the line at fault too: what it looks like tells whether a line is extra or missing.
  const bool at_fault = shifted.file == error_line.file && shifted.line == error_line.line;
  const std::string words =
      shift_words(d, found, repeated, "a doubled line puts every later line out of step");
  // Of the line at fault only a count or a side is news; its own note said what it is.
  const bool told = !at_fault || (!repeated && words.find("; a line may ") == std::string::npos);
  if (told) say(run, shifted, "note", words);
  bool placed = repeated;
  if (!repeated) {
    placed = emptied_list_note(run, look_back_start(d), found) || end_mark_note(run, found) || placed;
  }
  shifted_line = shifted;
  // A doubled line or a missing end mark names the slip; a shift, counted or not, leaves it
  // somewhere before the line out of step.
  return placed ? lead::cause : told ? lead::shifted : lead::none;
}

// An error that no line of the source holds: "zqksetup: error: ZQKCNF.BIN: ...", as a
// program names a file it could not use.
static void file_error_report(source_run& run, const std::string& text) {
  diagnostics& d = *diag_of(run);
  std::string file = d.file_at_fault.empty() ? std::string(run.source_name) : d.file_at_fault;
  if (d.file_being_made != nullptr && d.file_being_made[0] != '\0') file = d.file_being_made;
  std::string words = text;
  if (d.reader_error) {
    file = run.source_name;
    words = d.file_error;
  }
  say_of_file(run, file, "error", words);
  if (d.reader_error && !d.error_note.empty()) say_of_file(run, "", "note", d.error_note);
}

void diag_error(source_run& run, const char* file, unsigned line, const char* message) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  std::string text = message;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  ++d.error_count;
  tell_default_port(run, true);
  const bool no_line = d.position.section == section_id::none || d.sections_read;
  if (d.reader_error ? run.depth == 0 : no_line) {
    file_error_report(run, text);
    return;
  }
  source_place at = current_place(run);
  at.file = file;
  at.line = line;
  if (run.depth == 0) at.text.clear();
  if (d.reader_error) {
    reader_error_report(run, at, text);
    return;
  }
  source_place error_at = at;
  const bool on_a_line = d.position.section != section_id::none && !d.at_end && d.section_begun;
  // A port line is tested once its description has been read: the report names the
  // description, the error the port line.
  if (d.values_earlier) {
    error_at = refused_at(run, d.values_place, d.values_skip);
  } else if (on_a_line) {
    error_at = refused_at(run, at, d.piece_skip);
  }
  say(run, error_at, "error", text);
  if (d.position.section == section_id::none) return;

  limits_notes(run, at, text);
  read_as_notes(run, at);
  // Line 1 read as a value sets every line after it off by one: that is the lead.
  if (first_byte_note(run)) return;
  source_place shifted;
  const lead found = shift_notes(run, shifted);
  // The section's start is a lead where nothing names the slip itself: after a shift, the
  // line missing or extra lies between it and the first line out of step; with no lead,
  // only when the line at fault does not fit what it was read as.
  const bool line_fits = d.values_earlier || d.at_end || d.lines_read.empty() ||
                         shape_fits(d.lines_read.back().read_as, look_of(d, d.lines_read.back()));
  const bool at_section_start =
      d.section_begin.file == d.place.file && d.section_begin.line == d.place.line;
  if (!d.section_begun || d.section_begun_at_end || at_section_start) return;
  const bool same_file = shifted.file == d.section_begin.file;
  if (found == lead::shifted && (!same_file || shifted.line > d.section_begin.line)) {
    say(run, d.section_begin, "note",
        std::string(section_words(d.position.section)) +
            " began here; the line missing or extra lies between here and " +
            (same_file ? "line " : named(d, shifted.file) + ":") + std::to_string(shifted.line));
  } else if (found == lead::none && !line_fits) {
    say(run, d.section_begin, "note",
        std::string(section_words(d.position.section)) +
            " began here; a line or an end mark missing after it puts every later line out "
            "of step");
  }
}

// diagnostics_look_back.cpp - an error's notes: the line read as, shifts, repeats, end marks.
#include "diagnostics/diagnostics_internal.h"

#include <cstring>

#include "source/line_shape.h"
#include "source/source_run.h"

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

// A line the same as the line right above it; flags, numbers and end marks repeat often
// enough on their own, and a line written apart from its twin was meant so.
static bool repeats_line_before(const diagnostics& d, std::size_t i, std::size_t from) {
  if (i <= from) return false;
  const line_read& line = d.lines_read[i];
  const line_read& before = d.lines_read[i - 1];
  if (line.look == line_shape::flag || line.look == line_shape::number ||
      line.look == line_shape::end_mark || line.position.section != before.position.section ||
      line.place.file != before.place.file || line.place.line != before.place.line + 1) {
    return false;
  }
  return trimmed(line.place.text.c_str()) == trimmed(before.place.text.c_str());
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
static int fit_moved(const line_read& line, int step) {
  item_position at = line.position;
  if (at.after_list || (step < 0 && at.item < 2)) return 0;
  at.item = static_cast<unsigned>(static_cast<int>(at.item) + step);
  return fit(describe_item(at, line.read_as == line_shape::end_mark).shape, line.look);
}

// What a move of the lines of i's record by a line explains beyond line i, as the words for
// its cause; null when nothing. Either a line is missing before i (or before one of the two
// lines above it), or one is extra there, or line i is extra: then a later line that is out
// of place as read fits, or line i looks just like its item moved, and the others fit better
// than as read too. A value that only looks odd, among neighbours that fit, is taken as
// written.
static const char* shift_explains(const diagnostics& d, std::size_t i, bool extra_only) {
  const line_read& line = d.lines_read[i];
  const auto in_record = [&](std::size_t k) {
    const item_position& at = d.lines_read[k].position;
    return at.section == line.position.section && at.record == line.position.record &&
           at.after_list == line.position.after_list;
  };
  const auto explains = [&](std::size_t from, int step, bool placed) {
    int gain = 0;
    for (std::size_t k = from; k < d.lines_read.size() && in_record(k); ++k) {
      const line_read& other = d.lines_read[k];
      const int as_read = fit(other.read_as, other.look);
      const int moved = fit_moved(other, step);
      if (k == i) continue;
      gain += moved - as_read;
      placed = placed || (k > i && as_read == 0 && moved > 0);
    }
    return placed && gain > 0;
  };
  for (const int step : {1, -1}) {
    const int moved = fit_moved(line, step);
    const bool exact = fit(line.read_as, line.look) == 0 && moved == 2;
    for (std::size_t from = i; !extra_only && moved > 0 && from + 2 >= i && in_record(from);
         --from) {
      if (explains(from, step, exact)) {
        return step > 0 ? "a line may be missing before it" : "a line before it may be extra";
      }
      if (from == 0) break;
    }
  }
  return explains(i + 1, -1, false) ? (extra_only ? "a line may be doubled" : "this line may be extra")
                                    : nullptr;
}

// Whether line i is where the lines went out of step, with the words for the likely cause:
// a line doubled, or one whose shape does not fit what it was read as. In a source that
// compiled, a shift has to explain more than that one line, and a repeat in a fixed run of
// items as well.
static const char* out_of_step(const diagnostics& d, std::size_t i, std::size_t from,
                               bool compiled, bool& repeated) {
  const line_read& line = d.lines_read[i];
  repeated = repeats_line_before(d, i, from);
  if (repeated) {
    if (!compiled) return "a doubled line puts every later line out of step";
    return describe_item(line.position, false).in_list ? "a line may be doubled"
                                                       : shift_explains(d, i, true);
  }
  if (shape_fits(line.read_as, line.look)) return nullptr;
  if (fit(line.read_as, line.look) == 0 && !compiled) {
    return d.list_full ? "a line before it may be doubled or extra"
                       : "a line may be missing before it";
  }
  return shift_explains(d, i, false);
}

// The line a shift most likely starts at, looking from from, and the words for its cause;
// null when every line fits.
static const char* shift_start(const diagnostics& d, std::size_t from, bool compiled,
                               std::size_t& found, bool& repeated) {
  for (std::size_t i = from; i < d.lines_read.size(); ++i) {
    if (const char* cause = out_of_step(d, i, from, compiled, repeated)) {
      found = i;
      return cause;
    }
  }
  return nullptr;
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
  const diagnostics& d = *diag_of(run);
  if (i == 0) return;
  const line_read& line = d.lines_read[i];
  // A line that looks like the next record's first, read as this list's, came after the
  // missing end mark too.
  const item_position next{line.position.section, line.position.record + 1, 1, false};
  const line_shape next_first = describe_item(next, false).shape;
  std::size_t first = i;
  while (first > 1 && d.lines_read[first - 1].look == next_first &&
         d.lines_read[first - 1].read_as != next_first &&
         d.lines_read[first - 2].position.section == line.position.section) {
    --first;
  }
  const line_read& before = d.lines_read[first - 1];
  const line_read& moved = d.lines_read[first];
  const item_words closing = describe_item(line.position, true);
  // Nothing is read after the messages' end mark, so its absence is never the cause.
  if (!closing.closes_list || line.position.section == section_id::messages || before.position.section != line.position.section ||
      !shape_fits(before.read_as, before.look) || before.place.file != moved.place.file ||
      before.place.line + 1 >= moved.place.line) {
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
  const diagnostics& d = *diag_of(run);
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
  if (!diag_of(run)) return;
  const diagnostics& d = *diag_of(run);
  std::size_t found = 0;
  bool repeated = false;
  const char* cause = shift_start(d, 0, true, found, repeated);
  // A line warned about already has told the sysop where to look.
  if (cause == nullptr || d.lines_read[found].warned) return;
  diag_warning(run, d.lines_read[found].place, shift_words(d, found, repeated, cause));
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
          named(d, line.place.file) + ":" + std::to_string(line.place.line) + ", was read as " +
          item_name(line.position, line.read_as == line_shape::end_mark));
}

// Where the lines before the error most likely went out of step.
static void shift_notes(source_run& run) {
  const diagnostics& d = *diag_of(run);
  const source_place& error_line = d.values_earlier ? d.values_place : d.place;
  std::size_t found = 0;
  bool repeated = false;
  const char* cause = shift_start(d, look_back_start(d), false, found, repeated);
  if (cause == nullptr) {
    if (!d.at_end && !d.lines_read.empty()) include_end_note(run, d.lines_read.size() - 1);
    return;
  }
  if (!repeated) include_end_note(run, found);
  const line_read& shifted = d.lines_read[found];
  if (shifted.place.file != error_line.file || shifted.place.line != error_line.line) {
    say(run, shifted.place, "note", shift_words(d, found, repeated, cause));
  }
  if (!repeated && !emptied_list_note(run, look_back_start(d), found)) end_mark_note(run, found);
}

void diag_error(source_run& run, const char* file, unsigned line, const char* message) {
  if (!diag_of(run)) return;
  diagnostics& d = *diag_of(run);
  std::string text = message;
  while (!text.empty() && text.back() == '\n') text.pop_back();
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

  read_as_notes(run, at);
  shift_notes(run);
  if (d.section_begun && !d.section_begun_at_end) {
    say(run, d.section_begin, "note",
        std::string(section_words(d.position.section)) +
            " began here; a line or an end mark missing after it puts every later line out "
            "of step");
  }
}

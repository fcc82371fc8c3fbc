// decompiler.cpp - writes the ZQK.CNF that compiles back to a compiled configuration.
#include "show/decompiler.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "show/decompile_sections.h"
#include "show/decompile_tables.h"

static void walk(source_state& st) {
  st.problems = 0;
  st.line_above.clear();
  st.cursor = 1;
  // Only the area's own bytes are compared; past them, expected is only written.
  std::memset(st.expected, 0, std::min(sizeof st.expected, st.run->area_size));
  if (printing(st)) {
    // The name is a remark only: a byte that would end the line or the file shows as '?',
    // and a long name is cut, so line 1 stays one comment line.
    std::string name;
    for (const char* p = st.run->name; *p != '\0' && name.size() < 200; ++p)
      name += static_cast<unsigned char>(*p) < 32 ? '?' : *p;
    if (std::strlen(st.run->name) > name.size()) name += "...";
    // The first byte sets the comment character; the second makes the rest of line 1 a comment.
    std::fprintf(st.out, "%c%c ZQK.CNF recovered from %s by zqkshow\n", st.comment_char,
                 st.comment_char, name.c_str());
  }
  check_header(st);
  write_ports(st);
  write_general(st);
  write_events(st);
  write_swop_table(st);
  write_devices(st);
  write_messages(st);
  note_table_problems(st);
  // Every value passed its own test; a byte that still differs was missed by them all.
  if (st.problems == 0 && st.cursor == st.run->area_size &&
      std::memcmp(st.expected, st.run->area, st.run->area_size) != 0) {
    std::size_t at = 0;
    while (st.expected[at] == st.run->area[at]) ++at;
    problem(st, "area byte %zu is %u, where the source gives %u", at, st.run->area[at],
            st.expected[at]);
  }
}

// Preferred comment characters first, then any other printable one, then the rest; none
// may begin a significant line of this source.
static unsigned char choose_comment_char(const source_state& st) {
  static constexpr char preferred[] = ";#*!%/=?~^`'&@$()+:<>[]{}\\_.,|";
  for (const char* p = preferred; *p != '\0'; ++p) {
    if (!st.first_bytes[static_cast<unsigned char>(*p)]) return static_cast<unsigned char>(*p);
  }
  for (unsigned pass = 0; pass < 3; ++pass) {
    const unsigned from = pass == 0 ? 33 : pass == 1 ? 128 : 1;
    const unsigned to = pass == 0 ? 127 : pass == 1 ? 256 : 32;
    for (unsigned c = from; c < to; ++c) {
      const bool unusable = c == '\t' || c == '\n' || c == '\r' || c == 26 || c == '"' ||
                            c == '-' || (c >= '0' && c <= '9');
      if (!unusable && !st.first_bytes[c]) return static_cast<unsigned char>(c);
    }
  }
  return 0;
}

// A state for run, its expected bytes left for walk to clear as far as the area goes: the
// whole would be 64 KB of clearing, twice, for a listing of a few.
static std::unique_ptr<source_state> new_state(show_run& run) {
  std::unique_ptr<source_state> st(new source_state);
  st->run = &run;
  st->out = nullptr;
  st->problem_out = nullptr;
  st->comment_char = 0;
  std::memset(st->first_bytes, 0, sizeof st->first_bytes);
  st->problems = 0;
  st->cursor = 0;
  return st;
}

unsigned name_unsourceable_values(show_run& run, std::FILE* out) {
  const auto st = new_state(run);
  st->problem_out = out;
  walk(*st);
  if (choose_comment_char(*st) == 0) {
    problem(*st, "every byte that could be the comment character begins a line");
  }
  return st->problems;
}

unsigned write_config_source(show_run& run) {
  const auto st = new_state(run);
  walk(*st);
  st->comment_char = choose_comment_char(*st);
  const bool no_comment_char = st->comment_char == 0;
  if (no_comment_char) st->comment_char = ';';
  st->out = run.out;
  walk(*st);
  if (no_comment_char) problem(*st, "every byte that could be the comment character begins a line");
  if (st->problems != 0) {
    comment(*st, "%u stored value%s above cannot come from any source line.", st->problems,
            st->problems == 1 ? "" : "s");
  }
  return st->problems;
}

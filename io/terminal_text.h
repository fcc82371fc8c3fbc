// terminal_text.h - what we print for a person, with control bytes made visible.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// A byte below 32 but tab, or byte 127: shown in caret form, two columns wide.
constexpr bool shown_in_caret_form(unsigned char byte) {
  return (byte < 32 && byte != '\t') || byte == 127;
}

// How the character that starts at text[at] is shown: the bytes of text it takes, and
// the columns it fills on a terminal.
struct shown_char {
  std::size_t bytes;
  std::size_t columns;
};
shown_char shown_at(std::string_view text, std::size_t at);

// The text as a terminal should show it, as cat -v and GNU ls's caret form show it:
// - a byte below 32 but tab as ^@ to ^_ (ESC ^[, CR ^M, LF ^J), byte 127 as ^?;
// - a C1 control (128 to 159), alone or encoded in UTF-8 as two bytes, as M-^@ to M-^_;
//   some terminals obey it as ESC and a letter;
// - every other byte as it stands: a UTF-8 letter stays whole, and a lone byte of 160
//   and up prints a glyph at most.
std::string terminal_text(std::string_view text);

// For what a run prints on standard output: when out is a terminal, a new line-buffered
// stream that writes to out's descriptor as terminal_text shows it, but with line feeds,
// and a CR right before a line feed, kept; otherwise out itself, whose bytes stay exact.
// Null when the new stream cannot be had.
std::FILE* terminal_stream(std::FILE* out);

// Ends what terminal_stream(out) gave: a stream of its own is closed, after what it still
// holds (a CR, or the start of a UTF-8 letter, waiting for the byte after it) is written;
// out itself is left to its owner. False when a write of that stream failed.
bool end_terminal_stream(std::FILE* shown, std::FILE* out);

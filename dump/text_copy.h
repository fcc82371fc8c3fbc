// text_copy.h - the message text in blocks, printed as the 254-byte piece rule prints it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dump/dump_run.h"

// Where the copy of one text stands between blocks; value-initialise it per message.
struct text_copy {
  std::size_t since_line_feed;  // bytes since the last line feed, or since the start
  std::size_t hide_left;        // bytes of a piece still hidden after its zero byte
  // The kludge filter, on the printed bytes.
  bool in_line;       // past the start of a line that is kept
  bool dropping;      // inside a line that is left out
  bool after_cr;      // a CR ended the last line: a line feed now belongs to it
  bool dropped_cr;    // ... and that line was left out, so its line feed goes too
  std::size_t match;  // bytes of "SEEN-BY:" matched at the start of the line, held back
};

// Copies one block of the text, which may end anywhere, even inside a piece.
void copy_text(dump_run& run, text_copy& copy, const unsigned char* bytes, std::size_t count);

// Goes past count zero bytes, a hole of a sparse file, as copy_text would: it prints none
// of them, and the text after them is hidden to the end of the piece they end in.
void skip_zeros(text_copy& copy, std::uint64_t count);

// Ends the text: prints what the kludge filter still holds back.
void finish_text(dump_run& run, text_copy& copy);

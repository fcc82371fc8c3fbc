// terminal_text.cpp - control bytes of board-written names and lines shown, not obeyed.
#include "source/terminal_text.h"

std::string terminal_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // An escape sequence in a source or a file name would act on the sysop's terminal.
    if (shown_in_caret_form(byte)) {
      shown += '^';
      shown += static_cast<char>(byte == 127 ? '?' : byte + 64);
    } else {
      shown += c;
    }
  }
  return shown;
}

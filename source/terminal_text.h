// terminal_text.h - what we print for a person, with control bytes made visible.
#pragma once

#include <string>
#include <string_view>

// A byte that is shown in caret form, two columns wide, rather than as it stands.
constexpr bool shown_in_caret_form(unsigned char byte) {
  return (byte < 32 && byte != '\t') || byte == 127;
}

// The text with every byte below 32 but tab, and byte 127, shown in caret form as
// cat -v shows it: ESC as ^[, CR as ^M, DEL as ^?. Other bytes are kept as they are.
std::string terminal_text(std::string_view text);

// line_shape.h - what a source line looks like, and which looks fit what an item reads.
#pragma once

#include <array>
#include <cstdint>

// The shapes a line may have; an item reads its line as one of them.
enum class line_shape : std::uint8_t {
  number,           // one number: "100"
  flag,             // Y or N alone
  word,             // one token: "GB7ZQK"
  file_name,        // one token NAME.EXT: "USERS.DAT"
  text,             // anything with blanks: "Welcome to the BBS"
  end_mark,         // a line of dashes: "------", or one cut short
  port_line,        // seven fields, numbers and a letter: "1 1 2400 N 3 B 0"
  time_event,       // five fields, four numbers first: "0 3 0 10 X"
  swop_entry,       // marks and fields: "> ALL"
  number_and_flag,  // a number and Y or N: "1 Y"
  numbered_text,    // a number and a text: "2 BUSY"
  letter,           // one letter: the default port "C"
};

// "a number", "an end mark", ... for a note.
const char* shape_words(line_shape shape);

// What line (a significant line as read, leading spaces gone) looks like most.
line_shape shape_of_line(const char* line);
// The same for a line whose dash_count is under 3, known already.
line_shape shape_of_undashed_line(const char* line);

inline constexpr unsigned shape_count = static_cast<unsigned>(line_shape::letter) + 1;
// The looks each shape's items may have, a bit per shape; see shape_fits.
extern const std::array<std::uint16_t, shape_count> shape_fit_bits;

// Whether a line that looks like look is a plausible value for an item read as read_as.
// Asked of every line read, so it is a look in a table.
inline bool shape_fits(line_shape read_as, line_shape look) {
  const auto k = static_cast<unsigned>(read_as);
  return (shape_fit_bits[k < shape_count ? k : 0] >> static_cast<unsigned>(look) & 1u) != 0;
}

// Whether line's first token is a number, read as shape_of_undashed_line reads it: the
// shapes such a line may have all lead with one.
bool number_first(const char* line);

// Bytes of line that are dashes and nothing else, blanks around them left out; 0 when
// the line holds anything else.
unsigned dash_count(const char* line);

// line_shape.cpp - tells a line's shape, so a note can name where the lines went out of step.
#include "source/line_shape.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "layout/ascii_case.h"
#include "layout/port_items.h"
#include "layout/swop_items.h"

namespace {

constexpr std::size_t looked_tokens = first_plain_field + 2;  // enough to tell a port line

struct shape_row {
  line_shape shape;
  const char* words;
  // The looks a line read as this shape may have and still be what the sysop meant.
  std::uint16_t fits;
};

constexpr std::uint16_t bit(line_shape shape) {
  return static_cast<std::uint16_t>(1u << static_cast<unsigned>(shape));
}

// A text takes any line, but a lone number, flag or file name, an end mark or a port line
// read as one is most often a neighbour's line that moved up or down.
constexpr shape_row shape_rows[] = {
    {line_shape::number, "a number", bit(line_shape::number)},
    {line_shape::flag, "a Y/N flag", bit(line_shape::flag) | bit(line_shape::word)},
    {line_shape::word, "a word",
     bit(line_shape::word) | bit(line_shape::file_name) | bit(line_shape::number)},
    {line_shape::file_name, "a file name", bit(line_shape::file_name) | bit(line_shape::word)},
    {line_shape::text, "a text",
     bit(line_shape::text) | bit(line_shape::word) | bit(line_shape::numbered_text) |
         bit(line_shape::number_and_flag) | bit(line_shape::time_event) |
         bit(line_shape::swop_entry)},
    {line_shape::end_mark, "an end mark", bit(line_shape::end_mark)},
    {line_shape::port_line, "a port line", bit(line_shape::port_line)},
    {line_shape::time_event, "a time event", bit(line_shape::time_event)},
    {line_shape::swop_entry, "a swop entry",
     bit(line_shape::swop_entry) | bit(line_shape::word) | bit(line_shape::file_name) |
         bit(line_shape::flag) | bit(line_shape::text)},
    {line_shape::number_and_flag, "a number and a flag",
     bit(line_shape::number_and_flag) | bit(line_shape::number)},
    {line_shape::numbered_text, "a number and a text",
     bit(line_shape::numbered_text) | bit(line_shape::number_and_flag) |
         bit(line_shape::number) | bit(line_shape::time_event) | bit(line_shape::port_line)},
    {line_shape::letter, "a port letter", bit(line_shape::word) | bit(line_shape::flag)},
};

// The rows stand in the order of the shapes, so a shape finds its row at once.
constexpr bool rows_in_order() {
  for (std::size_t k = 0; k < std::size(shape_rows); ++k) {
    if (static_cast<std::size_t>(shape_rows[k].shape) != k) return false;
  }
  return true;
}
static_assert(rows_in_order());

const shape_row& row_of(line_shape shape) {
  const auto k = static_cast<std::size_t>(shape);
  return k < std::size(shape_rows) ? shape_rows[k] : shape_rows[0];
}

// A line's shape tells counts up to a port line's and a time event's, which are fewer.
static_assert(looked_tokens > first_plain_field && looked_tokens > 5);

// A token as the line holds it, its first 31 bytes alone told apart.
struct token_view {
  const char* text;
  std::size_t length;
};

constexpr std::size_t told_bytes = 31;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What a byte does to a token: nothing, ends it (a blank, or the line's end), or opens a
// quote.
enum byte_role : std::uint8_t { plain, blank_byte, line_end, quote };

struct byte_roles {
  byte_role of[256];
  constexpr byte_roles() : of{} {
    for (const unsigned char c : {' ', '\t', '\r', '\n'}) of[c] = blank_byte;
    of[0] = line_end;
    of[static_cast<unsigned char>('"')] = quote;
  }
};
constexpr byte_roles roles;

byte_role role(const char* p) { return roles.of[static_cast<unsigned char>(*p)]; }

// Blank-separated tokens, a double-quoted text one token, as the tokenizer joins them,
// looked at where they stand (no copy) and found only as they are asked for: most shapes
// are told by the first one or two.
class looked_line {
 public:
  explicit looked_line(const char* line) : next_(line) {}

  // Whether the line has token k (from 0); a long text's tokens past those kept change no
  // shape, so none is counted past looked_tokens.
  bool has(std::size_t k) {
    while (count_ <= k && next_ != nullptr) find_next();
    return count_ > k;
  }
  // Token k, once has(k) said it is there.
  token_view operator[](std::size_t k) const { return token_[k]; }
  // Whether another token follows token k, which has(k) found: told without reading it.
  bool followed(std::size_t k) {
    if (count_ > k + 1) return true;
    if (next_ == nullptr) return false;
    const char* p = next_;  // right after token k
    while (role(p) == blank_byte) ++p;
    return *p != '\0';
  }

 private:
  void find_next() {
    const char* p = next_;
    while (role(p) == blank_byte) ++p;
    if (*p == '\0' || count_ == looked_tokens) {
      next_ = nullptr;
      return;
    }
    const char* const from = p;
    for (;;) {
      while (role(p) == plain) ++p;
      if (role(p) != quote) break;
      // Blanks inside quotes are the token's; the line's end closes it all the same.
      ++p;
      while (*p != '\0' && *p != '"') ++p;
      if (*p == '"') ++p;
    }
    const auto length = static_cast<std::size_t>(p - from);
    token_[count_++] = {from, length < told_bytes ? length : told_bytes};
    next_ = p;
  }

  const char* next_;  // where the next token is looked for; null past the last
  std::size_t count_ = 0;
  token_view token_[looked_tokens];
};

// Asked of most tokens a shape looks at, so inline.
[[gnu::always_inline]] inline bool is_number(token_view token) {
  std::size_t k = 0;
  if (token.length > 0 && (token.text[0] == '-' || token.text[0] == '+')) ++k;
  if (k == token.length) return false;
  for (; k < token.length; ++k) {
    if (token.text[k] < '0' || token.text[k] > '9') return false;
  }
  return true;
}

bool is_flag(token_view token) {
  return token.length == 1 && std::strchr("YNyn", token.text[0]) != nullptr;
}

// The token is word, letters in either case.
bool is_word(token_view token, const char* word) {
  return token.length == std::strlen(word) && same_but_case(token.text, word, token.length);
}

// NAME.EXT as DOS wrote them: up to eight characters, a dot, up to three.
bool is_file_name(token_view token) {
  const char* const end = token.text + token.length;
  const char* const dot = std::find(token.text, end, '.');
  if (dot == end || dot == token.text || std::find(dot + 1, end, '.') != end) return false;
  const auto name = static_cast<std::size_t>(dot - token.text);
  const auto extension = static_cast<std::size_t>(end - dot - 1);
  if (name > 8 || extension == 0 || extension > 3) return false;
  for (const char* p = token.text; p != end; ++p) {
    const bool letter_or_digit =
        (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9');
    if (p != dot && !letter_or_digit && *p != '_' && *p != '-') return false;
  }
  return true;
}

bool is_mark(token_view token) { return token.length == 1 && is_swop_mark(token.text[0]); }

}  // namespace

const char* shape_words(line_shape shape) { return row_of(shape).words; }

static_assert(std::size(shape_rows) == shape_count);

constexpr std::array<std::uint16_t, shape_count> shape_fit_bits = [] {
  std::array<std::uint16_t, shape_count> bits{};
  for (const shape_row& row : shape_rows) bits[static_cast<unsigned>(row.shape)] = row.fits;
  return bits;
}();

unsigned dash_count(const char* line) {
  unsigned dashes = 0;
  const char* p = line;
  while (blank(*p)) ++p;
  while (*p == '-') {
    ++dashes;
    ++p;
  }
  while (blank(*p)) ++p;
  return *p == '\0' ? dashes : 0;
}

// A port line: its number fields before the plain bytes are numbers, its letter is one, and
// a plain byte follows (a line may leave out the later ones, which then read as 0).
static bool looks_like_port_line(looked_line& t) {
  for (std::size_t k = 0; k < first_plain_field; ++k) {
    if (port_line_fields[k].width != number_width::any && !(t.has(k) && is_number(t[k]))) {
      return false;
    }
  }
  return t.has(first_plain_field) && t[static_cast<std::size_t>(port_token::letter)].length == 1;
}

line_shape shape_of_line(const char* line) {
  if (dash_count(line) >= 3) return line_shape::end_mark;
  return shape_of_undashed_line(line);
}

bool number_first(const char* line) {
  looked_line t(line);
  return t.has(0) && is_number(t[0]);
}

line_shape shape_of_undashed_line(const char* line) {
  looked_line t(line);
  if (!t.has(0)) return line_shape::text;
  // Every shape with numbers leads with one; the others are told by the first token and
  // whether a second follows.
  if (is_number(t[0])) {
    if (looks_like_port_line(t)) return line_shape::port_line;
    // Five tokens, four numbers first; the numbers are looked at first, as most lines with
    // more tokens are texts.
    if (t.has(1) && is_number(t[1]) && t.has(3) && is_number(t[2]) && is_number(t[3]) && t.has(4) &&
        !t.has(5)) {
      return line_shape::time_event;
    }
    if (!t.followed(0)) return line_shape::number;
    // A device type's flag may be spelt out: it is read by its first letter, as meant.
    if (t.has(1) && !t.followed(1) &&
        (is_flag(t[1]) || is_word(t[1], "YES") || is_word(t[1], "NO"))) {
      return line_shape::number_and_flag;
    }
    return line_shape::numbered_text;
  }
  const bool alone = !t.followed(0);
  if (alone && is_flag(t[0])) return line_shape::flag;
  if (alone && is_file_name(t[0])) return line_shape::file_name;
  if (is_mark(t[0])) return line_shape::swop_entry;
  return alone ? line_shape::word : line_shape::text;
}

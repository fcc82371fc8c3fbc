// decompile_lines.cpp - writes source lines and asks the compiler's reader what each gives.
#include "show/decompile_lines.h"

#include <cstdarg>
#include <cstring>

#include "source/dos_text.h"
#include "source/field_readers.h"
#include "source/line_reader.h"

static constexpr std::size_t max_piece = max_line_piece;

bool printing(const source_state& st) { return st.out != nullptr; }

// One comment line: the comment character, lead, then the formatted text.
static void emit_comment(source_state& st, const char* lead, const char* format,
                         std::va_list args) {
  char text[200];
  std::vsnprintf(text, sizeof text, format, args);
  std::fprintf(st.out, "%c %s%s\n", st.comment_char, lead, text);
}

__attribute__((format(printf, 2, 3))) void comment(source_state& st, const char* format, ...) {
  if (!printing(st)) return;
  std::va_list args;
  va_start(args, format);
  emit_comment(st, "", format, args);
  va_end(args);
}

void wrapped_comment(source_state& st, const std::string& text) {
  constexpr std::size_t room = 80 - 2;  // after the comment character and its blank
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.size();
    if (end - from > room) {
      end = text.rfind(' ', from + room);
      if (end == std::string::npos || end <= from) end = from + room;
    }
    comment(st, "%s", text.substr(from, end - from).c_str());
    from = end < text.size() && text[end] == ' ' ? end + 1 : end;
  }
}

// A stored value that no source line can give: named in a comment where it belongs.
__attribute__((format(printf, 2, 3))) void problem(source_state& st, const char* format, ...) {
  ++st.problems;
  std::va_list args;
  va_start(args, format);
  if (printing(st)) {
    emit_comment(st, "cannot come from any source line: ", format, args);
  } else if (st.problem_out != nullptr) {
    if (st.problems == 1) std::fputs("Values that no source line can give\n", st.problem_out);
    char text[200];
    std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(st.problem_out, "  %s\n", text);
  }
  va_end(args);
}

// Writes a physical line; one that does not end in its own LF gets one.
void emit_line(source_state& st, const std::string& line) {
  st.line_above = line;
  std::size_t first = 0;
  while (first < line.size() && line[first] == ' ') ++first;
  if (first < line.size()) st.first_bytes[static_cast<unsigned char>(line[first])] = true;
  if (!printing(st)) return;
  std::fwrite(line.data(), 1, line.size(), st.out);
  if (line.empty() || line.back() != '\n') std::fputc('\n', st.out);
}

void emit_end_mark(source_state& st) { emit_line(st, end_mark_text); }

void append_expected(source_state& st, const void* bytes, std::size_t length) {
  if (st.cursor + length > max_area_bytes) {
    st.cursor = max_area_bytes;  // the table check reports a file this far out
    return;
  }
  std::memcpy(st.expected + st.cursor, bytes, length);
  st.cursor += length;
}

void append_text(source_state& st, const std::string& text) {
  append_expected(st, text.c_str(), text.size() + 1);
}

// An item the source appends now must lie where the compiler would put it. After a
// mismatch the walk follows the file, so one fault is reported once.
void expect_at(source_state& st, std::size_t offset, const char* what) {
  if (offset == st.cursor) return;
  problem(st, "%s lies at area offset %zu, where the source would put it at %zu", what, offset,
          st.cursor);
  st.cursor = offset;
}

// What the compiler's line reader makes of one physical line: the line buffer it hands on,
// or false with the reason the line would not reach a reader as it is.
static bool read_back_line(const source_state& st, const std::string& line, std::string& buffer,
                           const char*& why) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == 0 || c == '\r' || c == ctrl_z || (c == '\n' && i + 1 != line.size())) {
      why = c == '\r'     ? "it holds a carriage return, which the compiler drops"
            : c == ctrl_z ? "it holds a Ctrl-Z, which ends a source file"
            : c == '\n'   ? "it holds a line feed before its end"
                          : "it holds a NUL byte";
      return false;
    }
  }
  std::string piece = line;
  if (piece.empty() || piece.back() != '\n') piece += '\n';
  // A line of exactly 254 bytes arrives as itself and then a lone LF, which is skipped.
  if (piece.size() > max_piece + 1) {
    why = "it is longer than a source line";
    return false;
  }
  if (piece.size() == max_piece + 1) piece.pop_back();
  char read[line_buffer_bytes];
  std::memcpy(read, piece.c_str(), piece.size() + 1);
  switch (classify_piece(read, st.comment_char)) {
    case piece_kind::directive:
      why = "it would be taken as an include line";
      return false;
    case piece_kind::end_mark:
      why = "it would be taken as an end mark";
      return false;
    case piece_kind::skipped:
      why = read[0] == '\n' || read[0] == '\0' ? "it would be skipped as an empty line"
                                               : "it would be taken as a comment";
      return false;
    case piece_kind::significant:
      break;
  }
  // Only a piece of spaces gets here empty; the writer makes none it could read back.
  if (read[0] == '\0') {
    why = "it would be skipped as an empty line";
    return false;
  }
  buffer = read;
  return true;
}

// The text the compiler's reader of that kind makes of a line it was handed.
static std::string apply_reader(reader kind, const std::string& line) {
  char text[line_buffer_bytes];
  std::memcpy(text, line.c_str(), line.size() + 1);
  switch (kind) {
    case reader::text:
      bar_to_cr(text);
      break;
    case reader::line_text:
      cut_line_text(text);
      bar_to_cr(text);
      break;
    case reader::word:
      cut_word(text);
      break;
  }
  return text;
}

// Why a text cannot come back through a reader, for the texts that cannot.
static const char* text_fault(reader kind, const std::string& text) {
  if (kind == reader::text && text.empty())
    return "it is empty, which only the end of the input gives";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|' && kind != reader::word) return "it holds a '|', which the compiler turns into CR";
    if (kind == reader::line_text && c != '\r' && signed_at_most(c, 13)) {
      return "it holds a control byte or a byte above 127, where the compiler cuts the line";
    }
    if (kind == reader::word && (c == ';' || signed_at_most(c, ' '))) {
      return "it holds a blank, a ';', a control byte or a byte above 127, where the compiler "
             "cuts the word";
    }
    if (kind == reader::text && c == '\n' && i + 1 != text.size()) {
      return "it holds a line feed before its end";
    }
  }
  if (kind == reader::text && text.back() != '\n' && text.size() != max_piece) {
    return "it does not end with a line feed";
  }
  if (!text.empty() && text[0] == ' ') return "it begins with a space, which the compiler strips";
  return nullptr;
}

// The source line that gives text through a reader.
static std::string line_for(reader kind, const std::string& text) {
  if (text.empty()) return "\t";  // a tab ends the value at once
  std::string line;
  // The include test sees the line before its leading spaces go.
  if (kind != reader::word &&
      text.compare(0, sizeof include_directive - 1, include_directive) == 0) {
    line = " ";
  }
  for (char c : text) line += c == '\r' && kind != reader::word ? '|' : c;
  return line;
}

// "General text 3": what, as a comment line begins.
static std::string capitalised(const char* what) {
  std::string name = what;
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 32);
  return name;
}

// A comment line that names the item of a value line a reader could take for another item's:
// one whose shape is not its item's, or one the same as the line above it. --check asks a
// shift to back such a line up before it warns; the comment tells a person.
static void name_odd_value(source_state& st, const std::string& line, line_shape read_as,
                           const char* what) {
  if (!printing(st)) return;
  const line_shape look = shape_of_line(line.c_str());
  const bool repeats = line == st.line_above && look != line_shape::flag &&
                       look != line_shape::number && look != line_shape::end_mark;
  if (repeats) {
    comment(st, "%s, the same as the line above.", capitalised(what).c_str());
  } else if (!shape_fits(read_as, look)) {
    comment(st, "%s, though it looks like %s.", capitalised(what).c_str(), shape_words(look));
  }
}

// One value line read by read_text, read_line_text or read_word. Offset 0 is an end mark
// in the value's place. Returns the offset the compiler gives the value.
std::uint16_t value_text(source_state& st, reader kind, std::uint16_t offset, const char* what,
                         line_shape read_as) {
  if (offset == 0) {
    // An end mark is how an empty text is written: it gives no text, and an offset of 0.
    comment(st, "%s is empty: an end mark stands for it.", capitalised(what).c_str());
    emit_end_mark(st);
    return 0;
  }
  expect_at(st, offset, what);
  const std::string text = area_text(*st.run, offset);
  const std::string line = line_for(kind, text);
  std::string buffer;
  const char* why = text_fault(kind, text);
  if (why == nullptr && read_back_line(st, line, buffer, why) &&
      apply_reader(kind, buffer) != text) {
    why = "the compiler would not read it back unchanged";
  }
  if (why != nullptr) problem(st, "%s: %s", what, why);
  if (text.empty()) {
    comment(st, "%s is empty: a tab alone gives an empty text.", capitalised(what).c_str());
  } else {
    name_odd_value(st, line, read_as, what);
  }
  emit_line(st, line);
  const std::size_t at = st.cursor;
  append_text(st, text);
  return static_cast<std::uint16_t>(at);
}

bool numbered_reads_back_plainly(const source_state& st, const std::string& line,
                                 const std::string& text) {
  for (const char stop : {'\r', '\n', static_cast<char>(ctrl_z)}) {
    if (std::memchr(text.data(), stop, text.size()) != nullptr) return false;
  }
  return line.size() < max_piece &&
         line[0] >= '0' && line[0] <= '9' && static_cast<unsigned char>(line[0]) != st.comment_char;
}

// A "number text" line, read by read_numbered_text: the text is copied as written.
void numbered_line(source_state& st, unsigned number, std::uint16_t offset, const char* what) {
  expect_at(st, offset, what);
  const std::string text = area_text(*st.run, offset);
  std::string line = std::to_string(number);
  if (!text.empty()) line += ' ' + text;
  std::string buffer;
  const char* why = nullptr;
  if (!numbered_reads_back_plainly(st, line, text) && read_back_line(st, line, buffer, why)) {
    const std::size_t space = buffer.find(' ');
    std::string got = space == std::string::npos ? "" : buffer.substr(space + 1);
    got = got.substr(0, got.find('\n'));
    if (got != text) why = "the compiler would not read it back unchanged";
  }
  if (why != nullptr) problem(st, "%s: %s", what, why);
  name_odd_value(st, line, line_shape::numbered_text, what);
  emit_line(st, line);
  append_text(st, text);
}

// --- tokenized lines ------------------------------------------------------------

static bool is_single(unsigned char c) { return token_char_class(c, 0) == single_char; }

// How a token is written so the tokenizer gives it back: bare when it is plain, else
// between quotes. A token that ends in LF can only be the last, with its quote left open.
static const char* token_form(const std::string& token, bool last, std::string& form) {
  if (token.empty()) return "an empty token cannot be written";
  bool plain = true;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (c >= 'a' && c <= 'z') return "it holds lower-case letters, which the compiler upper-cases";
    if (c == '"') return "it holds a double quote, which the compiler never keeps in a token";
    if (c == 0 || c == '\r' || c == 26) return "it holds a byte that no source line carries";
    if (c == '\n' && (i + 1 != token.size() || !last)) return "it holds a line feed";
    // Bare when the tokenizer takes it as a word character: quotes cost two bytes of a
    // line that may need them.
    // DEL is a word byte, but shows nothing, so it goes quoted too.
    if (token_char_class(c, 0) != word_char || c == 127) plain = false;
  }
  // A one-character mark stands alone between blanks, even as the comment character.
  if (token.size() == 1 && is_single(static_cast<unsigned char>(token[0]))) plain = true;
  if (plain && token.compare(0, 2, "--") != 0) {
    form = token;
  } else if (token.back() == '\n') {
    form = '"' + token.substr(0, token.size() - 1);
  } else {
    form = '"' + token + '"';
  }
  return nullptr;
}

// A byte that token_form writes bare and the tokenizer keeps in a word as it is; a table,
// since every byte of every tokenized value is asked.
static bool bare_word_byte(unsigned char c) {
  static const auto bare = [] {
    struct table {
      bool of[256];
    } t{};
    for (unsigned b = 1; b < 256; ++b) {
      t.of[b] = token_char_class(static_cast<unsigned char>(b), 0) == word_char && b != '"' &&
                b != 127 && !(b >= 'a' && b <= 'z');
    }
    return t;
  }();
  return bare.of[c];
}

// True when line, these tokens each written bare with one blank between them, reads back
// as them without asking the reader: no byte the line reader or the tokenizer treats
// otherwise, no end mark or directive at its start, room in a piece and in the tokenizer.
// False leaves the question to the read-back.
bool reads_back_plainly(const source_state& st, const std::string* tokens, unsigned count,
                        const std::string& line) {
  if (count == 0 || count >= max_tokens) return false;
  std::size_t bytes = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::string& token = tokens[i];
    if (token.empty() || token.compare(0, 2, "--") == 0) return false;
    const bool single = token.size() == 1 && is_single(static_cast<unsigned char>(token[0]));
    for (const char c : token) {
      if (!single && !bare_word_byte(static_cast<unsigned char>(c))) return false;
    }
    bytes += token.size();
  }
  return line.size() == bytes + count - 1 && line.size() < max_piece &&
         bytes + count + 1 < token_text_limit &&
         static_cast<unsigned char>(line[0]) != st.comment_char &&
         line.compare(0, sizeof include_directive - 1, include_directive) != 0;
}

// One tokenized line; true when the compiler would split it into exactly these tokens.
bool emit_tokens(source_state& st, const std::string* tokens, unsigned count, const char* what,
                 line_shape read_as) {
  std::string line;
  const char* why = nullptr;
  for (unsigned i = 0; i < count; ++i) {
    std::string form;
    const char* fault = token_form(tokens[i], i + 1 == count, form);
    if (fault != nullptr && why == nullptr) why = fault;
    if (i > 0) line += ' ';
    line += fault == nullptr ? form : tokens[i];
  }
  if (count == 0) line = "\t";  // significant, and holds no token
  std::string buffer;
  if (why == nullptr && !reads_back_plainly(st, tokens, count, line) &&
      read_back_line(st, line, buffer, why)) {
    token_list got{};
    tokenize_line(got, st.comment_char, buffer.c_str());
    bool same = got.token_count == count;
    for (unsigned i = 0; same && i < count; ++i) same = got.token[i] == tokens[i];
    if (!same) why = "its tokens do not fit one source line";
  }
  if (why != nullptr) problem(st, "%s: %s", what, why);
  name_odd_value(st, line, read_as, what);
  emit_line(st, line);
  return why == nullptr;
}

std::string decimal(long value) { return std::to_string(value); }

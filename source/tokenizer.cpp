// tokenizer.cpp - splits a source line into upper-cased tokens.
#include "source/tokenizer.h"

#include <cstring>

static constexpr char single_chars[] = "!#$%&'()*+/:;<=>@";

static constexpr auto class_table = [] {
  struct table {
    char_class of[256];
  } t{};
  for (int c = 0; c < 256; ++c) {
    t.of[c] = (c >= 1 && c <= 32) || c >= 128 ? separator_char : word_char;
  }
  for (const char* s = single_chars; *s != '\0'; ++s) t.of[static_cast<unsigned char>(*s)] = single_char;
  t.of[static_cast<unsigned char>(',')] = comma_char;  // ends a token and is one
  return t;
}();

char_class token_char_class(unsigned char c, unsigned char comment_char) {
  const char_class cls = class_table.of[c];
  if (c == comment_char) {
    // The comment character starts no comment inside a line: a single becomes a word,
    // and a comma chosen as comment character only separates.
    if (cls == single_char) return word_char;
    if (cls == comma_char) return separator_char;
  }
  return cls;
}

namespace {

// What a byte does outside quotes, as the loop meets it: one look per byte.
enum byte_kind : unsigned char { ends_line, quote, word, separator, single, comma };

constexpr auto kind_table = [] {
  struct table {
    byte_kind of[256];
  } t{};
  for (int c = 0; c < 256; ++c) {
    switch (class_table.of[c]) {
      case word_char: t.of[c] = word; break;
      case separator_char: t.of[c] = separator; break;
      case single_char: t.of[c] = single; break;
      case comma_char: t.of[c] = comma; break;
    }
  }
  t.of[0] = ends_line;
  t.of[static_cast<unsigned char>('"')] = quote;
  return t;
}();

// A word byte outside quotes as the token keeps it, upper-cased; 0 for any other byte.
constexpr auto word_byte_table = [] {
  struct table {
    unsigned char of[256];
  } t{};
  for (int c = 0; c < 256; ++c) {
    if (kind_table.of[c] == word) t.of[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return t;
}();

unsigned char upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Past token_count every token points at an empty text.
constexpr char empty_text[] = "";
struct token_pointers {
  const char* token[max_tokens];
};
constexpr token_pointers no_tokens = [] {
  token_pointers all{};
  for (const char*& token : all.token) token = empty_text;
  return all;
}();

// The token list being filled, byte by byte of its line.
struct token_writer {
  token_list& list;
  const unsigned char* const line;
  std::size_t at = 0;
  std::uint8_t count = 0;
  bool open = false;

  // Neither the list nor its text has room for another byte.
  bool full() const { return count == max_tokens || at >= token_text_limit; }
  void begin(const unsigned char* p) {
    // For the diagnostics' caret; a line holds at most 254 bytes, so the offset fits.
    list.token_start[count] = static_cast<std::uint8_t>(p - line);
    list.token[count++] = list.token_text + at;
  }
  void close() {
    if (open) list.token_text[at++] = '\0';
    open = false;
  }
  void word_byte(const unsigned char* p) {
    if (!open) begin(p);
    open = true;
    list.token_text[at++] = static_cast<char>(upper(*p));
  }
};

}  // namespace

void tokenize_line(token_list& list, unsigned char comment_char, const char* line) {
  std::memcpy(list.token, no_tokens.token, sizeof list.token);
  token_writer w{list, reinterpret_cast<const unsigned char*>(line)};
  char* const text = list.token_text;

  for (const unsigned char* p = w.line; !w.full(); ++p) {
    const unsigned char c = *p;
    byte_kind kind = kind_table.of[c];
    // The comment character starts no comment inside a line: a single becomes a word,
    // and a comma chosen as comment character only separates.
    if (c == comment_char && kind >= single) kind = kind == single ? word : separator;
    if (kind == ends_line) break;
    if (kind == word) {
      w.word_byte(p);
      // The rest of a plain word at once, as far as the text has room.
      if (w.count == max_tokens) continue;
      for (unsigned char u; w.at < token_text_limit && (u = word_byte_table.of[p[1]]) != 0; ++p) {
        text[w.at++] = static_cast<char>(u);
      }
      continue;
    }
    if (kind == quote) {
      // Quotes neither end nor begin a token; the bytes between them are the token's.
      for (++p; !w.full() && *p != '"'; ++p) {
        if (*p == '\0') goto done;
        w.word_byte(p);
      }
      if (w.full()) break;
      continue;
    }
    w.close();
    if (kind == separator) continue;
    w.begin(p);
    text[w.at++] = static_cast<char>(c);
    text[w.at++] = '\0';
  }
done:
  text[w.at] = '\0';
  list.token_count = w.count;
  list.first_token_char = static_cast<unsigned char>(list.token[0][0]);
}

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
      case word_char:
        t.of[c] = word;
        break;
      case separator_char:
        t.of[c] = separator;
        break;
      case single_char:
        t.of[c] = single;
        break;
      case comma_char:
        t.of[c] = comma;
        break;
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
    if (kind_table.of[c] == word)
      t.of[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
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

// The token list being filled, byte by byte of its line. Each write says whether the list
// or its text is full, which ends the line: no byte after it is looked at. A line shorter
// than max_tokens bytes fills neither (each byte adds at most two to the text), so it is
// read unbounded: no test at all.
template <bool bounded>
struct token_writer {
  token_list& list;
  const unsigned char* const line;
  std::size_t at = 0;
  std::size_t token_at = 0;  // where the token written last begins in the text
  std::uint8_t count = 0;
  bool open = false;

  bool full() const { return bounded && (count == max_tokens || at >= token_text_limit); }
  void begin(const unsigned char* p) {
    // For the diagnostics' caret; a line holds at most 254 bytes, so the offset fits.
    list.token_start[count] = static_cast<std::uint8_t>(p - line);
    list.token[count++] = list.token_text + at;
    token_at = at;
  }
  // The open token's length, once its last byte is written.
  void end_word() { list.token_length[count - 1] = static_cast<std::uint8_t>(at - token_at); }
  // A separator: ends the open token, if any.
  bool close() {
    if (!open) return false;
    end_word();
    list.token_text[at++] = '\0';
    open = false;
    return bounded && at >= token_text_limit;
  }
  bool word_byte(const unsigned char* p) {
    if (!open) begin(p);
    open = true;
    list.token_text[at++] = static_cast<char>(upper(*p));
    return full();
  }
  // A single or a comma: a token of its own.
  bool single_byte(const unsigned char* p) {
    close();
    begin(p);
    list.token_text[at++] = static_cast<char>(*p);
    list.token_text[at++] = '\0';
    list.token_length[count - 1] = 1;
    return full();
  }
};

template <bool bounded>
void tokenize(token_list& list, unsigned char comment_char, const char* line) {
  token_writer<bounded> w{list, reinterpret_cast<const unsigned char*>(line)};
  char* const text = list.token_text;

  for (const unsigned char* p = w.line;; ++p) {
    const unsigned char c = *p;
    switch (kind_table.of[c]) {
      case ends_line:
        break;
      case separator:
        if (w.close()) break;
        while (kind_table.of[p[1]] == separator) ++p;
        continue;
      case word:
        if (w.word_byte(p)) break;
        // The rest of a plain word at once, as far as the text has room.
        for (unsigned char u; (u = word_byte_table.of[p[1]]) != 0; ++p) {
          text[w.at++] = static_cast<char>(u);
          if (bounded && w.at >= token_text_limit) goto done;
        }
        // Most words end at a blank: the blanks after them are passed at once.
        if (kind_table.of[p[1]] == separator) {
          if (w.close()) goto done;
          for (++p; kind_table.of[p[1]] == separator;) ++p;
        }
        continue;
      // The comment character starts no comment inside a line: a single becomes a word,
      // and a comma chosen as comment character only separates.
      case single:
        if (c == comment_char) {
          if (w.word_byte(p)) break;
          continue;
        }
        if (w.single_byte(p)) break;
        while (kind_table.of[p[1]] == separator) ++p;  // as after a word
        continue;
      case comma:
        if (c == comment_char ? w.close() : w.single_byte(p)) break;
        continue;
      case quote:
        // Quotes neither end nor begin a token; the bytes between them are the token's.
        for (++p; *p != '"'; ++p) {
          if (*p == '\0' || w.word_byte(p)) goto done;
        }
        continue;
    }
    break;
  }
done:
  if (w.open) w.end_word();
  text[w.at] = '\0';
  list.token_count = w.count;
}

}  // namespace

void tokenize_line(token_list& list, unsigned char comment_char, const char* line) {
  static_assert(2 * max_tokens + 1 < token_text_limit);
  std::memcpy(list.token, no_tokens.token, sizeof list.token);
  std::memset(list.token_length, 0, sizeof list.token_length);
  if (std::strlen(line) < max_tokens) {
    tokenize<false>(list, comment_char, line);
  } else {
    tokenize<true>(list, comment_char, line);
  }
  list.first_token_char = static_cast<unsigned char>(list.token[0][0]);
}

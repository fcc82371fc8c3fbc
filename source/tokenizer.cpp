// tokenizer.cpp - splits a source line into upper-cased tokens.
#include "source/tokenizer.h"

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

void tokenize_line(token_list& list, unsigned char comment_char, const char* line) {
  static constexpr char empty_text[] = "";
  for (auto& token : list.token) token = empty_text;
  list.token_count = 0;

  char* const text = list.token_text;
  std::size_t at = 0;
  bool quoted = false;
  bool open = false;

  for (const char* p = line; *p != '\0'; ++p) {
    if (list.token_count == max_tokens || at >= token_text_limit) break;
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c == '"') {
      quoted = !quoted;  // quotes neither end nor begin a token
      continue;
    }
    const char_class cls = quoted ? word_char : token_char_class(c, comment_char);
    if (cls != word_char) {
      if (open) text[at++] = '\0';
      open = false;
    }
    // For the diagnostics' caret; a line holds at most 254 bytes, so the offset fits.
    const auto start = static_cast<std::uint8_t>(p - line);
    if (cls == single_char || cls == comma_char) {
      list.token_start[list.token_count] = start;
      list.token[list.token_count++] = text + at;
      text[at++] = static_cast<char>(c);
      text[at++] = '\0';
    } else if (cls == word_char) {
      if (!open) {
        list.token_start[list.token_count] = start;
        list.token[list.token_count++] = text + at;
      }
      text[at++] = static_cast<char>(c);
      open = true;
    }
  }
  text[at] = '\0';
  list.first_token_char = static_cast<unsigned char>(list.token[0][0]);
}

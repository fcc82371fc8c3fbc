// tokenizer.h - splits a source line into upper-cased tokens.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t max_tokens = 20;
inline constexpr std::size_t token_text_bytes = 256;
inline constexpr std::size_t token_text_limit = 253;  // no new character once this much is used

struct token_list {
  std::uint8_t token_count;
  const char* token[max_tokens];         // past token_count each points at an empty text
  std::uint8_t token_start[max_tokens];  // offset of each token's first byte in the line
  std::uint8_t token_length[max_tokens];  // bytes of each token's text; 0 past token_count
  char token_text[token_text_bytes];
  unsigned char first_token_char;  // first character of token 0; 0 without a token
};

// How a byte outside quotes acts. A comma ends the token before it and is one itself.
enum char_class : unsigned char { word_char, single_char, separator_char, comma_char };

// The class of an upper-cased byte c on a line whose comment character is comment_char.
char_class token_char_class(unsigned char c, unsigned char comment_char);

// Fills list from line; the line is not changed.
void tokenize_line(token_list& list, unsigned char comment_char, const char* line);

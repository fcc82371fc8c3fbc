// tokenizer.h - splits a source line into upper-cased tokens.
#pragma once

#include <cstddef>
#include <cstdint>

struct setup_run;

inline constexpr std::uint8_t max_tokens = 20;
inline constexpr std::size_t token_text_bytes = 256;
inline constexpr std::size_t token_text_limit = 253;  // no new character once this much is used

struct token_list {
  std::uint8_t token_count;
  const char* token[max_tokens];  // past token_count each points at an empty text
  char token_text[token_text_bytes];
};

// Fills run.token_list and run.first_token_char from line; the line is not changed.
void tokenize_line(setup_run& run, const char* line);

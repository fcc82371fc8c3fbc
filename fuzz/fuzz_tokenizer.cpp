// fuzz_tokenizer.cpp - one line through the tokenizer, with any comment character.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "source/line_reader.h"
#include "source/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto list = std::make_unique<token_list>();
  // A line as the reader delivers it: at most 254 bytes and a NUL.
  char line[line_buffer_bytes] = {};
  const std::size_t length = size - 1 < 254 ? size - 1 : 254;
  std::memcpy(line, data + 1, length);
  tokenize_line(*list, data[0], line);

  if (list->token_count > max_tokens) std::abort();
  for (const char* token : list->token) {
    const bool inside = token >= list->token_text && token < list->token_text + token_text_bytes;
    if (!inside && token[0] != '\0') std::abort();
    for (const char* p = token; *p != '\0'; ++p) {
      if (*p >= 'a' && *p <= 'z') std::abort();  // every token is upper-cased
    }
  }
  return 0;
}

// decompile_lines_test.cpp - the writer's shortcut past the read-back takes only lines that
// the compiler's reader gives back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "show/decompile_lines.h"
#include "source/line_reader.h"
#include "source/tokenizer.h"

namespace {

// Bytes a token or a text may hold, the reader's special ones among them.
const std::string alphabet = std::string("AZ09-#;,\"a|@!*.:_ \t\x7f\x01\r\n\x1a\x80\xff", 27) +
                             std::string(1, '\0');

std::string random_text(std::mt19937& rng, std::size_t longest) {
  std::string text(std::uniform_int_distribution<std::size_t>(0, longest)(rng), 'A');
  for (char& c : text) {
    // Mostly plain bytes, so that many lines pass the shortcut.
    c = rng() % 24 != 0 ? "ABC-9"[rng() % 5] : alphabet[rng() % alphabet.size()];
  }
  return text;
}

// What the compiler's line reader hands on for line, or false when it hands nothing on or
// not line as written: the DOS text reader drops a CR and ends the file at a Ctrl-Z.
bool read_as_piece(const std::string& line, unsigned char comment_char, char* read) {
  const std::string piece = line + '\n';
  if (piece.size() > max_line_piece || piece.find_first_of(std::string("\r\x1a\0", 3)) !=
                                            std::string::npos) {
    return false;
  }
  std::memcpy(read, piece.c_str(), piece.size() + 1);
  return classify_piece(read, comment_char) == piece_kind::significant && read[0] != '\0';
}

TEST(ReadsBackPlainly, TakesOnlyTokensTheTokenizerGivesBack) {
  std::mt19937 rng(28);
  const auto st = std::make_unique<source_state>();
  unsigned taken = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    st->comment_char = static_cast<unsigned char>(";#A,\0"[trial % 5]);
    std::string tokens[24];
    const unsigned count = static_cast<unsigned>(rng() % 24);
    std::string line;
    for (unsigned i = 0; i < count; ++i) {
      // A lone mark now and then, which stands as a token of its own.
      tokens[i] = rng() % 6 == 0 ? std::string(1, "#;,@\""[rng() % 5]) : random_text(rng, trial % 7 == 0 ? 40 : 6);
      line += (i > 0 ? " " : "") + tokens[i];
    }
    if (!reads_back_plainly(*st, tokens, count, line)) continue;
    ++taken;
    char read[line_buffer_bytes];
    ASSERT_TRUE(read_as_piece(line, st->comment_char, read)) << line;
    token_list got{};
    tokenize_line(got, st->comment_char, read);
    ASSERT_EQ(got.token_count, count) << line;
    for (unsigned i = 0; i < count; ++i) ASSERT_EQ(got.token[i], tokens[i]) << line;
  }
  EXPECT_GT(taken, 1000u);
}

TEST(ReadsBackPlainly, TakesOnlyNumberedTextsTheReaderGivesBack) {
  std::mt19937 rng(29);
  const auto st = std::make_unique<source_state>();
  unsigned taken = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    st->comment_char = static_cast<unsigned char>(";#A,\0"[trial % 5]);
    const std::string text = random_text(rng, trial % 5 == 0 ? 300 : 30);
    const std::string line = std::to_string(rng() % 300) + (text.empty() ? "" : " " + text);
    if (text.find('\0') != std::string::npos ||
        !numbered_reads_back_plainly(*st, line, text)) {
      continue;
    }
    ++taken;
    char read[line_buffer_bytes];
    ASSERT_TRUE(read_as_piece(line, st->comment_char, read)) << line;
    const std::string buffer = read;
    const std::size_t space = buffer.find(' ');
    std::string got = space == std::string::npos ? "" : buffer.substr(space + 1);
    EXPECT_EQ(got.substr(0, got.find('\n')), text) << line;
  }
  EXPECT_GT(taken, 2000u);
}

}  // namespace

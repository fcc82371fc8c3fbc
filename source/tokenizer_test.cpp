// tokenizer_test.cpp - the tokenizer's rules, one row per line.
#include "source/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace {

// The tokens in brackets; each token's length, which the readers take instead of counting,
// is checked on the way.
std::string render(const token_list& list) {
  std::string all;
  for (int i = 0; i < max_tokens; ++i) {
    EXPECT_EQ(list.token_length[i], std::string(list.token[i]).size()) << "token " << i;
    if (i >= list.token_count) continue;
    if (i > 0) all += ' ';
    all += '[' + std::string(list.token[i]) + ']';
  }
  return all;
}

std::string tokens_of(const std::string& line, char comment_char = ';') {
  token_list list{};
  tokenize_line(list, static_cast<unsigned char>(comment_char), line.c_str());
  return render(list);
}

struct row {
  const char* line;
  char comment_char;
  const char* expected;
};

TEST(TokenizeLine, ExamplesTable) {
  const row rows[] = {
      {"A 1 H 9600 8 N 1\n", ';', "[A] [1] [H] [9600] [8] [N] [1]"},
      {"port=b, speed=1200", ';', "[PORT] [=] [B] [,] [SPEED] [=] [1200]"},
      {"say \"Back at 1800, QRT\" now", ';', "[SAY] [BACK AT 1800, QRT] [NOW]"},
      {"x-ray.dat ?who a;b", ';', "[X-RAY.DAT] [?WHO] [A;B]"},
      {"D:\\DIR\\FILE.TXT", ';', "[D] [:] [\\DIR\\FILE.TXT]"},
      {"Mon 08:30 \"news\"", ';', "[MON] [08] [:] [30] [NEWS]"},
      {"(1+2)*3", ';', "[(] [1] [+] [2] [)] [*] [3]"},
      {"a\"b c\"d", ';', "[AB CD]"},
      {"a,,b", ';', "[A] [,] [,] [B]"},
      {"+5 -5", ';', "[+] [5] [-5]"},
      {"a#b", ';', "[A] [#] [B]"},
      {"a#b", '#', "[A#B]"},
      {"a,b", ',', "[A] [B]"},
      {"name \"open end\n", ';', "[NAME] [OPEN END\n]"},
      // Edges: nothing but separators, quotes around nothing, tab and high bytes.
      {"", ';', ""},
      {" \t, \n", ';', "[,]"},
      {"\"\"", ';', ""},
      {"a\tb\xe9" "c", ';', "[A] [B] [C]"},
      {"\"a\xe9 b\"", ';', "[A\xe9 B]"},
      {"!#$%&'()*+,/:;<=>@", ';', "[!] [#] [$] [%] [&] ['] [(] [)] [*] [+] [,] [/] [:] [;] [<] [=] [>] [@]"},
      {"!#$%&'()*+,/:;<=>@", ',', "[!] [#] [$] [%] [&] ['] [(] [)] [*] [+] [/] [:] [;] [<] [=] [>] [@]"},
      {"-_.?[]^{|}~`\x7f", ';', "[-_.?[]^{|}~`\x7f]"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(tokens_of(r.line, r.comment_char), r.expected);
  }
}

TEST(TokenizeLine, TwentiethWordKeepsOnlyItsFirstCharacter) {
  std::string line;
  for (int i = 0; i < 25; ++i) line += "w" + std::to_string(i + 10) + " ";
  token_list list{};
  tokenize_line(list, ';', line.c_str());
  ASSERT_EQ(list.token_count, 20);
  EXPECT_STREQ(list.token[18], "W28");
  EXPECT_STREQ(list.token[19], "W");
  render(list);  // the lengths of a token cut short by the full list
}

TEST(TokenizeLine, LongWordStopsAt253Bytes) {
  const std::string line(254, 'q');
  token_list list{};
  tokenize_line(list, 0, line.c_str());
  ASSERT_EQ(list.token_count, 1);
  EXPECT_EQ(std::string(list.token[0]), std::string(253, 'Q'));
  EXPECT_EQ(list.token_length[0], 253);
}

TEST(TokenizeLine, SinglesNearTheLimitStayInsideTheBuffer) {
  // Each single costs two bytes and may close a word first; the buffer must hold them all.
  std::string line(251, 'x');
  line += "(((((";
  token_list list{};
  tokenize_line(list, 0, line.c_str());
  ASSERT_EQ(list.token_count, 2);
  EXPECT_EQ(std::string(list.token[0]).size(), 251u);
  EXPECT_STREQ(list.token[1], "(");
  render(list);  // the lengths of a word closed by a single at the limit
}

TEST(TokenizeLine, MissingTokensReadEmptyAndFirstCharIsZero) {
  token_list list{};
  tokenize_line(list, 0, "abc def");
  EXPECT_EQ(list.first_token_char, 'A');
  tokenize_line(list, 0, "  \n");
  EXPECT_EQ(list.token_count, 0);
  EXPECT_EQ(list.first_token_char, 0);
  for (const char* token : list.token) EXPECT_STREQ(token, "");
}

}  // namespace

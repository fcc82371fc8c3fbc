// field_readers_test.cpp - one-line values and the append rule of the string area.
#include "source/field_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "source/number_prefix.h"
#include "source/string_area.h"
#include "tests/compile_support.h"

namespace {

// Each test reads from a source whose lines follow a ';' comment line.
class FieldReaders : public ::testing::Test, protected source_fixture {
 protected:
  // The leading ';' line comes before the test's own lines, so the first reader call gets the
  // first of those, not the ';' line.
  void source(const std::string& lines) { open_main("F.CNF", ";\n" + lines); }
};

TEST_F(FieldReaders, TextsWordsAndTheirCuts) {
  // Each reader call takes one line, so these lines and the expectations below must stay in the
  // same order.
  source(
      "Ready|Send H for help\n"
      "Ready|Send H for help\n"
      "first\tsecond\n"
      "high\xe9" "byte\n"
      "USERS.DAT ; the user file\n"
      "mail;old\n"
      "MiXed|Case\n");
  EXPECT_EQ(text_at(read_text(*run)), "Ready\rSend H for help\n");
  // The same line as above loses its LF here: cut_line_text stops at a byte of 13 or less, and
  // only afterwards are bars turned into CR, so the CR survives.
  EXPECT_EQ(text_at(read_line_text(*run)), "Ready\rSend H for help");
  EXPECT_EQ(text_at(read_line_text(*run)), "first");
  // 0xe9 is 233, which is -23 as a signed byte. That is below 13, so the text ends before it.
  EXPECT_EQ(text_at(read_line_text(*run)), "high");
  EXPECT_EQ(text_at(read_word(*run)), "USERS.DAT");
  EXPECT_EQ(text_at(read_word(*run)), "mail");
  // read_word never calls bar_to_cr, so the bar stays as written.
  EXPECT_EQ(text_at(read_word(*run)), "MiXed|Case");
}

TEST_F(FieldReaders, WordCutAtSemicolonEvenWhenItIsNotTheCommentChar) {
  open_main("H.CNF", "#\n;starts with semicolon\n");
  const std::uint16_t offset = read_word(*run);
  // A word cut to nothing is still stored and gets an offset of its own; 0 is what the reader
  // returns at an end mark.
  EXPECT_NE(offset, 0);
  EXPECT_EQ(text_at(offset), "");
}

TEST_F(FieldReaders, AppendRule) {
  source("abc\nde\n");
  EXPECT_EQ(run->area_used, 1);
  EXPECT_EQ(read_word(*run), 1);  // the first item lands at offset 1
  // "abc" takes three bytes and its NUL, so area_used goes from 1 to 5, and "de" lands there.
  EXPECT_EQ(run->area_used, 5);   // a text of n bytes moves area_used on by n + 1
  EXPECT_EQ(read_word(*run), 5);
  // Nothing is placed at offset 0, and the NUL kept there makes the offset returned at an end mark
  // read as an empty text.
  EXPECT_EQ(run->string_area[0], 0);
}

TEST_F(FieldReaders, Numbers) {
  // Values wrap modulo 65536 and are then taken as signed: 70000 - 65536 is 4464, 65535 becomes -1
  // and 32768 becomes -32768.
  const struct {
    const char* line;
    std::int16_t value;
  } rows[] = {
      {"1200 baud\n", 1200}, {"-12\n", -12},   {"+12\n", 0},      {"70000\n", 4464},
      {"65535\n", -1},       {"32768\n", -32768}, {"word\n", 0},   {"12abc\n", 12},
      {"\t 7\n", 7},
  };
  std::string lines;
  for (const auto& row : rows) lines += row.line;
  source(lines);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(read_number(*run), row.value);
  }
}

// The readers store the value, the warnings name what was written and what follows it: one
// prefix rule gives all three.
TEST(NumberPrefix, ValueAsWrittenAndWhereTheDigitsEnd) {
  // The two results part ways on long input. For 123456789012, value wraps over all twelve digits
  // and gives 6676, while exact stops growing at 12345678.
  const struct {
    const char* text;
    std::uint16_t value;
    long long exact;
    bool has_digits;
    const char* rest;
  } rows[] = {
      {"\t -5;x", 65531, -5, true, ";x"},
      {"70000\n", 4464, 70000, true, "\n"},
      {"123456789012", 6676, 12345678, true, ""},  // held once that large
      {"+", 0, 0, false, ""},
      {"- 3", 0, 0, false, " 3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const number_prefix number = read_number_prefix(row.text);
    EXPECT_EQ(number.value, row.value);
    EXPECT_EQ(number.exact, row.exact);
    EXPECT_EQ(number.has_digits, row.has_digits);
    // The end lies past the sign even when no digit follows: "- 3" leaves " 3".
    EXPECT_STREQ(number.end, row.rest);
    EXPECT_EQ(decimal_value(row.text), static_cast<std::int16_t>(row.value));
  }
}

TEST_F(FieldReaders, Flags) {
  // read_flag compares only the first byte of the line buffer with a capital 'Y', so "Yes" counts
  // and "yes" does not. The blanks before the third line's Y are gone by the time it looks.
  source("Y\nYes\n   Y\nyes\nN\n------\n");
  const bool expected[] = {true, true, true, false, false, false};
  for (bool flag : expected) EXPECT_EQ(read_flag(*run), flag);
  // An end mark and an N both give false; section_end is what tells them apart.
  EXPECT_TRUE(run->section_end);
}

TEST_F(FieldReaders, NumberedTexts) {
  // The split is at the first space only, so a second space belongs to the text. A line without a
  // space gives an empty text, and one whose first word has no digits gives the number 0.
  source("12 Good morning\n12  Two spaces\n12\n7 keeps|bars And Case\nhello world\n------\n");
  std::int16_t number = -1;
  std::uint16_t offset = 0;
  const struct {
    std::int16_t number;
    const char* text;
  } rows[] = {{12, "Good morning"}, {12, " Two spaces"}, {12, ""}, {7, "keeps|bars And Case"},
              {0, "world"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    ASSERT_TRUE(read_numbered_text(*run, number, offset));
    EXPECT_EQ(number, row.number);
    EXPECT_EQ(text_at(offset), row.text);
  }
  // 99 is a marker that none of the rows above produces, so a write at the end mark would show.
  number = 99;
  offset = 99;
  const std::uint16_t used = run->area_used;
  EXPECT_FALSE(read_numbered_text(*run, number, offset));
  EXPECT_TRUE(run->section_end);
  EXPECT_EQ(number, 99);  // nothing written at an end mark
  EXPECT_EQ(offset, 99);
  EXPECT_EQ(run->area_used, used);
}

TEST_F(FieldReaders, AtAnEndMarkTextReadersStoreNothing) {
  // One end mark for each of the five reader calls below, since every call takes a line, even
  // where it stores nothing.
  source("------\n------\n------\n------\n------\n");
  const std::uint16_t used = run->area_used;
  EXPECT_EQ(read_text(*run), 0);
  EXPECT_TRUE(run->section_end);
  EXPECT_EQ(read_line_text(*run), 0);
  EXPECT_EQ(read_word(*run), 0);
  EXPECT_EQ(run->area_used, used);
  EXPECT_EQ(read_number(*run), 0);
  EXPECT_TRUE(run->section_end);
  EXPECT_FALSE(read_flag(*run));
  EXPECT_TRUE(run->section_end);
}

TEST_F(FieldReaders, AtTheEndOfTheInputTextReadersStoreAnEmptyText) {
  // With no end mark, section_end stays false, so take_value_line lets the text readers go on and
  // each stores a lone NUL. The second turn shows that reading past the end can be repeated with
  // the same result.
  source("");
  for (int turn = 0; turn < 2; ++turn) {
    for (auto reader : {read_text, read_line_text, read_word}) {
      const std::uint16_t used = run->area_used;
      const std::uint16_t offset = reader(*run);
      EXPECT_EQ(offset, used);
      EXPECT_EQ(run->area_used, used + 1);
      EXPECT_EQ(text_at(offset), "");
    }
    EXPECT_EQ(read_number(*run), 0);
    EXPECT_FALSE(read_flag(*run));
    std::int16_t number = 0;
    std::uint16_t offset = 0;
    // This reader goes by what next_line returns, not by section_end alone, so it refuses here
    // where the text readers store an empty text.
    EXPECT_FALSE(read_numbered_text(*run, number, offset));
    EXPECT_FALSE(run->section_end);
  }
}

TEST_F(FieldReaders, StoreTokenCopiesTheTokenOrAnEmptyText) {
  source("");
  tokenize_line(run->token_list, run->comment_char, "one \"two words\"");
  EXPECT_EQ(text_at(store_token(*run, 1)), "TWO WORDS");
  const std::uint16_t used = run->area_used;
  // Index 5 lies beyond the two tokens of the line. The empty text still costs one byte, its NUL.
  EXPECT_EQ(store_token(*run, 5), used);
  EXPECT_EQ(run->area_used, used + 1);
  EXPECT_EQ(text_at(used), "");
}

TEST_F(FieldReaders, AreaRefusesToOverflow) {
  source("");
  // area_used starts at 1, so this reservation brings it to string_area_bytes - 3. "ab" with its
  // NUL then fills the area to the last byte.
  area_reserve(*run, string_area_bytes - 1 - 3);  // three bytes left
  EXPECT_EQ(area_append(*run, "ab"), string_area_bytes - 3);
  EXPECT_EQ(run->area_used, string_area_bytes);
  try {
    // Even an empty text needs a byte for its NUL, so a full area must refuse it, and the refusal
    // must leave area_used as it was.
    area_append(*run, "");
    FAIL() << "no refusal";
  } catch (const fatal_stop&) {
  }
  EXPECT_EQ(run->area_used, string_area_bytes);
  EXPECT_NE(run.output().find("string area"), std::string::npos);
}

TEST(ByteHelpers, BarToCr) {
  char text[] = "a|b||c";
  bar_to_cr(text);
  EXPECT_STREQ(text, "a\rb\r\rc");
}

}  // namespace

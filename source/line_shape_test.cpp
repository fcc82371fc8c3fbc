// line_shape_test.cpp - the shapes lines are told by, and which fit what an item reads.
#include "source/line_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LineShape, TellsEachLineOfTheExample) {
  const std::vector<std::pair<std::string, line_shape>> rows = {
      {"100\n", line_shape::number},
      {"-1", line_shape::number},
      {"Y\n", line_shape::flag},
      {"n", line_shape::flag},
      {"YES", line_shape::word},
      {"GB7ZQK", line_shape::word},
      {"USERS.DAT\n", line_shape::file_name},
      {"LONGERNAME.DAT", line_shape::word},  // no DOS name
      {"Welcome to the ZQKNET BBS|Type H for help", line_shape::text},
      {"73 and good DX", line_shape::numbered_text},
      {"------", line_shape::end_mark},
      {"-----", line_shape::end_mark},
      {"--", line_shape::word},
      {"1 1 2400 N 3 B 0", line_shape::port_line},
      {"0 1 9600 N 0 A 0 ZZ", line_shape::port_line},
      {"1 12 30 64 \"Net starts in five minutes\"", line_shape::time_event},
      {"> ALL", line_shape::swop_entry},
      {"- $ SALE FORSAL", line_shape::swop_entry},
      {"1 Y", line_shape::number_and_flag},
      {"2 yes", line_shape::number_and_flag},  // a flag spelt out, in any case
      {"3 No\n", line_shape::number_and_flag},
      {"A.B.C", line_shape::word},
      {"+", line_shape::word},
      {"2 *** DISCONNECTED", line_shape::numbered_text},
  };
  for (const auto& [line, shape] : rows) {
    SCOPED_TRACE(line);
    EXPECT_EQ(shape_of_line(line.c_str()), shape);
  }
}

// The lines of the example fit what they are read as; a neighbour's line moved into
// their place does not.
TEST(LineShape, FitsWhatTheItemReads) {
  EXPECT_TRUE(shape_fits(line_shape::text, line_shape::numbered_text));  // "73 and good DX"
  EXPECT_TRUE(shape_fits(line_shape::text, line_shape::word));
  EXPECT_TRUE(shape_fits(line_shape::file_name, line_shape::word));
  EXPECT_TRUE(shape_fits(line_shape::numbered_text, line_shape::number));  // a message with no text
  EXPECT_TRUE(shape_fits(line_shape::end_mark, line_shape::end_mark));
  EXPECT_FALSE(shape_fits(line_shape::text, line_shape::file_name));
  EXPECT_FALSE(shape_fits(line_shape::file_name, line_shape::number));
  EXPECT_FALSE(shape_fits(line_shape::flag, line_shape::time_event));
  EXPECT_FALSE(shape_fits(line_shape::flag, line_shape::end_mark));
  EXPECT_FALSE(shape_fits(line_shape::number, line_shape::word));
  EXPECT_FALSE(shape_fits(line_shape::port_line, line_shape::word));
  EXPECT_FALSE(shape_fits(line_shape::word, line_shape::flag));
}

// The diagnostics take a swop line whose first token is no number, and a message line
// whose first token is one, as fitting, and tell its shape only if asked later: every shape
// such a line may have must fit what it is read as.
TEST(LineShape, EveryLineWithoutANumberFirstFitsASwopEntry) {
  for (const char* line : {"Y", "n\n", "GB7ZQK", "USERS.DAT", "A.B.C", "> ALL", "* * NEWS",
                           "two words", "\"a quoted text", "\t\"A B\" C\r\n", "$ %", "|",
                           "~~~", "\x80\xFF", "a\tb", "5x", "+", "5\"a b\""}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(number_first(line));
    EXPECT_TRUE(shape_fits(line_shape::swop_entry, shape_of_line(line)));
  }
}

TEST(LineShape, EveryLineWithANumberFirstFitsAMessage) {
  for (const char* line : {"5", "-1\n", " +7 text", "1 Y", "2 no", "3 12 30 64 EVENT",
                           "1 1 2400 N 3 B 0", "0 1 9600 N 0 A 0 ZZ", "\t42\t\"quoted text\"",
                           "0000000000000000000000000000000000000012x", "9 \"open quote"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(number_first(line));
    EXPECT_TRUE(shape_fits(line_shape::numbered_text, shape_of_line(line)));
  }
}

}  // namespace

// swop_table_test.cpp - swop entries: flag bits, fields, the closing zero byte.
#include "sections/swop_table.h"

#include <gtest/gtest.h>

#include <string>

#include "sections/compile_run.h"
#include "source/string_area.h"
#include "tests/compile_support.h"

namespace {

using namespace std::string_literals;

// The section reads S.CNF, whose first line is line 1.
struct swop_source : source_fixture {
  int parse(const std::string& lines) {
    open_plain("S.CNF", lines, ';');
    return attempt([this] { parse_swop_table(*run); });
  }

  // Every area byte from the table's offset up to area_used.
  std::string table() {
    const std::uint16_t at = run->header.swop_table_offset;
    return std::string(reinterpret_cast<const char*>(area_at(*run, at)), run->area_used - at);
  }
};

TEST(SwopTable, EntryPerLine) {
  const struct {
    const char* line;
    std::string entry;
  } rows[] = {
      {"north", "\x61NORTH\0"s},
      {"> north", "\x62NORTH\0"s},
      {"@ > north", "\x63NORTH\0"s},
      {"- north", "\x69NORTH\0"s},
      {"< north @", "\x65NORTH\0"s},
      {"& $ north south", "\x11NORTH\0SOUTH\0"s},
      {"@north", "\x61NORTH\0"s},        // the mark is a token of its own
      {"abcdefgh", "\x61"s + "ABCDEF"},  // six characters, no NUL
      {"abcdef ghijklm", "\x71"s + "ABCDEFGHIJKL"},
      {"-x north", "\x69NORTH\0"s},  // any token that begins with a minus is the mark
      {"> > < north", "\x66NORTH\0"s},
      {"& &", "\x41&\0\0\0\0\0"s},  // no field: token 0 stands in
      {"a\tb", "\x71"s + "A\0\0\0\0\0B\0\0\0\0\0"s},
      {"\"a b\" c", "\x71"s + "A B\0\0\0C\0\0\0\0\0"s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    swop_source s;
    ASSERT_EQ(s.parse("; swop\n"s + row.line + "\n------\n"), 0) << s.run.output();
    EXPECT_EQ(s.run->header.swop_table_offset, 1);
    EXPECT_EQ(s.table(), row.entry + '\0');
    EXPECT_TRUE(s.run.output().empty());
  }
}

TEST(SwopTable, EntriesPackedAfterEarlierItems) {
  swop_source s;
  area_append(*s.run, "xy");
  ASSERT_EQ(s.parse("north\n> south east\n  ; indented comment\n$ west\n------\nnext\n"), 0);
  EXPECT_EQ(s.run->header.swop_table_offset, 4);
  EXPECT_EQ(s.table(), "\x61NORTH\0\x72SOUTH\0EAST\0\0\x21WEST\0\0\0"s);
  ASSERT_TRUE(next_line(*s.run));  // the line after the end mark is left for the next section
  EXPECT_STREQ(s.run->line_buffer, "next\n");
}

TEST(SwopTable, EndMarkFirstGivesTheZeroByteAlone) {
  swop_source s;
  ASSERT_EQ(s.parse("------\n"), 0);
  EXPECT_EQ(s.run->header.swop_table_offset, 1);
  EXPECT_EQ(s.run->area_used, 2);
  EXPECT_EQ(s.table(), "\0"s);
}

TEST(SwopTable, ThirdFieldRefused) {
  swop_source s;
  EXPECT_EQ(s.parse("north\nx y z\n------\n"), 1);
  EXPECT_EQ(s.run.output(),
            "bad field Z\nMajor error in line 2.of file S.CNF.bad fields on swop\n");
}

TEST(SwopTable, EndOfInputWithoutEndMarkRefused) {
  const struct {
    const char* lines;
    const char* report;
    std::uint16_t area_used;  // the lines before the end are compiled, nothing after them
  } rows[] = {
      {"", "Major error in line 0.of file S.CNF.Swop table has no end mark\n", 1},
      {"north\n", "Major error in line 1.of file S.CNF.Swop table has no end mark\n", 8},
      {"north\n> south", "Major error in line 2.of file S.CNF.Swop table has no end mark\n", 15},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lines);
    swop_source s;
    EXPECT_EQ(s.parse(row.lines), 1);
    EXPECT_EQ(s.run.output(), row.report);
    EXPECT_EQ(s.run->area_used, row.area_used);
  }
}

}  // namespace

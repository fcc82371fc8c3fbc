// messages_test.cpp - numbered messages, their slots and the message count.
#include "sections/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "sections/compile_run.h"
#include "source/string_area.h"
#include "tests/compile_support.h"

namespace {

// The section reads M.CNF, whose first line is line 1.
struct message_source : source_fixture {
  // Gives 0 when the table compiles and 1 when a line is refused; the report is then in
  // run.output().
  int parse(const std::string& lines) {
    open_plain("M.CNF", lines, ';');
    return attempt([this] { parse_messages(*run); });
  }

  // The text of message n, or "<none>" when its slot is empty.
  std::string message(std::size_t n) {
    // Offset 0 can mean "no message" because the area's first item goes at offset 1, so even an
    // empty text has a nonzero offset.
    const std::uint16_t offset = run->header.message_offsets[n];
    return offset == 0 ? "<none>" : text_at(offset);
  }
};

TEST(Messages, OnlyThreeAndSeven) {
  message_source s;
  ASSERT_EQ(s.parse("; two messages\n7 Seventh|text\n3 Third\n------\n"), 0);
  // The count is the highest number plus one, not the number of messages: 7 is read before 3, yet
  // 7 + 1 = 8 stands.
  EXPECT_EQ(s.run->header.message_count, 8);
  for (std::size_t n = 0; n < message_slots; ++n) {
    SCOPED_TRACE(n);
    if (n == 3) {
      EXPECT_EQ(s.message(n), "Third");
    } else if (n == 7) {
      EXPECT_EQ(s.message(n), "Seventh|text");  // copied as written, bar and all
    } else {
      EXPECT_EQ(s.run->header.message_offsets[n], 0);
    }
  }
  EXPECT_TRUE(s.run.output().empty());
}

TEST(Messages, NoMessage) {
  for (const char* lines : {"------\n", ""}) {
    message_source s;
    ASSERT_EQ(s.parse(lines), 0);
    EXPECT_EQ(s.run->header.message_count, 0);
    // Still 1, the starting value, so neither an end mark alone nor empty input appends anything
    // to the area.
    EXPECT_EQ(s.run->area_used, 1);
  }
}

TEST(Messages, TextsAndSlots) {
  message_source s;
  // One space after the number is dropped and a second belongs to the text; a number alone stores
  // an empty text.
  ASSERT_EQ(s.parse("5 first\n119 last slot\n12  Two spaces\n5 second\n1\n"), 0);
  EXPECT_EQ(s.run->header.message_count, 120);
  EXPECT_EQ(s.message(5), "second");  // a number given twice keeps the later text
  EXPECT_EQ(s.message(119), "last slot");
  EXPECT_EQ(s.message(12), " Two spaces");
  EXPECT_EQ(s.message(1), "");
  EXPECT_NE(s.run->header.message_offsets[1], 0);
}

TEST(Messages, NothingAfterTheEndMarkIsRead) {
  message_source s;
  ASSERT_EQ(s.parse("1 one\n------\n999 not a message\n"), 0);
  EXPECT_EQ(s.run->header.message_count, 2);
  // The end mark itself is consumed, so the next read gives the line after it.
  ASSERT_TRUE(next_line(*s.run));
  EXPECT_STREQ(s.run->line_buffer, "999 not a message\n");
}

TEST(Messages, NumbersOutsideOneTo119) {
  const struct {
    const char* lines;
    const char* report;
  } rows[] = {
      {"1 a\n120 b\n", "Major error in line 2.of file M.CNF.Error in messages\n"},
      {"0 zero\n", "Major error in line 1.of file M.CNF.Error in messages\n"},
      {"-3 negative\n", "Major error in line 1.of file M.CNF.Error in messages\n"},
      {"; c\nhello world\n", "Major error in line 2.of file M.CNF.Error in messages\n"},
      {"65537 wraps to 1\n300 b\n", "Major error in line 2.of file M.CNF.Error in messages\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lines);
    message_source s;
    EXPECT_EQ(s.parse(row.lines), 1);
    EXPECT_EQ(s.run.output(), row.report);
  }
}

}  // namespace

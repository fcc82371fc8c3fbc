// time_events_test.cpp - event lines, their tests and the two kinds of argument.
#include "sections/time_events.h"

#include <gtest/gtest.h>

#include <string>

#include "sections/compile_run.h"
#include "source/string_area.h"
#include "tests/compile_support.h"

namespace {

// The section reads T.CNF, whose first line is line 1.
struct event_source : source_fixture {
  int parse(const std::string& lines) {
    open_plain("T.CNF", lines, ';');
    return attempt([this] { parse_time_events(*run); });
  }
};

std::string events(int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += std::to_string(i % 10) + " 1 2 3 A\n";
  return lines;
}

TEST(TimeEvents, EndMarkFirstGivesNoEvent) {
  event_source s;
  ASSERT_EQ(s.parse("; none\n------\n1 2 3 4 5\n"), 0);
  EXPECT_EQ(s.run->header.time_event_count, 0);
  for (const auto& event : s.run->header.time_events) {
    EXPECT_EQ(event.event_day | event.event_hour | event.event_minute | event.event_action |
                  event.event_argument,
              0);
  }
  EXPECT_EQ(s.run->area_used, 1);
  EXPECT_TRUE(next_line(*s.run));  // the line after the end mark is left for the next section
  EXPECT_STREQ(s.run->line_buffer, "1 2 3 4 5\n");
}

TEST(TimeEvents, FieldsAndArguments) {
  event_source s;
  const struct {
    const char* line;
    unsigned day, hour, minute, action;
    int argument;      // a character code, or -1 when the argument is a stored text
    const char* text;  // the stored text when argument is -1
  } rows[] = {
      {"1 12 30 10 x\n", 1, 12, 30, 10, 'X', nullptr},
      {"9 24 59 63 \"hello world\"\n", 9, 24, 59, 63, 'H', nullptr},
      {"0 0 0 5 \"\xe9\"\n", 0, 0, 0, 5, 0xFFE9, nullptr},  // sign-widened
      {"0 0 0 5 \"\x7f\"\n", 0, 0, 0, 5, 0x7F, nullptr},
      {"2 280 3 1 z\n", 2, 24, 3, 1, 'Z', nullptr},  // 280 keeps its low 8 bits: 24
      {"0 0 0 64 ab\n", 0, 0, 0, 64, -1, "AB"},
      {"0 0 0 320 go\n", 0, 0, 0, 64, -1, "GO"},  // 320 is stored as 64
      {"0 0 0 -1 \"two words\"\n", 0, 0, 0, 255, -1, "TWO WORDS"},
  };
  std::string lines;
  for (const auto& row : rows) lines += row.line;
  ASSERT_EQ(s.parse(lines + "------\n"), 0) << s.run.output();
  ASSERT_EQ(s.run->header.time_event_count, std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    const auto& event = s.run->header.time_events[i];
    SCOPED_TRACE(row.line);
    EXPECT_EQ(event.event_day, row.day);
    EXPECT_EQ(event.event_hour, row.hour);
    EXPECT_EQ(event.event_minute, row.minute);
    EXPECT_EQ(event.event_action, row.action);
    if (row.argument >= 0) {
      EXPECT_EQ(event.event_argument, row.argument);
    } else {
      EXPECT_EQ(s.text_at(event.event_argument), row.text);
    }
  }
  // Only the three text arguments went to the area, back to back.
  EXPECT_EQ(s.run->area_used, 1 + 3 + 3 + 10);
  EXPECT_EQ(s.run->header.time_events[5].event_argument, 1);
  EXPECT_EQ(s.run->header.time_events[6].event_argument, 4);
  EXPECT_TRUE(s.run.output().empty());
}

TEST(TimeEvents, RefusedLines) {
  const struct {
    const char* lines;
    const char* report;
  } rows[] = {
      {"1 12 30 5 X\n1 24 59 5 X\n1 25 0 5 X\n------\n",
       "Major error in line 3.of file T.CNF.Hour wrong range\n"},
      {"; c\n1 0 60 5 X\n", "Major error in line 2.of file T.CNF.Minute wrong range\n"},
      {"10 0 0 5 X\n", "Major error in line 1.of file T.CNF.day code wrong range\n"},
      {"-1 0 0 5 X\n", "Major error in line 1.of file T.CNF.day code wrong range\n"},
      {"1 -1 0 5 X\n", "Major error in line 1.of file T.CNF.Hour wrong range\n"},
      {"1 12:30 5 X\n", "Major error in line 1.of file T.CNF.Time Fields bad\n"},
      {"1 12 30 5\n", "Major error in line 1.of file T.CNF.Time Fields bad\n"},
      {"1 99 99 5 X Y\n", "Major error in line 1.of file T.CNF.Time Fields bad\n"},
      // Of several bad fields the first is reported.
      {"99 99 99 5 X\n", "Major error in line 1.of file T.CNF.day code wrong range\n"},
      // No end mark: the empty line at the end of the input has no token.
      {"1 2 3 4 X\n", "Major error in line 1.of file T.CNF.Time Fields bad\n"},
      {"", "Major error in line 0.of file T.CNF.Time Fields bad\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lines);
    event_source s;
    EXPECT_EQ(s.parse(row.lines), 1);
    EXPECT_EQ(s.run.output(), row.report);
  }
}

TEST(TimeEvents, TwentyEightEventsFit) {
  event_source s;
  ASSERT_EQ(s.parse(events(28) + "------\n"), 0);
  EXPECT_EQ(s.run->header.time_event_count, 28);
  EXPECT_EQ(s.run->header.time_events[27].event_day, 7);
  EXPECT_EQ(s.run->header.time_events[27].event_argument, 'A');
}

TEST(TimeEvents, TwentyNinthEventRefusedAfterItsFieldTests) {
  event_source s;
  EXPECT_EQ(s.parse(events(28) + "1 2 3 64 text\n------\n"), 1);
  EXPECT_EQ(s.run.output(), "Major error in line 29.of file T.CNF.Too many times events\n");
  EXPECT_EQ(s.run->area_used, 1);  // nothing of the refused line was stored
}

TEST(TimeEvents, TwentyNinthEventWithBadFieldReportsTheField) {
  event_source s;
  EXPECT_EQ(s.parse(events(28) + "1 25 3 4 X\n------\n"), 1);
  EXPECT_EQ(s.run.output(), "Major error in line 29.of file T.CNF.Hour wrong range\n");
}

}  // namespace

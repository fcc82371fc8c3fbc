// field_readers_test.cpp - one-line values and the append rule of the string area.
#include "source/field_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/setup_run.h"
#include "source/string_area.h"
#include "tests/test_support.h"

namespace {

// Each test reads from a source whose lines follow a ';' comment line.
class FieldReaders : public ::testing::Test {
 protected:
  FieldReaders() : enter_(dir_.path()) {}

  void source(const std::string& lines) {
    write_file(dir_ / "F.CNF", ";\n" + lines);
    std::snprintf(run_->source_name, sizeof run_->source_name, "F.CNF");
    open_source(*run_, run_->source_name);
    run_->comment_char = static_cast<unsigned char>(dos_text_getc(run_->include_stack[0].file));
  }

  // The bytes stored at an area offset, up to and without their NUL.
  std::string at(std::uint16_t offset) {
    return reinterpret_cast<const char*>(area_at(*run_, offset));
  }

  scratch_dir dir_;
  enter_dir enter_;
  run_holder run_;
};

TEST_F(FieldReaders, TextsWordsAndTheirCuts) {
  source(
      "Ready|Send H for help\n"
      "Ready|Send H for help\n"
      "first\tsecond\n"
      "high\xe9" "byte\n"
      "USERS.DAT ; the user file\n"
      "mail;old\n"
      "MiXed|Case\n");
  EXPECT_EQ(at(read_text(*run_)), "Ready\rSend H for help\n");
  EXPECT_EQ(at(read_line_text(*run_)), "Ready\rSend H for help");
  EXPECT_EQ(at(read_line_text(*run_)), "first");
  EXPECT_EQ(at(read_line_text(*run_)), "high");
  EXPECT_EQ(at(read_word(*run_)), "USERS.DAT");
  EXPECT_EQ(at(read_word(*run_)), "mail");
  EXPECT_EQ(at(read_word(*run_)), "MiXed|Case");
}

TEST_F(FieldReaders, WordCutAtSemicolonEvenWhenItIsNotTheCommentChar) {
  write_file(dir_ / "H.CNF", "#\n;starts with semicolon\n");
  std::snprintf(run_->source_name, sizeof run_->source_name, "H.CNF");
  open_source(*run_, run_->source_name);
  run_->comment_char = static_cast<unsigned char>(dos_text_getc(run_->include_stack[0].file));
  const std::uint16_t offset = read_word(*run_);
  EXPECT_NE(offset, 0);
  EXPECT_EQ(at(offset), "");
}

TEST_F(FieldReaders, AppendRule) {
  source("abc\nde\n");
  EXPECT_EQ(run_->area_used, 1);
  EXPECT_EQ(read_word(*run_), 1);  // the first item lands at offset 1
  EXPECT_EQ(run_->area_used, 5);   // a text of n bytes moves area_used on by n + 1
  EXPECT_EQ(read_word(*run_), 5);
  EXPECT_EQ(run_->string_area[0], 0);
}

TEST_F(FieldReaders, Numbers) {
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
    EXPECT_EQ(read_number(*run_), row.value);
  }
}

TEST_F(FieldReaders, Flags) {
  source("Y\nYes\n   Y\nyes\nN\n------\n");
  const bool expected[] = {true, true, true, false, false, false};
  for (bool flag : expected) EXPECT_EQ(read_flag(*run_), flag);
  EXPECT_TRUE(run_->section_end);
}

TEST_F(FieldReaders, NumberedTexts) {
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
    ASSERT_TRUE(read_numbered_text(*run_, number, offset));
    EXPECT_EQ(number, row.number);
    EXPECT_EQ(at(offset), row.text);
  }
  number = 99;
  offset = 99;
  const std::uint16_t used = run_->area_used;
  EXPECT_FALSE(read_numbered_text(*run_, number, offset));
  EXPECT_TRUE(run_->section_end);
  EXPECT_EQ(number, 99);  // nothing written at an end mark
  EXPECT_EQ(offset, 99);
  EXPECT_EQ(run_->area_used, used);
}

TEST_F(FieldReaders, AtAnEndMarkTextReadersStoreNothing) {
  source("------\n------\n------\n------\n------\n");
  const std::uint16_t used = run_->area_used;
  EXPECT_EQ(read_text(*run_), 0);
  EXPECT_TRUE(run_->section_end);
  EXPECT_EQ(read_line_text(*run_), 0);
  EXPECT_EQ(read_word(*run_), 0);
  EXPECT_EQ(run_->area_used, used);
  EXPECT_EQ(read_number(*run_), 0);
  EXPECT_TRUE(run_->section_end);
  EXPECT_FALSE(read_flag(*run_));
  EXPECT_TRUE(run_->section_end);
}

TEST_F(FieldReaders, AtTheEndOfTheInputTextReadersStoreAnEmptyText) {
  source("");
  for (int turn = 0; turn < 2; ++turn) {
    for (auto reader : {read_text, read_line_text, read_word}) {
      const std::uint16_t used = run_->area_used;
      const std::uint16_t offset = reader(*run_);
      EXPECT_EQ(offset, used);
      EXPECT_EQ(run_->area_used, used + 1);
      EXPECT_EQ(at(offset), "");
    }
    EXPECT_EQ(read_number(*run_), 0);
    EXPECT_FALSE(read_flag(*run_));
    std::int16_t number = 0;
    std::uint16_t offset = 0;
    EXPECT_FALSE(read_numbered_text(*run_, number, offset));
    EXPECT_FALSE(run_->section_end);
  }
}

TEST_F(FieldReaders, StoreTokenCopiesTheTokenOrAnEmptyText) {
  source("");
  tokenize_line(*run_, "one \"two words\"");
  EXPECT_EQ(at(store_token(*run_, 1)), "TWO WORDS");
  const std::uint16_t used = run_->area_used;
  EXPECT_EQ(store_token(*run_, 5), used);
  EXPECT_EQ(run_->area_used, used + 1);
  EXPECT_EQ(at(used), "");
}

TEST_F(FieldReaders, AreaRefusesToOverflow) {
  source("");
  area_reserve(*run_, string_area_bytes - 1 - 3);  // three bytes left
  EXPECT_EQ(area_append(*run_, "ab"), string_area_bytes - 3);
  EXPECT_EQ(run_->area_used, string_area_bytes);
  try {
    area_append(*run_, "");
    FAIL() << "no refusal";
  } catch (const fatal_stop&) {
  }
  EXPECT_EQ(run_->area_used, string_area_bytes);
  EXPECT_NE(run_.output().find("string area"), std::string::npos);
}

TEST(ByteHelpers, BarToCrAndFillBytes) {
  char text[] = "a|b||c";
  bar_to_cr(text);
  EXPECT_STREQ(text, "a\rb\r\rc");
  unsigned char buffer[5] = {1, 1, 1, 1, 1};
  fill_bytes(buffer, 0, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), std::string("\0\0\0\0\1", 5));
}

}  // namespace

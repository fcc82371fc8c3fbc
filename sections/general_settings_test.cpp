// general_settings_test.cpp - words, texts, file ids, limits, at-bulletin field and master flags.
#include "sections/general_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "sections/ports.h"
#include "sections/compile_run.h"
#include "source/string_area.h"
#include "tests/compile_support.h"
#include "tests/language_source.h"

namespace {

// The value lines of a valid section, one per row; line k of the section is lines[k - 1].
std::vector<std::string> value_lines() {
  const std::string lines = general_lines({
      .words = "w1\nWord2 ; the second word\nw3\n",
      .texts = "text 1\ntext 2\ntext 3\ntext 4\ntext|5\ntext 6\tcut\n",
      .files = "USERS.DAT\nF1.DAT\nF2.DAT\nF3.DAT\nF4.DAT\nTEMP.DAT\n"
               "F6.DAT\nF7.DAT\nF8.DAT\nF9.DAT\nIDENT.DAT\n",
      .numbers = "100\n2\n90\n14\n0\n997\n1009\n600\n-7\n",  // ident, days, tables, number
      .at_bulletin = "gbr\n",
  });
  std::vector<std::string> values;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    values.push_back(lines.substr(at, end - at));
    at = end + 1;
  }
  return values;
}

// Joins the value lines, the flag lines and what follows into one source text.
std::string section_text(const std::vector<std::string>& values,
                         const std::vector<std::string>& flags = {"Y", "N", "Yes", "y", "------"},
                         const std::string& after = "next section\n") {
  std::string s;
  for (const auto& line : values) s += line + "\n";
  for (const auto& line : flags) s += line + "\n";
  return s + after;
}

// G.CNF has ";" as its first byte, so section line k is file line k + 1.
struct settings_source : source_fixture {
  void source(const std::string& text) { open_main("G.CNF", ";;\n" + text); }
  int parse() {
    return attempt([this] { parse_general_settings(*run); });
  }
};

class GeneralSettings : public ::testing::Test, protected settings_source {
 protected:
  GeneralSettings() { run->start_time = 0; }
};

TEST(GeneralSettingsIds, Random15StartsTheSameEveryRun) {
  run_holder run;
  EXPECT_EQ(random15(*run), 16838);
  EXPECT_EQ(random15(*run), 5758);
  EXPECT_EQ(random15(*run), 10113);
}

TEST(GeneralSettingsIds, FileIdsAreFixedValuesXorStartTime) {
  run_holder zero;
  zero->start_time = 0;
  EXPECT_EQ(make_file_id(*zero), 0xBE39BE38u);  // 16838 and the counter 0xFFFFFFFE
  EXPECT_EQ(make_file_id(*zero), 0xE981E983u);
  EXPECT_EQ(zero->id_counter, 0xFFFFFFFDu);

  run_holder base;
  run_holder later;
  base->start_time = 0;
  later->start_time = 0x5F3C1A2Bu;
  std::set<std::uint32_t> ids;
  for (int k = 0; k < 11; ++k) {
    const std::uint32_t id = make_file_id(*base);
    EXPECT_EQ(make_file_id(*later), id ^ 0x5F3C1A2Bu);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 11u);  // distinct within one run
  EXPECT_EQ(base->id_counter, 0xFFFFFFF4u);
}

TEST_F(GeneralSettings, StoresEveryValueWhereTheLayoutSaysIt) {
  source(section_text(value_lines()));
  ASSERT_EQ(parse(), 0) << run.output();
  EXPECT_EQ(run.output(), "Master flags $00000005\n");
  const config_header& h = run->header;

  // The area in source order: words, texts, file names, then the text after the numbers.
  EXPECT_EQ(h.word_settings[0], 1);
  EXPECT_EQ(text_at(h.word_settings[0]), "w1");
  EXPECT_EQ(text_at(h.word_settings[1]), "Word2");  // cut at the blank, case kept
  EXPECT_EQ(text_at(h.word_settings[2]), "w3");
  EXPECT_EQ(h.text_settings_1_4[0], h.word_settings[2] + 3);
  const char* texts[] = {"text 1", "text 2", "text 3", "text 4", "text\r5", "text 6"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(text_at(h.text_settings_1_4[k]), texts[k]);
  EXPECT_EQ(text_at(h.text_settings_5_6[0]), texts[4]);
  EXPECT_EQ(text_at(h.text_settings_5_6[1]), texts[5]);
  EXPECT_EQ(h.text_settings_5_6[0], h.text_settings_1_4[3] + 7);  // after text 4
  EXPECT_EQ(h.file_table[0].name_offset, h.text_settings_5_6[1] + 7);
  EXPECT_EQ(text_at(h.file_table[0].name_offset), "USERS.DAT");
  EXPECT_EQ(text_at(h.file_table[5].name_offset), "TEMP.DAT");
  EXPECT_EQ(text_at(h.file_table[10].name_offset), "IDENT.DAT");
  EXPECT_EQ(h.text_after_numbers, h.file_table[10].name_offset + 10);
  EXPECT_EQ(text_at(h.text_after_numbers), "after numbers");
  EXPECT_EQ(run->area_used, h.text_after_numbers + 14);

  EXPECT_EQ(h.ident_file_kilobytes, 100);
  EXPECT_EQ(h.normal_kill_days, 2);
  EXPECT_EQ(h.private_kill_days, 90);
  EXPECT_EQ(h.bulletin_kill_days, 14);
  EXPECT_EQ(h.private_keep_days, 0);
  EXPECT_EQ(h.prime1, 997);
  EXPECT_EQ(h.prime2, 1009);
  EXPECT_EQ(h.mail_mat_size, 600);
  EXPECT_EQ(h.number_after_mail_mat, -7);
  EXPECT_EQ(h.master_flags, 0x00000005u);  // Y N Yes y: only capital Y counts

  // The same values as the header bytes lay them out.
  unsigned char out[config_header_bytes];
  encode_config_header(h, out);
  EXPECT_EQ(get_u16(out + 628), h.text_settings_5_6[0]);  // text 5 lies below text 1
  EXPECT_EQ(get_u16(out + 634), h.text_settings_1_4[0]);
  EXPECT_EQ(get_u16(out + 616), 1);  // word 1
  EXPECT_EQ(get_u16(out + header_offset::file_table + file_entry_field::name_offset),
            h.file_table[0].name_offset);
  // Entry 0's id, low word first: 38 BE 39 BE.
  EXPECT_EQ(get_u32(out + file_id_offset(0)), 0xBE39BE38u);
  EXPECT_EQ(get_u32(out + file_id_offset(1)), 0xE981E983u);  // entry 1
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 352), 6), std::string("GBR\0\0\0", 6));
  EXPECT_EQ(get_u16(out + 41), 0xFFF9);  // number_after_mail_mat -7 as its bit pattern
  EXPECT_EQ(get_u32(out + 43), 5u);

  // The end mark belongs to the flag list; the next line is left for the time events.
  ASSERT_TRUE(next_line(*run));
  EXPECT_STREQ(run->line_buffer, "next section\n");
}

// A value on section line `line` (1-based) replaced; an accepted value is checked where
// it is stored, a refused one by its whole report.
TEST(GeneralSettingsLimits, EachNumberAgainstItsLimit) {
  const struct {
    int line;
    const char* value;
    const char* message;  // nullptr when accepted
    int stored;
  } rows[] = {
      {21, "99", "Minimum file size 100k", 0},
      {21, "100", nullptr, 100},
      {21, "32767", nullptr, 32767},
      {21, "-5", "Minimum file size 100k", 0},
      {21, "40000", "Minimum file size 100k", 0},  // wraps to a negative value
      {22, "1", "Out of range Range on normal days kill", 0},
      {22, "91", "Out of range Range on normal days kill", 0},
      {22, "258", nullptr, 2},  // only the low 8 bits are stored and tested
      {22, "0", "Out of range Range on normal days kill", 0},
      {23, "1", "Out of range Range on PRIVATE days kill", 0},
      {23, "90", nullptr, 90},
      {23, "91", "Out of range Range on PRIVATE days kill", 0},
      {24, "91", "Out of range Range on bulletin days kill", 0},
      {24, "2", nullptr, 2},
      {24, "-254", nullptr, 2},
      {25, "20", nullptr, 20},
      {25, "21", "Out of range Range on Private keep days (Max 20)", 0},
      {25, "-1", "Out of range Range on Private keep days (Max 20)", 0},  // stored as 255
      {26, "299", "Sorry minimum prime1 is 300", 0},
      {26, "300", nullptr, 300},
      {26, "65535", "Sorry minimum prime1 is 300", 0},
      {27, "299", "Sorry minimum prime2 is 300", 0},
      {27, "300", nullptr, 300},
      {28, "299", "Sorry minimum mail mat is 300", 0},
      {28, "300", nullptr, 300},
      {28, "+600", "Sorry minimum mail mat is 300", 0},  // the plus is a token of its own
      {29, "-32768", nullptr, -32768},                   // never tested
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.line) + ": " + row.value);
    settings_source s;
    std::vector<std::string> values = value_lines();
    values[static_cast<std::size_t>(row.line - 1)] = row.value;
    s.source(section_text(values));
    if (row.message != nullptr) {
      EXPECT_EQ(s.parse(), 1);
      EXPECT_EQ(s.run.output(), "Major error in line " + std::to_string(row.line + 1) +
                                    ".of file G.CNF." + row.message + "\n");
      continue;
    }
    ASSERT_EQ(s.parse(), 0) << s.run.output();
    const config_header& h = s.run->header;
    const int stored[] = {h.ident_file_kilobytes,
                          h.normal_kill_days,
                          h.private_kill_days,
                          h.bulletin_kill_days,
                          h.private_keep_days,
                          h.prime1,
                          h.prime2,
                          h.mail_mat_size,
                          h.number_after_mail_mat};
    EXPECT_EQ(stored[row.line - 21], row.stored);
  }
}

TEST(GeneralSettingsAtBulletin, FieldOfSixBytes) {
  const struct {
    const char* line;
    const char* report;  // nullptr when accepted
    std::string field;
  } rows[] = {
      {"gbr", nullptr, std::string("GBR\0\0\0", 6)},
      {"europe", nullptr, "EUROPE"},  // all six used: no NUL
      {"ww remark", nullptr, std::string("WW\0\0\0\0", 6)},
      {"\"a b\"", nullptr, std::string("A B\0\0\0", 6)},
      {"#", nullptr, std::string("#\0\0\0\0\0", 6)},
      {"eurasia", "Major error in line 32.of file G.CNF.At bulletin replacement too long\n", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    settings_source s;
    std::vector<std::string> values = value_lines();
    values[30] = row.line;
    s.source(section_text(values));
    if (row.report != nullptr) {
      EXPECT_EQ(s.parse(), 1);
      EXPECT_EQ(s.run.output(), row.report);
      continue;
    }
    ASSERT_EQ(s.parse(), 0) << s.run.output();
    unsigned char out[config_header_bytes];
    encode_config_header(s.run->header, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 352), 6), row.field);
    EXPECT_EQ(get_u16(out + 358), 0);  // message slot 0 right after the field is untouched
  }
}

TEST(GeneralSettingsFlags, ListEndsAtItsEndMarkOrAfterThirtyTwoLines) {
  const std::vector<std::string> thirty_two_y(32, "Y");
  std::vector<std::string> last_only(31, "N");
  last_only.push_back("Y");
  std::vector<std::string> odd_lines;
  for (int i = 0; i < 32; ++i) odd_lines.push_back(i % 2 == 1 ? "  Y" : "yes");
  const struct {
    const char* name;
    std::vector<std::string> flags;
    std::uint32_t mask;
    bool end_mark_left;  // the flag list stopped before its end mark
  } rows[] = {
      {"Y N Yes y", {"Y", "N", "Yes", "y", "------"}, 0x00000005u, false},
      {"no flag line", {"------"}, 0, false},
      {"32 lines", thirty_two_y, 0xFFFFFFFFu, true},
      {"only the 32nd", last_only, 0x80000000u, true},
      {"odd lines, leading spaces", odd_lines, 0xAAAAAAAAu, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    settings_source s;
    std::vector<std::string> flags = row.flags;
    if (row.end_mark_left) flags.push_back("------");
    s.source(section_text(value_lines(), flags));
    ASSERT_EQ(s.parse(), 0) << s.run.output();
    EXPECT_EQ(s.run->header.master_flags, row.mask);
    char report[40];
    std::snprintf(report, sizeof report, "Master flags $%08X\n", static_cast<unsigned>(row.mask));
    EXPECT_EQ(s.run.output(), report);
    // What the next section sees first: the end mark left over, or the line after it.
    EXPECT_EQ(next_line(*s.run), !row.end_mark_left);
    EXPECT_EQ(s.run->section_end, row.end_mark_left);
  }
}

TEST_F(GeneralSettings, EndMarkInPlaceOfATextStoresNoTextAndDoesNotEndTheSection) {
  std::vector<std::string> values = value_lines();
  values[3] = "------";  // text 1
  values[9] = "------";  // file name 0
  source(section_text(values));
  ASSERT_EQ(parse(), 0) << run.output();
  EXPECT_EQ(run->header.text_settings_1_4[0], 0);
  EXPECT_EQ(run->header.file_table[0].name_offset, 0);
  EXPECT_NE(run->header.file_table[0].file_id, 0u);  // the id is made all the same
  EXPECT_EQ(text_at(run->header.file_table[1].name_offset), "F1.DAT");
  EXPECT_EQ(run->header.master_flags, 5u);
}

TEST_F(GeneralSettings, InputEndingAfterTheMailMatCompletesTheSection) {
  std::vector<std::string> values = value_lines();
  values.resize(28);
  source(section_text(values, {}, ""));
  ASSERT_EQ(parse(), 0) << run.output();
  EXPECT_EQ(run.output(), "Master flags $00000000\n");
  EXPECT_EQ(run->header.number_after_mail_mat, 0);
  EXPECT_EQ(text_at(run->header.text_after_numbers), "");
  EXPECT_NE(run->header.text_after_numbers, 0);  // an empty text, not a missing one
  EXPECT_EQ(run->header.at_bulletin_replacement[0], 0);
}

TEST_F(GeneralSettings, InputEndingEarlierIsRefusedByTheNextLimit) {
  std::vector<std::string> values = value_lines();
  values.resize(25);  // up to private_keep_days, file line 26
  source(section_text(values, {}, ""));
  EXPECT_EQ(parse(), 1);
  EXPECT_EQ(run.output(), "Major error in line 26.of file G.CNF.Sorry minimum prime1 is 300\n");
}

TEST_F(GeneralSettings, ErrorInAnIncludedFileNamesThatFile) {
  std::vector<std::string> values = value_lines();
  std::string limits;
  for (std::size_t k = 20; k < values.size(); ++k) limits += values[k] + "\n";
  limits.replace(limits.find("\n90\n"), 4, "\n91\n");  // private_kill_days, its line 3
  write_file("LIMITS.CNF", limits);
  values.resize(20);
  values.push_back("#include LIMITS.CNF");
  source(section_text(values));
  EXPECT_EQ(parse(), 1);
  EXPECT_EQ(run.output(),
            "Major error in line 3.of file LIMITS.CNF.Out of range Range on PRIVATE days kill\n");
}

TEST_F(GeneralSettings, FollowsThePortSection) {
  source(port_line("1 1 9600 N 0 A") + "\nConsole\n------\nA\n" + section_text(value_lines()));
  ASSERT_NO_THROW(parse_ports(*run));
  ASSERT_EQ(parse(), 0) << run.output();
  EXPECT_EQ(run.output(),
            "Port  1 Coms E3 Type consol describe..Console\n"
            "maximum Channels 16, maximum devices 1\n"
            "Master flags $00000005\n");
  EXPECT_EQ(run->header.word_settings[0], 20);  // after the 11-byte record and "Console"
  EXPECT_EQ(text_at(run->header.word_settings[0]), "w1");
}

}  // namespace

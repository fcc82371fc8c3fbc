// show_e2e_test.cpp - runs the built zqkshow over files the built zqksetup wrote.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "show/show_test_support.h"
#include "tests/compile_support.h"
#include "tests/language_source.h"

namespace {

// Compiles small board sources with the real zqksetup, runs zqkshow on the result as a child
// process, and checks exit status, standard output and standard error. ShowRun compiles one source
// before each of its tests and keeps the bytes, so a test can damage or rename a copy and still
// have the good ones to compare with. The round-trip tests feed what --source prints back to
// zqksetup as ZQK.CNF in a second folder and compare both compiled files through without_file_ids.
// Messages are matched to the letter, so a change of wording in either program has to be made here
// too.
const std::string zqksetup = ZQKSETUP_PATH;
const std::string zqkshow = ZQKSHOW_PATH;

// Message 5 is given twice: the listing shows only "second", while --source still recovers "first"
// from the compiled file.
std::string small_source() { return minimal_source("5 first\n5 second\n2 two\n"); }

// A board folder with the source compiled by the real compiler.
class ShowRun : public ::testing::Test {
 protected:
  // googletest builds a new fixture, and so a new folder, for each test. A failed ASSERT here is
  // fatal and keeps the test body from running without a compiled file.
  void SetUp() override {
    write_file(dir_ / "ZQK.CNF", small_source());
    const program_result compiled = run_program(zqksetup, {}, dir_.path());
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    compiled_ = read_file(dir_ / "ZQKCNF.BIN");
  }
  scratch_dir dir_;
  std::string compiled_;
};

// damage receives a copy of the good bytes and edits it in place, or replaces it whole as the text
// file row does.
struct damaged_file {
  const char* what;
  std::function<void(std::string&)> damage;
  const char* expected;  // the one line printed
};

TEST_F(ShowRun, RefusesADamagedFileWithOneLineAndLeavesItAlone) {
  // The area is everything after the fixed header. A compiled file of 1400 bytes, for example,
  // would have an area of 1400 - 1078 = 322.
  const std::size_t area = compiled_.size() - config_header_bytes;
  const std::string area_text = std::to_string(area);
  // With those 1400 bytes the cut leaves 1300, while the header still promises 1078 + 322 = 1400.
  // The good file has to be more than 100 bytes longer than the header, or the cut would reach
  // into the header itself.
  const std::string cut =
      "zqkshow: ZQKCNF.BIN: cut short: " + std::to_string(compiled_.size() - 100) +
      " bytes, the header gives 1078 + " + area_text +
      " area bytes = " + std::to_string(compiled_.size()) + "\n";
  // Word 2 is the second u16 of its table, at +2, but message 2 is the third u16 of its own, at
  // +4: words are numbered from 1 and messages from 0.
  const std::string past =
      "zqkshow: ZQKCNF.BIN: word 2 at area offset 60000 lies past the end of the " + area_text +
      "-byte area\n";
  const std::string open = "zqkshow: ZQKCNF.BIN: message 2 at area offset " +
                           std::to_string(area - 4) + " is not terminated inside the area\n";
  const std::string text_file = "zqkshow: ZQKCNF.BIN: too short for a compiled configuration: " +
                                std::to_string(small_source().size()) +
                                " bytes, the header alone is 1078\n";
  // The four composed messages are passed as c_str(), so those strings must stay alive and
  // unchanged until the loop is over.
  const damaged_file rows[] = {
      {"cut short", [](std::string& b) { b.resize(b.size() - 100); }, cut.c_str()},
      {"offset past the end",
       [](std::string& b) { set_u16(b, header_offset::word_settings + 2, 60000); }, past.c_str()},
      {"unterminated text",
       [area](std::string& b) {
         // Letters overwrite the last four bytes, including any terminator there, and message 2 is
         // pointed at them. Reading from area - 4 then reaches the end of the area without meeting
         // a terminator.
         b.replace(b.size() - 4, 4, "open");
         set_u16(b, header_offset::message_offsets + 4, static_cast<unsigned>(area - 4));
       },
       open.c_str()},
      {"wrong version", [](std::string& b) { b[0] = 6; },
       "zqkshow: ZQKCNF.BIN: not a compiled configuration of format 5 (format version 6)\n"},
      {"a text file", [](std::string& b) { b = small_source(); }, text_file.c_str()},
  };
  for (const damaged_file& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bytes = compiled_;
    row.damage(bytes);
    write_file(dir_ / "ZQKCNF.BIN", bytes);
    // The listing and --source must refuse with the same line. Without arguments zqkshow takes
    // ZQKCNF.BIN from its working folder.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--source", "ZQKCNF.BIN"}}) {
      const program_result result = run_program(zqkshow, args, dir_.path());
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.errors, row.expected);
      EXPECT_EQ(result.output, "");
    }
    EXPECT_EQ(read_file(dir_ / "ZQKCNF.BIN"), bytes);
  }
}

TEST_F(ShowRun, RecoveredSourceCompilesToTheSameFile) {
  const program_result shown = run_program(zqkshow, {"--source", "ZQKCNF.BIN"}, dir_.path());
  ASSERT_EQ(shown.status, 0) << shown.output;
  EXPECT_EQ(shown.errors, "");
  // The earlier text of message 5 is written again, under the number of the next message.
  EXPECT_NE(shown.output.find("\n5 first\n5 second\n2 two\n------\n"), std::string::npos)
      << shown.output;

  scratch_dir again;
  write_file(again / "ZQK.CNF", shown.output);
  // F0.DAT to F10.DAT exist before this compile, whereas the folder compiled in SetUp held only
  // ZQK.CNF; the compiled files must agree all the same.
  for (int k = 0; k < 11; ++k) write_file(again / ("F" + std::to_string(k) + ".DAT"), "kept");
  const program_result compiled = run_program(zqksetup, {}, again.path());
  ASSERT_EQ(compiled.status, 0) << compiled.output;
  EXPECT_EQ(without_file_ids(read_file(again / "ZQKCNF.BIN")), without_file_ids(compiled_));
}

// A value that looks like another item's gets a comment line naming its item, and the
// recovered source passes the strictest check, though the one it came from does not: the
// swop entry written twice in a row is what a doubled line looks like.
TEST(ShowSource, NamesOddValuesAndPassesTheStrictCheck) {
  // The six lines of texts give six texts: the end mark makes text 3 empty and the lone tab makes
  // text 5 empty.
  const std::string source = minimal_with([](language_source& s) {
    s.words = "w1\nY\nw3\n";
    s.texts = "text 1\ntext 2\n------\n73\n\t\ntext 6\n";
    s.swop = "> ALL\n> ALL\n";
  });
  scratch_dir first;
  write_file(first / "ZQK.CNF", source);
  // The strict check fails on the doubled swop line, yet the plain compile below accepts the same
  // source, which gives a compiled file to recover from.
  const program_result check = run_program(zqksetup, {"--check", "--strict"}, first.path());
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.errors.find("this line repeats the one before it"), std::string::npos)
      << check.errors;
  ASSERT_EQ(run_program(zqksetup, {}, first.path()).status, 0);
  const program_result shown = run_program(zqkshow, {"--source"}, first.path());
  ASSERT_EQ(shown.status, 0) << shown.output;
  // Each string spans a comment and the value under it, so a comment in the wrong place fails too.
  // Swop entries go in as "> ALL" and come back as "ALL >"; the comment between them keeps the
  // equal lines from being neighbours.
  for (const char* lines : {
           "; Word 2, though it looks like a Y/N flag.\nY\n",
           "; General text 3 is empty: an end mark stands for it.\n------\n",
           "; General text 4, though it looks like a number.\n73\n",
           "; General text 5 is empty: a tab alone gives an empty text.\n\t\n",
           "ALL >\n; Swop entry 2, the same as the line above.\nALL >\n",
       }) {
    EXPECT_NE(shown.output.find(lines), std::string::npos) << lines << shown.output;
  }

  scratch_dir again;
  write_file(again / "ZQK.CNF", shown.output);
  const program_result strict = run_program(zqksetup, {"--check", "--strict"}, again.path());
  EXPECT_EQ(strict.status, 0);
  // An exact match, so an extra warning line would fail here as well.
  EXPECT_EQ(strict.errors, "ZQK.CNF: no errors\n");
  ASSERT_EQ(run_program(zqksetup, {}, again.path()).status, 0);
  EXPECT_EQ(without_file_ids(read_file(again / "ZQKCNF.BIN")),
            without_file_ids(read_file(first / "ZQKCNF.BIN")));
}

// The first line names the file: a long name or one holding a line feed or Ctrl-Z must
// not spill out of that comment line.
TEST_F(ShowRun, RecoveredSourceOfAFileWithAnAwkwardNameCompilesBack) {
  // The long name has 240 + 4 = 244 characters, under the usual limit of 255 bytes for a file
  // name. In the last one the hex escape stops before the second z, which is not a hex digit.
  for (const std::string& name :
       {std::string(240, 'x') + ".BIN", std::string("a\nb.BIN"), std::string("z\x1Az.BIN")}) {
    SCOPED_TRACE(name.substr(0, 10));
    write_file(dir_ / name, compiled_);
    const program_result shown = run_program(zqkshow, {"--source", name}, dir_.path());
    ASSERT_EQ(shown.status, 0) << shown.output;
    scratch_dir again;
    write_file(again / "ZQK.CNF", shown.output);
    const program_result compiled = run_program(zqksetup, {}, again.path());
    ASSERT_EQ(compiled.status, 0) << compiled.output << shown.output;
    EXPECT_EQ(without_file_ids(read_file(again / "ZQKCNF.BIN")), without_file_ids(compiled_));
  }
}

TEST_F(ShowRun, ListsTheDefaultFile) {
  const program_result result = run_program(zqkshow, {}, dir_.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.output.starts_with("ZQKCNF.BIN: format 5, 1078-byte header, " +
                                        std::to_string(compiled_.size() - config_header_bytes) +
                                        "-byte area, unconverted mail 0\nPorts: 1, 16 channels"))
      << result.output;
  // The highest message number is 5, and counting from 0 makes that 6, though only two messages
  // have text. Numbers without text get no line.
  EXPECT_NE(result.output.find("Messages: count 6\n    2 \"two\"\n    5 \"second\"\n"),
            std::string::npos)
      << result.output;
}

TEST_F(ShowRun, AValueNoLineCanGiveIsNamedAndEndsWithStatusOne) {
  std::string bytes = compiled_;
  // Turns the stored 0 into 1. Status 1 is not a refusal in this case: the source is still
  // printed, with the value named in a comment and counted in the last line.
  bytes[header_offset::unconverted_mail] = 1;
  write_file(dir_ / "BOARD.BIN", bytes);
  const program_result result = run_program(zqkshow, {"--source", "BOARD.BIN"}, dir_.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("\n; cannot come from any source line: unconverted mail 1; the "
                               "compiler writes 0, and the board sets it\n"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(
      result.output.ends_with("; 1 stored value above cannot come from any source line.\n"));

  // The listing names it too, after the working tables.
  const program_result listed = run_program(zqkshow, {"BOARD.BIN"}, dir_.path());
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.errors, "");
  EXPECT_TRUE(listed.output.ends_with(
      " bytes\nValues that no source line can give\n"
      "  unconverted mail 1; the compiler writes 0, and the board sets it\n"))
      << listed.output;
}

// Errors go to standard error alone, so a redirected output is never an error message.
TEST_F(ShowRun, RefusesAMissingFileAndWrongArguments) {
  struct call {
    std::vector<std::string> args;
    std::string first_line;
    int status;
  };
  // In these rows an option counts only in first place: later on it is an unexpected argument, or
  // a file name once -- has come before it. Runs that begin with --diff fail with status 2, the
  // others with 1.
  const call rows[] = {
      {{"NONE.BIN"}, "zqkshow: cannot open NONE.BIN\n", 1},
      {{"--source", "NONE.BIN"}, "zqkshow: cannot open NONE.BIN\n", 1},
      {{"--budget", "NONE.BIN"}, "zqkshow: cannot open NONE.BIN\n", 1},
      {{"ZQKCNF.BIN", "ZQKCNF.BIN"}, "zqkshow: unexpected argument ZQKCNF.BIN\n", 1},
      {{"--list"}, "zqkshow: unexpected argument --list\n", 1},
      {{"ZQKCNF.BIN", "--source"}, "zqkshow: unexpected argument --source\n", 1},
      {{"--source", "--budget"}, "zqkshow: unexpected argument --budget\n", 1},
      {{"--", "--source"}, "zqkshow: cannot open --source\n", 1},
      {{"--budget", "--", "-x"}, "zqkshow: cannot open -x\n", 1},
      {{"--diff", "ZQKCNF.BIN"}, "zqkshow: --diff needs two files, OLD and NEW\n", 2},
      {{"--diff", "ZQKCNF.BIN", "ZQKCNF.BIN", "X"}, "zqkshow: unexpected argument X\n", 2},
      {{"--diff", "ZQKCNF.BIN", "NONE.BIN"}, "zqkshow: cannot open NONE.BIN\n", 2},
      {{"--diff", "--source", "ZQKCNF.BIN", "ZQKCNF.BIN"},
       "zqkshow: unexpected argument --source\n", 2},
  };
  for (const call& row : rows) {
    // front and back need at least one argument in every row.
    SCOPED_TRACE(row.args.front() + " " + row.args.back());
    const program_result result = run_program(zqkshow, row.args, dir_.path());
    EXPECT_EQ(result.status, row.status);
    // If no line feed was printed, find returns npos and npos + 1 wraps to 0, so an empty string
    // is compared and the row fails without an exception.
    EXPECT_EQ(result.errors.substr(0, result.errors.find('\n') + 1), row.first_line);
    EXPECT_EQ(result.output, "");
  }
}

}  // namespace

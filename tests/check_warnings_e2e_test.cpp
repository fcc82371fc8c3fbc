// check_warnings_e2e_test.cpp - zqksetup --check: warnings, the closing count and --strict.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "datafiles/user_record.h"
#include "tests/compile_support.h"
#include "tests/e2e_folders.h"
#include "tests/test_support.h"

namespace {

// Where the minimal source's lists end, its messages begin.
const minimal_lines line;

const std::string zqksetup = ZQKSETUP_PATH;

// One source, plus other files its folder needs, and the start of what --check must tell of it.
// The same status is expected of the plain run that follows.
struct warning_case {
  std::string name;
  std::string source;
  // Written beside the source. The rows for an include not in its proper form give no T.CNF: were
  // the line taken as an include, the file would be missing and the run would fail.
  std::map<std::string, std::string> files;
  // Without the echoed line and caret, which are taken out before the comparison. With status 0 it
  // must be everything told but the closing count; with status 1 it is only the beginning, as the
  // error comes after it.
  std::string warning;
  int status;
};

// Each silent accept of the language, warned about on the line that holds it; the exit
// status is the one the source has without the warning.
TEST(Check, WarnsAboutWhatTheLanguageTakesSilently) {
  // The numbers in the rows come from cut-off fields: 65836 - 65536 = 300 in 16 bits, 258 - 256 =
  // 2 and 256 - 256 = 0 in 8. The values left are still accepted: 2 is the least number of kill
  // days, which keeps the status at 0. In the long line "1 " and 252 letters make exactly 254
  // bytes, so the second piece starts with "2 second" and is a good message 2 rather than an
  // error.
  const std::vector<warning_case> cases = {
      {"trailing characters",
       with_line(28, "3O"),
       {},
       "ZQK.CNF:28:1: warning: the number \"3O\" is read as 3, the characters after its digits "
       "ignored\n",
       0},
      {"trailing letters quoted as written",
       with_line(28, "3o"),
       {},
       "ZQK.CNF:28:1: warning: the number \"3o\" is read as 3, the characters after its digits "
       "ignored\n",
       0},
      {"no digits",
       with_line(34, "none"),
       {},
       "ZQK.CNF:34:1: warning: no number in \"none\", so it is read as 0\n",
       0},
      {"16-bit wrap",
       with_line(31, "65836"),
       {},
       "ZQK.CNF:31:1: warning: 65836 wraps at 16 bits: it is read as 300\n",
       0},
      {"8-bit cut",
       with_line(27, "258"),
       {},
       "ZQK.CNF:27:1: warning: 258 does not fit the 8-bit field: its low 8 bits, 2, are "
       "stored\n",
       0},
      {"8-bit cut on a port line",
       with_line(2, port_line("1 1 9600 N 256 A")),
       {},
       "ZQK.CNF:2:12: warning: 256 does not fit the 8-bit field: its low 8 bits, 0, are "
       "stored\n",
       0},
      {"small y flag",
       with_line(line.flags_end, "y\n------"),
       {},
       at_line(line.flags_end) +
           "1: warning: the flag line begins with a small 'y' and is taken as no; only a "
           "capital Y sets the flag\n",
       0},
      {"text cut at a tab",
       with_line(9, "text\t1"),
       {},
       "ZQK.CNF:9:5: warning: text cut short at a tab: \"text\" is kept, \"\t1\" dropped\n",
       0},
      {"text cut at UTF-8",
       with_line(9, "caf\xC3\xA9"),
       {},
       "ZQK.CNF:9:4: warning: text cut short at the byte 0xC3 (128 or more, as in UTF-8 "
       "letters): \"caf\" is kept, \"\xC3\xA9\" dropped\n",
       0},
      {"long line",
       minimal_source("1 " + std::string(252, 'a') + "2 second\n------\n"),
       {},
       at_line(line.first_message) +
           " warning: line longer than 254 bytes: it is read in pieces of 254 bytes, "
           "each taken as a line of its own\n",
       0},
      {"byte-order mark",
       "\xEF\xBB\xBF" + minimal_source(),
       {},
       "ZQK.CNF:1:1: warning: the file begins with a UTF-8 byte-order mark, which is read as "
       "text; save it without one\n",
       1},
      {"byte-order mark in an include",
       ";;\n#include P.CNF\n" + minimal_source().substr(3),
       {{"P.CNF", "\xEF\xBB\xBF;\n"}},
       "In file included from ZQK.CNF:2:\n"
       "P.CNF:1:1: warning: the file begins with a UTF-8 byte-order mark, which is read as "
       "text; save it without one\n",
       1},
      {"indented include",
       with_line(9, " #include T.CNF"),
       {},
       "ZQK.CNF:9:2: warning: no include directive: \"#include \" must stand in the first "
       "column, in lower case, with one space; the line is taken as a value\n",
       0},
      {"upper-case include",
       with_line(10, "#INCLUDE T.CNF"),
       {},
       "ZQK.CNF:10:1: warning: no include directive: \"#include \" must stand in the first "
       "column, in lower case, with one space; the line is taken as a value\n",
       0},
      {"DOS file name",
       with_line(15, "C:\\BBS\\F0.DAT"),
       {},
       "ZQK.CNF:15:1: warning: the file name \"C:\\BBS\\F0.DAT\" has a backslash or a drive "
       "letter; here it is taken as one name in the current folder\n",
       0},
      {"ident file of another size",
       minimal_source(),
       {{"F10.DAT", "short"}},
       "ZQK.CNF:26: warning: the ident file F10.DAT exists with 5 bytes, not the 100000 this "
       "source sets; an existing ident file is never resized\n",
       0},
  };
  for (const warning_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    write_file(dir / "ZQK.CNF", c.source);
    for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
    // The check goes first, in the folder as the row set it up, because a good plain run then
    // writes files into it.
    const program_result check = run_program(zqksetup, {"--check"}, dir.path());
    EXPECT_EQ(check.status, c.status) << check.errors;
    // The echoed lines and carets have a test of their own.
    const std::string errors = without_echo(check.errors);
    EXPECT_TRUE(errors.starts_with(c.warning)) << check.errors;
    // A source that passes has nothing more to tell, so the whole text can be compared and an
    // extra warning fails the row. A failing one goes on with its errors, which these rows do not
    // give.
    if (c.status == 0) {
      // The count is taken from the expected text rather than held in the row, and decides between
      // "warning" and "warnings" in the closing line.
      std::size_t warnings = 0;
      for (std::size_t at = 0; (at = c.warning.find(": warning: ", at)) != std::string::npos; ++at)
        ++warnings;
      EXPECT_EQ(errors, c.warning + "ZQK.CNF: " + std::to_string(warnings) +
                            (warnings == 1 ? " warning" : " warnings") + ", no errors\n");
    }
    const program_result run = run_program(zqksetup, {}, dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, check.errors);  // a plain run tells the same
  }
}

// A user file made by the run with its users' creation times cleared: those come from the
// clock. Any other file as it is.
std::string without_created_times(std::string bytes) {
  // The header is built afresh to know a user file by its first record, not by its name, so this
  // can be called for every file in a folder.
  unsigned char header[user_record_bytes];
  make_user_file_header(header);
  // The size test comes first, as a user file is whole records. An empty file passes it, since 0 %
  // user_record_bytes is 0, but then compares unequal to the header, so it too is returned as it
  // is.
  if (bytes.size() % user_record_bytes != 0 ||
      bytes.compare(0, user_record_bytes, reinterpret_cast<const char*>(header),
                    user_record_bytes) != 0) {
    return bytes;
  }
  // Starts at the second record, as the first is the header. Four zero bytes replace four, so the
  // length stays and each step still lands on the start of a record.
  for (std::size_t at = user_record_bytes; at < bytes.size(); at += user_record_bytes) {
    bytes.replace(at + user_record_offset::created_time, 4, 4, '\0');
  }
  return bytes;
}

// Ties a source to the one it is read as: both are run for real and their output and files
// compared, so what a warning says is kept or ignored is tested, not only its wording. Where
// source and read_as are alike the line is taken as written, and the row is about whether a
// warning is due.
struct read_as_case {
  std::string name;
  std::string source;
  std::string read_as;  // the source a plain run takes it for
  std::string warning;  // empty: no warning
};

// Each mistake the language takes without a word gets a warning under --check, and a
// plain run of it prints and writes what a plain run of the source as it is read does.
TEST(Check, WarnsWhereALineIsNotReadAsWritten) {
  // Lines are found by the name of their setting, so the rows need no fixed numbers for them.
  // text3 - 1 and after_numbers - 1 then mean the line just before.
  const int word2 = setting_line("word 2");
  const int text3 = setting_line("general text 3");
  const int after_numbers = setting_line("text after numbers");
  const std::string master_end = "------\n------\n------\n------\n------\n";
  // What follows a device type line, down to the end mark that with_line replaces. It starts with
  // a line end so that each row can write its own type line in front, with or without the flag.
  const std::string device_rest = "\nt1\nt2\nt3\nt4\nt5\n------\n------";
  // Some places worked out: in "1 1 9600 N 0 A 0 ZZ" the seven tokens read end at column 16, so ZZ
  // is at 18; "115200" is known by its "11" alone, so it becomes 110. Doubling "> ALL" at swop_end
  // puts the copy on the next line, which is where the minimal source has devices_end. A doubled
  // swop or time entry is warned about, a doubled master flag is not. A second 300 at the mail mat
  // size pushes the numbers down by one, and the last lands on the text after them.
  const std::vector<read_as_case> cases = {
      {"token after a number", with_line(26, "100 ZZ"), with_line(26, "100"),
       "ZQK.CNF:26:5: warning: only the first token of the line is read; \"ZZ\" after it is not "
       "(a comment needs a line of its own)\n"},
      {"token after a port line", with_line(2, "1 1 9600 N 0 A 0 ZZ"), minimal_source(),
       "ZQK.CNF:2:18: warning: only the first 7 tokens of the line are read; \"ZZ\" after them "
       "is not (a comment needs a line of its own)\n"},
      {"token after the default port", with_line(5, "A ZZ"), minimal_source(),
       "ZQK.CNF:5:3: warning: only the first token of the line is read; \"ZZ\" after it is not "
       "(a comment needs a line of its own)\n"},
      {"token after an end mark", with_line(line.flags_end, "------ ZZ"), minimal_source(),
       at_line(line.flags_end) +
           "8: warning: the end mark is read by its dashes alone; \"ZZ\" after them is "
           "not read\n"},
      {"file name cut at a blank", with_line(15, "ZZ F0.DAT"), with_line(15, "ZZ"),
       "ZQK.CNF:15:4: warning: the file name is cut at the blank after \"ZZ\"; \"F0.DAT\" after "
       "it is not read\n"},
      {"word cut at a blank", with_line(6, "w1 ZZ"), with_line(6, "w1"),
       "ZQK.CNF:6:4: warning: the word is cut at the blank after \"w1\"; \"ZZ\" after it is not "
       "read\n"},
      {"flag neither Y nor N", with_line(line.flags_end, "ZZ Y\n------"),
       with_line(line.flags_end, "N\n------"),
       at_line(line.flags_end) +
           "1: warning: the flag line begins with neither Y nor N: it is taken as no\n"},
      {"token after a flag", with_line(line.flags_end, "Y ZZ\n------"),
       with_line(line.flags_end, "Y\n------"),
       at_line(line.flags_end) +
           "3: warning: the flag is read by its first byte alone; \"ZZ\" after it is not "
           "read\n"},
      {"baud with a letter", with_line(2, "1 1 960O N 0 A 0"), minimal_source(),
       "ZQK.CNF:2:5: warning: the baud rate \"960O\" is read as 9600 by its first two "
       "characters, the characters after them ignored\n"},
      {"baud with letters", with_line(2, "1 1 96XYZ N 0 A 0"), minimal_source(),
       "ZQK.CNF:2:5: warning: the baud rate \"96XYZ\" is read as 9600 by its first two "
       "characters, the characters after them ignored\n"},
      {"baud of more digits than are read", with_line(2, port_line("1 1 115200 N 0 A")),
       with_line(2, port_line("1 1 110 N 0 A")),
       "ZQK.CNF:2:5: warning: the baud rate \"115200\" is read as 110 by its first two "
       "characters, the characters after them ignored\n"},
      {"device type without its flag", with_line(line.devices_end, "1" + device_rest),
       with_line(line.devices_end, "1 N" + device_rest),
       at_line(line.devices_end) +
           "1: warning: the device type line has no Y or N after its number: its flag "
           "is taken as no\n"},
      {"device type flag neither Y nor N", with_line(line.devices_end, "1 X" + device_rest),
       with_line(line.devices_end, "1 N" + device_rest),
       at_line(line.devices_end) +
           "3: warning: the device type's flag begins with neither Y nor N: it is taken "
           "as no\n"},
      {"dashes that are no end mark", with_line(line.flags_end, "-----\n------"),
       with_line(line.flags_end, "N\n------"),
       at_line(line.flags_end) +
           "1: warning: a line of 5 dashes is no end mark, which takes six: it is read "
           "as master flag 0\n"},
      // A flag line put in before the at-bulletin replacement moves every later line down
      // by one: moved back, each fits its own row again, whatever rows follow.
      {"a line that looks out of step",
       with_line(setting_line("at-bulletin replacement"), "Y\nGBR"),
       with_line(setting_line("at-bulletin replacement"), "Y\nGBR"),
       at_line(setting_line("at-bulletin replacement")) +
           " warning: this line looks like a Y/N flag but was read as at-bulletin "
           "replacement; a line may be missing before it\n"},
      {"a line doubled", with_line(line.swop_end, "> ALL\n> ALL\n------"),
       with_line(line.swop_end, "> ALL\n> ALL\n------"),
       at_line(line.devices_end) + " warning: this line repeats the one before it (line " +
           std::to_string(line.swop_end) +
           "); a line may be "
           "doubled\n"},
      {"swop line of marks alone", with_line(line.swop_end, "> <\n------"),
       with_line(line.swop_end, "> <\n------"),
       at_line(line.swop_end) +
           "1: warning: the swop line has marks but no field: its first mark, \">\", is "
           "taken as the field\n"},
      {"quote not closed", with_line(line.events_end, "1 12 30 64 \"NET STA\n------"),
       with_line(line.events_end, "1 12 30 64 \"NET STA\n------"),
       at_line(line.events_end) +
           "12: warning: this quote is not closed, so its token runs to the end of the "
           "line\n"},
      {"default port spelt out", with_line(5, "COM1", with_line(2, port_line("1 1 9600 N 0 C"))),
       with_line(5, "C", with_line(2, port_line("1 1 9600 N 0 C"))),
       "ZQK.CNF:5:1: warning: the default port is read by its first letter alone: COM1 is taken "
       "as port C\n"},
      {"swop field over 6 characters", with_line(line.swop_end, "> GB7XYZZ\n------"),
       with_line(line.swop_end, "> GB7XYZ\n------"),
       at_line(line.swop_end) +
           "3: warning: a swop field holds 6 characters: GB7XYZZ is cut to GB7XYZ\n"},
      {"one-character argument written longer", with_line(line.events_end, "0 3 0 10 XYZ\n------"),
       with_line(line.events_end, "0 3 0 10 X\n------"),
       at_line(line.events_end) +
           "10: warning: action 10 takes one character: the argument XYZ is read as X\n"},
      {"message number given twice", minimal_source("7 first\n7 second\n------\n"),
       minimal_source("7 first\n7 second\n------\n"),
       at_line(line.first_message + 1) + "1: warning: message 7 was given before, at line " +
           std::to_string(line.first_message) +
           "; this later text replaces "
           "it\n"},
      {"comment after a text", with_line(9, "Welcome ; text 1"), with_line(9, "Welcome ; text 1"),
       "ZQK.CNF:9:9: warning: a text runs to the end of its line, so \"; text 1\" is part of it: "
       "a comment needs a line of its own\n"},
      // Unusual but read as meant: no word.
      {"a flag spelt out", with_line(line.flags_end, "YES\nNO\n------"),
       with_line(line.flags_end, "Y\nN\n------"), ""},
      {"a baud by its two digits", with_line(2, port_line("1 1 96 N 0 A")), minimal_source(), ""},
      {"a blank after a file name", with_line(15, "F0.DAT "), minimal_source(), ""},
      {"a longer end mark", with_line(line.flags_end, "------------"), minimal_source(), ""},
      // A shape warning needs the lines around it to back it up: a value that only looks
      // like another item's, among neighbours that fit, is taken as written.
      {"an intended empty text", with_line(text3, "------"), with_line(text3, "------"), ""},
      {"an empty text before the master flags",
       with_line(after_numbers, "------", with_line(line.flags_end, "Y\nN\n------")),
       with_line(after_numbers, "------", with_line(line.flags_end, "Y\nN\n------")), ""},
      {"the same end mark after a deleted line",
       with_line(after_numbers - 1, "------",
                 with_line(after_numbers, "GBR", with_line(after_numbers + 1, "Y\nN"))),
       with_line(after_numbers, "GBR", with_line(after_numbers + 1, "Y\nN")),
       at_line(after_numbers - 1) +
           " warning: this line looks like an end mark but was read as number after mail mat; "
           "a line may be missing before it\n"},
      {"a lone number-shaped text", with_line(text3, "73"), with_line(text3, "73"), ""},
      {"a lone flag-shaped word", with_line(word2, "Y"), with_line(word2, "Y"), ""},
      {"a text of dashes", with_line(text3, "----"), with_line(text3, "----"), ""},
      {"a text of a tab alone", with_line(text3, "\t"), with_line(text3, "\t"), ""},
      {"the same text twice in a fixed run", with_line(text3 - 1, "t", with_line(text3, "t")),
       with_line(text3 - 1, "t", with_line(text3, "t")), ""},
      {"a doubled master flag", with_line(line.flags_end, "Y\nY\n------"),
       with_line(line.flags_end, "Y\nY\n------"), ""},
      {"a doubled time event", with_line(line.events_end, "0 3 0 10 X\n0 3 0 10 X\n------"),
       with_line(line.events_end, "0 3 0 10 X\n0 3 0 10 X\n------"),
       at_line(line.events_end + 1) + " warning: this line repeats the one before it (line " +
           std::to_string(line.events_end) + "); a line may be doubled\n"},
      {"a doubled number pushes the last into a text",
       with_line(setting_line("mail mat size"), "300\n300"),
       with_line(setting_line("mail mat size"), "300\n300"),
       at_line(after_numbers) +
           " warning: this line looks like a number but was read as text after numbers; a line "
           "before it may be extra\n"},
      // Held back after the lone value, and told once nothing shifted.
      {"a slip after a lone odd value",
       with_line(text3, "73", with_line(setting_line("normal kill days"), "3O")),
       with_line(text3, "73", with_line(setting_line("normal kill days"), "3")),
       at_line(setting_line("normal kill days")) +
           "1: warning: the number \"3O\" is read as 3, the characters after its digits "
           "ignored\n"},
      {"the same swop entry written apart",
       with_line(line.swop_end, "> ALL\n; again\n> ALL\n------"),
       with_line(line.swop_end, "> ALL\n> ALL\n------"), ""},
  };
  for (const read_as_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three folders, so that no run sees files another has made, and each main file can still be
    // called ZQK.CNF and be named alike in the messages.
    scratch_dir checked, plain, as_read;
    write_file(checked / "ZQK.CNF", c.source);
    write_file(plain / "ZQK.CNF", c.source);
    write_file(as_read / "ZQK.CNF", c.read_as);
    const program_result check = run_program(zqksetup, {"--check"}, checked.path());
    // Each row must pass: with a refused value there would be no written files to compare.
    EXPECT_EQ(check.status, 0);
    // No row expects more than one warning, so the closing line is either "ZQK.CNF: 1 warning, no
    // errors" or "ZQK.CNF: no errors". Comparing the whole text also shows that a row meant to be
    // quiet is quiet.
    const std::size_t warnings = c.warning.empty() ? 0 : 1;
    EXPECT_EQ(without_echo(check.errors),
              c.warning + "ZQK.CNF: " +
                  (warnings == 0 ? std::string() : "1 warning, ") + "no errors\n");
    const program_result run = run_program(zqksetup, {}, plain.path());
    // The reference run. Its standard error is not compared, since read_as may draw no warning
    // where the source draws one; its status, output and files are.
    const program_result expected = run_program(zqksetup, {}, as_read.path());
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.errors, plain_run_says(check.errors));
    EXPECT_EQ(run.output, expected.output);
    // A prefix is enough here, as the plain run goes on after the report they share.
    EXPECT_TRUE(run.output.starts_with(check.output));
    std::map<std::string, std::string> files = snapshot(plain);
    std::map<std::string, std::string> files_read_as = snapshot(as_read);
    // The two sources may differ by design, so they are taken out before the folders are compared.
    files.erase("ZQK.CNF");
    files_read_as.erase("ZQK.CNF");
    for (auto* folder : {&files, &files_read_as}) {
      // Checked first because operator[] would make an empty entry for a missing file, and two
      // folders both lacking it could then pass for equal.
      ASSERT_EQ(folder->count("ZQKCNF.BIN"), 1u);
      for (auto& [name, bytes] : *folder) bytes = without_created_times(bytes);
      (*folder)["ZQKCNF.BIN"] = without_file_ids((*folder)["ZQKCNF.BIN"]);
    }
    // Compared name by name so that a failure names the file. count is asked first and stops the
    // test of the bytes for a missing name, which keeps operator[] from adding it and upsetting
    // the sizes compared below.
    for (const auto& [name, bytes] : files) {
      EXPECT_TRUE(files_read_as.count(name) == 1 && files_read_as[name] == bytes) << name;
    }
    // The loop sees only files of the plain run; a file made by the reference run alone shows up
    // here.
    EXPECT_EQ(files.size(), files_read_as.size());
  }
}

// The summary that ends a check, and --strict, which fails it on a warning; the source
// named is the one given.
TEST(Check, EndsWithACountAndStrictFailsOnAWarning) {
  struct row {
    std::string name;
    // The last argument also tells the loop what to call the source, so a row that names one must
    // put it last.
    std::vector<std::string> args;
    std::string source;
    int status;
    std::string summary;  // the last line of standard error
  };
  const std::string warned = with_line(28, "3O");
  // --strict is given on either side of --check, and must not alter a clean check or one that has
  // an error already: the closing words about it come only when warnings alone make it fail.
  const std::vector<row> rows = {
      {"clean", {"--check"}, minimal_source(), 0, "ZQK.CNF: no errors\n"},
      {"clean, strict", {"--check", "--strict"}, minimal_source(), 0, "ZQK.CNF: no errors\n"},
      {"warned", {"--check"}, warned, 0, "ZQK.CNF: 1 warning, no errors\n"},
      {"warned, strict",
       {"--strict", "--check"},
       warned,
       1,
       "ZQK.CNF: 1 warning, no errors; --strict fails the check on a warning\n"},
      {"two warnings",
       {"--check"},
       with_line(27, "258", warned),
       0,
       "ZQK.CNF: 2 warnings, no errors\n"},
      {"warned, then an error",
       {"--check", "--strict"},
       with_line(30, "21", warned),
       1,
       "ZQK.CNF: 1 warning, 1 error\n"},
      {"source named", {"--check", "MAIN.CNF"}, minimal_source(), 0, "MAIN.CNF: no errors\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_dir dir;
    write_file(dir / (r.args.back() == "MAIN.CNF" ? "MAIN.CNF" : "ZQK.CNF"), r.source);
    const program_result check = run_program(zqksetup, r.args, dir.path());
    EXPECT_EQ(check.status, r.status) << check.errors;
    EXPECT_TRUE(check.errors.ends_with(r.summary)) << check.errors;
    // Once: the summary is the only line without a place.
    EXPECT_EQ(check.errors.find(r.summary), check.errors.size() - r.summary.size());
  }
  // Strict goes only with a check; refused before anything is read or written.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--strict"}, {"--explain", "--strict"}}) {
    scratch_dir dir;
    // The source has a warning, so a run that took the flag and went on would have something to
    // tell; the empty output and the single error line show that it did not.
    write_file(dir / "ZQK.CNF", warned);
    const program_result result = run_program(zqksetup, args, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "zqksetup: --strict goes only with --check\n");
    // With --strict alone this would otherwise have been a plain run, which writes files; finding
    // just the source shows it was refused before that.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"ZQK.CNF"});
  }
}

}  // namespace

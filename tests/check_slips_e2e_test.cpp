// check_slips_e2e_test.cpp - the slips a sysop from the DOS board makes, each with what
// --check and a plain run tell of it on standard error, word for word.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/compile_support.h"
#include "tests/e2e_folders.h"
#include "tests/test_support.h"

namespace {

// Where the minimal source's lists end, its messages begin.
const minimal_lines minimal;

const std::string zqksetup = ZQKSETUP_PATH;

// One source with its slip, run twice: by --check, whose whole standard error must equal errors,
// and by a plain run, whose expected text is worked out from that same string. A row therefore
// gives no text of its own for the plain run.
struct slip {
  std::string name;
  // Written beside the data files the loop has made. An empty map leaves the folder without a
  // ZQK.CNF, which is how the missing source is tried.
  std::map<std::string, std::string> files;
  // Expected from both runs: 0 for a slip that is only warned about, 1 when there is an error. It
  // also decides which output and folder contents are expected of the plain run.
  int status;
  std::string errors;  // of --check
};

// Every line indented by two spaces, as the man page's example is when pasted with its margin.
std::string indented(const std::string& source) {
  // The indent reaches the first line too, so the file's first byte becomes a blank and no longer
  // the ';' that sets the comment character; the row that uses this expects its errors from that.
  std::string out;
  // Each pass copies one line and moves to the byte after its line end, so "a\nb\n" gives "  a\n
  // b\n" in two passes and an empty source gives an empty string. The source must end with a line
  // end, since the step forward is counted from it.
  for (std::size_t at = 0, end = 0; at < source.size(); at = end + 1) {
    end = source.find('\n', at);
    out += "  " + source.substr(at, end - at) + "\n";
  }
  return out;
}

// What the first error of a check says, and the count a plain run gives it: a plain run
// stops there.
std::string first_error_only(const std::string& errors) {
  // The inner find gives the first error and the search goes on one byte past it. With no error at
  // all the inner find gives npos, and npos + 1 is 0, so the outer one searches the whole text
  // once more and finds nothing either. Both no error and one error thus return the text
  // unchanged.
  const std::size_t second = errors.find(": error: ", errors.find(": error: ") + 1);
  if (second == std::string::npos) return errors;
  const std::size_t line = errors.rfind('\n', second) + 1;
  // The old count went with the cut, so a new one is put on. It names errors alone, so a row with
  // more than one error must have no warnings, as the row with three slips has none.
  return errors.substr(0, line) + "ZQK.CNF: 1 error\n";
}

// Each row gets a fresh folder. The check runs first and must leave the folder as it was; the
// plain run then follows in the same folder and may write if the source is good. The expected
// messages are whole, with echoes, carets, notes and count, so a change of wording in the program
// fails the row that holds it.
TEST(CheckSlips, EachIsToldWithWhatToDo) {
  // Only the row with a seventh modem text needs the example pair, because its slip lies in an
  // included ports file. The other sources come from the minimal one, which with_line changes when
  // it is given no third argument.
  const std::string main = read_file(examples + "ZQK.CNF");
  const std::string ports = read_file(examples + "PORTS.CNF");
  const std::vector<slip> slips = {
      {"default port COM1",
       {{"ZQK.CNF", with_line(5, "COM1", with_line(2, port_line("1 1 9600 N 0 C")))}},
       0,
       "ZQK.CNF:5:1: warning: the default port is read by its first letter alone: COM1 is taken as "
       "port C\n"
       "    5 | COM1\n"
       "      | ^~~~\n"
       "      = help: the default port is its letter, A to L, as its port line gives it\n"
       "ZQK.CNF: 1 warning, no errors\n"},
      {"message given twice",
       {{"ZQK.CNF", minimal_source("7 first\n7 second\n------\n")}},
       0,
       at_line(minimal.first_message + 1) + "1: warning: message 7 was given before, at line " +
           std::to_string(minimal.first_message) + "; this later text replaces it\n" +
           echoed(minimal.first_message + 1, "7 second") +
           "      | ^\n"
           "ZQK.CNF: 1 warning, no errors\n"},
      {"swop field too long",
       {{"ZQK.CNF", with_line(minimal.swop_end, "> GB7XYZZ\n------")}},
       0,
       at_line(minimal.swop_end) +
           "3: warning: a swop field holds 6 characters: GB7XYZZ is cut to GB7XYZ\n" +
           echoed(minimal.swop_end, "> GB7XYZZ") +
           "      |   ^~~~~~~\n"
           "ZQK.CNF: 1 warning, no errors\n"},
      {"action argument too long",
       {{"ZQK.CNF", with_line(minimal.events_end, "0 3 0 10 XYZ\n------")}},
       0,
       at_line(minimal.events_end) +
           "10: warning: action 10 takes one character: the argument XYZ is read as X\n" +
           echoed(minimal.events_end, "0 3 0 10 XYZ") +
           "      |          ^~~\n"
           "ZQK.CNF: 1 warning, no errors\n"},
      {"comment after a text",
       {{"ZQK.CNF", with_line(9, "Welcome ; text 1")}},
       0,
       "ZQK.CNF:9:9: warning: a text runs to the end of its line, so \"; text 1\" is part of it: a "
       "comment needs a line of its own\n"
       "    9 | Welcome ; text 1\n"
       "      |         ^~~~~~~~\n"
       "ZQK.CNF: 1 warning, no errors\n"},
      {"first line a comment of one ;",
       {{"ZQK.CNF", "; GB7XYZ configuration\n" + minimal_source().substr(3)}},
       1,
       "ZQK.CNF:1:3: warning: no number in \"GB7XYZ\", so it is read as 0\n"
       "    1 | ; GB7XYZ configuration\n"
       "      |   ^~~~~~\n"
       "ZQK.CNF:1: note: the file's first byte, \";\", became the comment character, and the rest "
       "of line 1 was read as a value; start the file with \";;\" to make ';' the comment "
       "character\n"
       "ZQK.CNF:1:10: warning: no number in \"configuration\", so it is read as 0\n"
       "    1 | ; GB7XYZ configuration\n"
       "      |          ^~~~~~~~~~~~~\n"
       "ZQK.CNF:1:10: error: Invalid number of stop bits\n"
       "    1 | ; GB7XYZ configuration\n"
       "      |          ^~~~~~~~~~~~~\n"
       "ZQK.CNF:1: note: stop bits 0 is out of range 1 to 2\n"
       "ZQK.CNF:1: note: this line was read as port 1 (comm port, stop bits, baud, parity, type, "
       "letter, seventh value) (ports, item 1 of port 1)\n"
       "ZQK.CNF:2: note: the report names the next line, the description: it is read before the "
       "port line is tested\n"
       "ZQK.CNF: 2 warnings, 1 error\n"},
      {"blank first line",
       {{"ZQK.CNF", "\n" + minimal_source()}},
       1,
       "ZQK.CNF:1:2: warning: no number in \";\", so it is read as 0\n"
       "    1 | ^J;;\n"
       "      |   ^\n"
       "ZQK.CNF:1: note: the file's first byte, a line end, became the comment character, and the "
       "rest of line 1 was read as a value; start the file with \";;\" to make ';' the comment "
       "character\n"
       "ZQK.CNF:1:3: warning: no number in \";\", so it is read as 0\n"
       "    1 | ^J;;\n"
       "      |    ^\n"
       "ZQK.CNF:1:3: error: Invalid number of stop bits\n"
       "    1 | ^J;;\n"
       "      |    ^\n"
       "ZQK.CNF:1: note: stop bits 0 is out of range 1 to 2\n"
       "ZQK.CNF:1: note: this line was read as port 1 (comm port, stop bits, baud, parity, type, "
       "letter, seventh value) (ports, item 1 of port 1)\n"
       "ZQK.CNF:2: note: the report names the next line, the description: it is read before the "
       "port line is tested\n"
       "ZQK.CNF: 2 warnings, 1 error\n"},
      {"byte-order mark",
       {{"ZQK.CNF", "\xEF\xBB\xBF" + minimal_source()}},
       1,
       "ZQK.CNF:1:1: warning: the file begins with a UTF-8 byte-order mark, which is read as text; "
       "save it without one\n"
       "    1 | \xEF"
       "\xBB"
       "\xBF"
       ";;\n"
       "      | ^\n"
       "ZQK.CNF:1: note: the file's first byte, the first byte of a UTF-8 byte-order mark, became "
       "the comment character; start the file with \";;\" to make ';' the comment character\n"
       "ZQK.CNF:1:4: warning: no number in \";\", so it is read as 0\n"
       "    1 | \xEF"
       "\xBB"
       "\xBF"
       ";;\n"
       "      |  ^\n"
       "ZQK.CNF:1:5: warning: no number in \";\", so it is read as 0\n"
       "    1 | \xEF"
       "\xBB"
       "\xBF"
       ";;\n"
       "      |   ^\n"
       "ZQK.CNF:1:5: error: Invalid number of stop bits\n"
       "    1 | \xEF"
       "\xBB"
       "\xBF"
       ";;\n"
       "      |   ^\n"
       "ZQK.CNF:1: note: stop bits 0 is out of range 1 to 2\n"
       "ZQK.CNF:1: note: this line was read as port 1 (comm port, stop bits, baud, parity, type, "
       "letter, seventh value) (ports, item 1 of port 1)\n"
       "ZQK.CNF:2: note: the report names the next line, the description: it is read before the "
       "port line is tested\n"
       "ZQK.CNF: 3 warnings, 1 error\n"},
      {"indented example",
       {{"ZQK.CNF", indented(minimal_source())}},
       1,
       "ZQK.CNF:1:3: warning: no number in \";\", so it is read as 0\n"
       "    1 |   ;;\n"
       "      |   ^\n"
       "ZQK.CNF:1: note: the file's first byte, a blank, became the comment character, and the "
       "rest of line 1 was read as a value; start the file with \";;\" to make ';' the comment "
       "character\n"
       "ZQK.CNF:1:4: warning: no number in \";\", so it is read as 0\n"
       "    1 |   ;;\n"
       "      |    ^\n"
       "ZQK.CNF:1:4: error: Invalid number of stop bits\n"
       "    1 |   ;;\n"
       "      |    ^\n"
       "ZQK.CNF:1: note: stop bits 0 is out of range 1 to 2\n"
       "ZQK.CNF:1: note: this line was read as port 1 (comm port, stop bits, baud, parity, type, "
       "letter, seventh value) (ports, item 1 of port 1)\n"
       "ZQK.CNF:2: note: the report names the next line, the description: it is read before the "
       "port line is tested\n"
       "ZQK.CNF: 2 warnings, 1 error\n"},
      {"tab before a comment",
       {{"ZQK.CNF", with_line(16, "\t; the board's files\nF1.DAT")}},
       1,
       "ZQK.CNF:16:1: warning: this line is read as file table 1: a tab before the comment "
       "character makes this line a value: only spaces may stand before a comment, so the line is "
       "one too many\n"
       "   16 | \t; the board's files\n"
       "      | ^\n"
       "ZQK.CNF:26:1: error: Minimum file size 100k\n"
       "   26 | F10.DAT\n"
       "      | ^~~~~~~\n"
       "ZQK.CNF:26: note: ident file kilobytes 0 is under the least, 100\n"
       "ZQK.CNF:26: note: this line was read as ident file kilobytes (the ident file's size in "
       "thousands of bytes) (general settings, item 21)\n"
       "ZQK.CNF:16: note: this line was read as file table 1: a tab before the comment character "
       "makes this line a value: only spaces may stand before a comment, so the line is one too "
       "many\n"
       "ZQK.CNF: 1 warning, 1 error\n"},
      {"a 300-byte line",
       {{"ZQK.CNF", with_line(16, "F" + std::string(295, '1') + ".DAT")}},
       1,
       "ZQK.CNF:16: warning: line longer than 254 bytes: it is read in pieces of 254 bytes, each "
       "taken as a line of its own\n"
       "ZQK.CNF:26:1: error: Minimum file size 100k\n"
       "   26 | F10.DAT\n"
       "      | ^~~~~~~\n"
       "ZQK.CNF:26: note: ident file kilobytes 0 is under the least, 100\n"
       "ZQK.CNF:26: note: this line was read as ident file kilobytes (the ident file's size in "
       "thousands of bytes) (general settings, item 21)\n"
       "ZQK.CNF:17: note: this line was read as file table 2: the line before it is longer than "
       "254 bytes, and its rest is read as a line of its own, one too many\n"
       "ZQK.CNF: 1 warning, 1 error\n"},
      {"a seventh modem text",
       {{"ZQK.CNF", main}, {"PORTS.CNF", with_line(32, "NO CARRIER\nRING", ports)}},
       1,
       "In file included from ZQK.CNF:10:\n"
       "PORTS.CNF:33:1: warning: no number in \"RING\", so it is read as 0\n"
       "   33 | RING\n"
       "      | ^~~~\n"
       "PORTS.CNF:35: error: Invalid number of stop bits\n"
       "PORTS.CNF:35: note: this line was read as port 3 (comm port, stop bits, baud, parity, "
       "type, letter, seventh value) (ports, item 1 of port 3)\n"
       "PORTS.CNF:38: note: the report names the next line, the description: it is read before the "
       "port line is tested\n"
       "PORTS.CNF:33: note: this line looks like a word but was read as port 2 modem number; 7 "
       "texts where 6 are read: one line is extra\n"
       "PORTS.CNF:17: note: the ports began here; the line missing or extra lies between here and "
       "line 33\n"
       "ZQK.CNF: 1 warning, 1 error\n"},
      {"tab before an end mark",
       {{"ZQK.CNF", with_line(minimal.flags_end, "\t------")}},
       0,
       at_line(minimal.flags_end) +
           "1: warning: this line is read as master flag 0: a tab before the dashes makes this "
           "line a value, not an end mark: only spaces may stand before an end mark, so the list "
           "it should end goes on\n" +
           echoed(minimal.flags_end, "\t------") +
           "      | ^\n"
           "ZQK.CNF: 1 warning, no errors\n"},
      {"Ctrl-Z in the middle",
       {{"ZQK.CNF", with_line(27,
                              "\x1a"
                              "2")}},
       1,
       "ZQK.CNF:26: error: Out of range Range on normal days kill\n"
       "ZQK.CNF:26: note: normal kill days 0 is out of range 2 to 90\n"
       "ZQK.CNF:26: note: the source ended here, where the general settings needed more lines or "
       "an end mark (general settings, item 22)\n"
       "ZQK.CNF:27: note: a Ctrl-Z here ends the file, as DOS reads it: nothing after it is read; "
       "take it out\n"
       "ZQK.CNF: 1 error\n"},
      {"kill days out of range",
       {{"ZQK.CNF", with_line(27, "120")}},
       1,
       "ZQK.CNF:27:1: error: Out of range Range on normal days kill\n"
       "   27 | 120\n"
       "      | ^~~\n"
       "ZQK.CNF:27: note: normal kill days 120 is out of range 2 to 90\n"
       "ZQK.CNF:27: note: this line was read as normal kill days (the days before a normal message "
       "is killed) (general settings, item 22)\n"
       "ZQK.CNF: 1 error\n"},
      {"time as 8:30",
       {{"ZQK.CNF", with_line(minimal.events_end, "0 8:30 1 A\n------")}},
       1,
       at_line(minimal.events_end) + "10: error: Time Fields bad\n" +
           echoed(minimal.events_end, "0 8:30 1 A") + "      |          ^\n" +
           at_line(minimal.events_end) +
           " note: a time event is one line of 5 fields, day, hour, minute, action and argument; "
           "this one has 6\n"
           "      = help: write the hour and the minute as two numbers: 8 30\n" +
           at_line(minimal.events_end) +
           " note: this line was read as time event 1 (day, hour, minute, action and argument) "
           "(time events, item 1)\n"
           "ZQK.CNF: 1 error\n"},
      {"# master flags",
       {{"ZQK.CNF", with_line(minimal.flags_end, "# master flags\nY\n------")}},
       0,
       at_line(minimal.flags_end) +
           "1: warning: the flag line begins with neither Y nor N: it is taken as no\n" +
           echoed(minimal.flags_end, "# master flags") +
           "      | ^\n"
           "      = help: \"#\" begins no comment here: a comment begins with \";\", the main "
           "file's first byte, and this line takes the place of an item\n"
           "ZQK.CNF: 1 warning, no errors\n"},
      {"three slips in one run",
       {{"ZQK.CNF", with_line(27, "120", with_line(30, "21", with_line(32, "200")))}},
       1,
       "ZQK.CNF:27:1: error: Out of range Range on normal days kill\n"
       "   27 | 120\n"
       "      | ^~~\n"
       "ZQK.CNF:27: note: normal kill days 120 is out of range 2 to 90\n"
       "ZQK.CNF:27: note: this line was read as normal kill days (the days before a normal message "
       "is killed) (general settings, item 22)\n"
       "ZQK.CNF:30:1: error: Out of range Range on Private keep days (Max 20)\n"
       "   30 | 21\n"
       "      | ^~\n"
       "ZQK.CNF:30: note: private keep days 21 is out of range 0 to 20\n"
       "ZQK.CNF:30: note: this line was read as private keep days (the days a private message is "
       "kept) (general settings, item 25)\n"
       "ZQK.CNF:32:1: error: Sorry minimum prime2 is 300\n"
       "   32 | 200\n"
       "      | ^~~\n"
       "ZQK.CNF:32: note: prime2 200 is under the least, 300\n"
       "ZQK.CNF:32: note: this line was read as prime2 (the size of the second working table) "
       "(general settings, item 27)\n"
       "ZQK.CNF: 3 errors\n"},
      {"no source",
       {},
       1,
       "zqksetup: error: ZQK.CNF: No such file or directory\n"
       "ZQK.CNF: 1 error\n"},
  };
  for (const slip& s : slips) {
    SCOPED_TRACE(s.name);
    scratch_dir dir;
    // The data files are there, the ident file of its size: a good run has nothing to make.
    for (int k = 0; k < 10; ++k) write_file(dir / ("F" + std::to_string(k) + ".DAT"), "");
    // The source asks for 100 thousands of bytes. An ident file of another size draws a warning of
    // its own, which would break the exact comparison of errors below.
    write_file(dir / "F10.DAT", std::string(100000, '\0'));
    for (const auto& [name, bytes] : s.files) write_file(dir / name, bytes);
    // Taken after the sources are written, so that it stands for the folder as the check finds it;
    // it holds contents as well as names, so a file changed in place is noticed too.
    const auto before = snapshot(dir);
    const program_result check = run_program(zqksetup, {"--check"}, dir.path());
    EXPECT_EQ(check.status, s.status);
    EXPECT_EQ(check.errors, s.errors);
    // Compared before the plain run, which does write files when the source is good.
    EXPECT_EQ(snapshot(dir), before);

    // The plain run tells the same on standard error, up to its first error; its report is
    // the check's, and what it writes is what the source, as read, makes.
    const program_result run = run_program(zqksetup, {}, dir.path());
    EXPECT_EQ(run.status, s.status);
    // Two steps turn the check's text into the plain run's: plain_run_says for the whole text,
    // then the cut at the second error. The wording in the table is thereby tested against both
    // runs.
    EXPECT_EQ(run.errors, first_error_only(plain_run_says(check.errors)));
    // A good plain run has closing_lines to add after the report it shares with the check; a
    // failed one stops before them, so the two outputs are equal.
    EXPECT_EQ(run.output, s.status == 0 ? check.output + closing_lines : check.output);
    // A refused source must leave no half-written files behind. With status 0 the plain run does
    // write, so nothing is compared then.
    if (s.status != 0) {
      EXPECT_EQ(snapshot(dir), before);
    }
  }
}

// Past refused values the check reads on, as gcc does, and stops at 20 errors; its report
// on standard output stays the plain run's, which ends at the first.
TEST(CheckSlips, TellsUpToTwentyErrors) {
  // 25 messages, numbered 200 to 224, each outside 1 to 119 and so each an error: five more than
  // the 20 the check stops at. The 20th is number 219, the text looked up for last.
  std::string messages;
  for (int n = 200; n < 225; ++n) messages += std::to_string(n) + " a message\n";
  scratch_dir dir;
  const std::string source = minimal_source(messages + "------\n");
  write_file(dir / "ZQK.CNF", source);
  // The line number is looked up in the finished source, so the test does not depend on how many
  // lines the minimal source puts before its messages.
  const std::string last = "ZQK.CNF:" + std::to_string(line_of(source, "219 a message"));
  const program_result check = run_program(zqksetup, {"--check"}, dir.path());
  EXPECT_EQ(check.status, 1);
  // The loop below moves one byte past each match before it searches again; without that step find
  // would give the same place for ever.
  std::size_t errors = 0;
  for (std::size_t at = 0; (at = check.errors.find(": error: Error in messages\n", at)) !=
                           std::string::npos;
       ++at) {
    ++errors;
  }
  EXPECT_EQ(errors, 20u);
  // The last error told is for 219 and the count follows at once, so messages 220 to 224 got
  // neither an error nor a note of their own after it.
  EXPECT_TRUE(check.errors.ends_with(
      last + ": note: message numbers are 1 to 119; this line gives 219\n" + last +
      ": note: this line was read as message line 20 (a number "
      "from 1 to 119 and its text) (messages, item 20)\nZQK.CNF: 20 errors\n"))
      << check.errors;
  const program_result run = run_program(zqksetup, {}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, check.output);
  // The first and the last place of the words are the same, so the report holds them no more than
  // once.
  EXPECT_EQ(run.output.find("Major error"), run.output.rfind("Major error"));
}

}  // namespace

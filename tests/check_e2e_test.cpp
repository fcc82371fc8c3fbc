// check_e2e_test.cpp - zqksetup --check and -C, run as built in fresh folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "datafiles/user_record.h"
#include "tests/compile_support.h"
#include "tests/e2e_folders.h"
#include "tests/test_support.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;

const std::string closing_lines =
    "\nFile successfully converted to be used with ZQKNET BBS\n"
    "Remember this project will only succeed with your support/comments\n"
    "\nBest 73's Tamsel\n";

std::string without_line(std::string text, const std::string& line) {
  return text.erase(text.find(line + "\n"), line.size() + 1);
}

// The diagnostics without the lines indented under them: echoed lines, carets, and the
// includers after the first.
std::string without_echo(const std::string& errors) {
  std::string kept;
  std::size_t at = 0;
  while (at < errors.size()) {
    std::size_t end = errors.find('\n', at);
    end = end == std::string::npos ? errors.size() : end + 1;
    if (errors[at] != ' ') kept += errors.substr(at, end - at);
    at = end;
  }
  return kept;
}

struct check_case {
  std::string name;
  std::map<std::string, std::string> files;
  int status;
};

// The same folder compiled twice: with --check it must print what the run prints before
// it writes, give the run's exit status, and leave every file as it was.
TEST(Check, PrintsWhatARunPrintsAndWritesNothing) {
  const std::string example_ports = read_file(examples + "PORTS.CNF");
  const std::string unconverted(2000, '\1');
  const std::vector<check_case> cases = {
      {"minimal", {{"ZQK.CNF", minimal_source()}}, 0},
      {"example", {{"ZQK.CNF", read_file(examples + "ZQK.CNF")}, {"PORTS.CNF", example_ports}}, 0},
      {"bad port line", {{"ZQK.CNF", with_line(2, "1 3 9600 N 0 A 0")}}, 1},
      {"bad type", {{"ZQK.CNF", with_line(2, "1 1 9600 N 7 A 0")}}, 1},
      {"old file kept", {{"ZQK.CNF", minimal_source()}, {"ZQKCNF.BIN", "old bytes"}}, 0},
      {"missing source", {}, 1},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir checked;
    scratch_dir plain;
    for (const auto& [name, bytes] : c.files) {
      write_file(checked / name, bytes);
      write_file(plain / name, bytes);
    }
    const auto before = snapshot(checked);
    const program_result check = run_program(zqksetup, {"--check"}, checked.path());
    const program_result run = run_program(zqksetup, {}, plain.path());

    EXPECT_EQ(check.status, c.status) << check.output << check.errors;
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(snapshot(checked), before);
    if (c.status == 0) {
      EXPECT_EQ(check.errors, "ZQK.CNF: no errors\n");
      EXPECT_TRUE(run.output.starts_with(check.output));
      EXPECT_TRUE(run.output.ends_with(closing_lines));
      EXPECT_EQ(check.output.find("Creating"), std::string::npos);
    } else {
      EXPECT_EQ(check.output, run.output);
      EXPECT_TRUE(check.errors.find(": error: ") != std::string::npos) << check.errors;
      EXPECT_TRUE(check.errors.ends_with("\nZQK.CNF: 1 error\n")) << check.errors;
    }
    EXPECT_EQ(run.errors, "");  // a plain run says nothing on standard error
  }
}

TEST(Check, UnconvertedMailDoesNotStopACheck) {
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", minimal_source());
  std::string old(2000, 'o');
  old[1] = 1;
  write_file(dir / "ZQKCNF.BIN", old);
  EXPECT_EQ(run_program(zqksetup, {"--check"}, dir.path()).status, 0);
  EXPECT_EQ(read_file(dir / "ZQKCNF.BIN"), old);
  EXPECT_EQ(run_program(zqksetup, {}, dir.path()).status, 1);  // the run still refuses
}

struct diagnostic_case {
  std::string name;
  std::map<std::string, std::string> files;
  std::string errors;
};

// The three mistakes a sysop makes most: each error points at the line, says what the
// line was read as, and where the section that went out of step began.
TEST(Check, ErrorsNameTheLineTheItemAndTheSectionStart) {
  const std::string ports = read_file(examples + "PORTS.CNF");
  const std::string main = read_file(examples + "ZQK.CNF");
  const std::vector<diagnostic_case> cases = {
      {"port line",
       {{"ZQK.CNF", main}, {"PORTS.CNF", with_line(21, "1 3 2400 N 3 B 0", ports)}},
       "In file included from ZQK.CNF:10:\n"
       "PORTS.CNF:21:3: error: Invalid number of stop bits\n"
       "   21 | 1 3 2400 N 3 B 0\n"
       "      |   ^\n"
       "PORTS.CNF:21: note: this line was read as port 2 (comm port, stop bits, baud, parity, "
       "type, letter, seventh value) (ports, item 1 of port 2)\n"
       "PORTS.CNF:22: note: the report names the next line, the description: it is read before "
       "the port line is tested\n"
       "PORTS.CNF:17: note: the ports began here; a line or an end mark missing after it puts "
       "every later line out of step\n"
       "ZQK.CNF: 1 error\n"},
      {"missing general-settings line",
       {{"ZQK.CNF", without_line(main, "Sysop: Tamsel")}, {"PORTS.CNF", ports}},
       "ZQK.CNF:55:1: error: Minimum file size 100k\n"
       "   55 | 30\n"
       "      | ^~\n"
       "ZQK.CNF:55: note: this line was read as ident file kilobytes (the ident file's size in "
       "thousands of bytes) (general settings, item 21)\n"
       "ZQK.CNF:36: note: this line looks like a file name but was read as general text 6; a "
       "line may be missing before it\n"
       "ZQK.CNF:15: note: the general settings began here; a line or an end mark missing "
       "after it puts every later line out of step\n"
       "ZQK.CNF: 1 error\n"},
      {"missing end mark in an include",
       {{"ZQK.CNF", main}, {"PORTS.CNF", without_line(ports, "------")}},
       "In file included from ZQK.CNF:10:\n"
       "PORTS.CNF:42:1: warning: no number in \"C\", so it is read as 0\n"
       "   42 | C\n"
       "      | ^\n"
       "PORTS.CNF:42: error: Invalid number of stop bits\n"
       "PORTS.CNF:42: note: this line was read as port 4 (comm port, stop bits, baud, parity, "
       "type, letter, seventh value) (ports, item 1 of port 4)\n"
       "ZQK.CNF:15: note: the report names the next line, the description: it is read before "
       "the port line is tested\n"
       "In file included from ZQK.CNF:10:\n"
       "PORTS.CNF:39: note: the end mark that closes the port list may be missing here, after "
       "line 38\n"
       "PORTS.CNF:17: note: the ports began here; a line or an end mark missing after it puts "
       "every later line out of step\n"
       "ZQK.CNF: 1 warning, 1 error\n"},
      {"missing end mark, the next section read as a list",
       {{"ZQK.CNF", without_line(main, "------")}, {"PORTS.CNF", ports}},
       "ZQK.CNF:95:1: warning: the flag line begins with neither Y nor N: it is taken as no\n"
       "   95 | 0 3 0 10 X\n"
       "      | ^\n"
       "ZQK.CNF:97:1: warning: the flag line begins with neither Y nor N: it is taken as no\n"
       "   97 | 1 12 30 64 \"Net starts in five minutes\"\n"
       "      | ^\n"
       "ZQK.CNF:99:1: warning: the flag line begins with neither Y nor N: it is taken as no\n"
       "   99 | 9 24 0 65 CLEANUP\n"
       "      | ^\n"
       "ZQK.CNF:106: error: Time Fields bad\n"
       "ZQK.CNF:106: note: this line was read as time event 1 (day, hour, minute, action and "
       "argument) (time events, item 1)\n"
       "ZQK.CNF:95: note: this line looks like a time event but was read as master flag 4; a "
       "line may be missing before it\n"
       "ZQK.CNF:88: note: the end mark that closes the master flags may be missing here, after "
       "line 87\n"
       "ZQK.CNF:106: note: the time events began here; a line or an end mark missing after it "
       "puts every later line out of step\n"
       "ZQK.CNF: 3 warnings, 1 error\n"},
      {"doubled line",
       {{"ZQK.CNF", with_line(22, "ZQKNET BBS at GB7ZQK\nZQKNET BBS at GB7ZQK", main)},
        {"PORTS.CNF", ports}},
       "ZQK.CNF:33:4: warning: the file name is cut at the blank after \"73\"; \"and good DX\" "
       "after it is not read\n"
       "   33 | 73 and good DX\n"
       "      |    ^~~\n"
       "ZQK.CNF:52:1: warning: no number in \"IDENT.DAT\", so it is read as 0\n"
       "   52 | IDENT.DAT\n"
       "      | ^~~~~~~~~\n"
       "ZQK.CNF:52:1: error: Minimum file size 100k\n"
       "   52 | IDENT.DAT\n"
       "      | ^~~~~~~~~\n"
       "ZQK.CNF:52: note: this line was read as ident file kilobytes (the ident file's size in "
       "thousands of bytes) (general settings, item 21)\n"
       "ZQK.CNF:23: note: this line repeats the one before it (line 22); a doubled line puts "
       "every later line out of step\n"
       "ZQK.CNF:15: note: the general settings began here; a line or an end mark missing after "
       "it puts every later line out of step\n"
       "ZQK.CNF: 2 warnings, 1 error\n"},
      {"source ends early",
       {{"ZQK.CNF", minimal_source().substr(0, minimal_source().find("------\n------"))}},
       "ZQK.CNF:36: error: Time Fields bad\n"
       "ZQK.CNF:36: note: the source ended here, where the time events needed more lines or "
       "an end mark (time events, item 1)\n"
       "ZQK.CNF: 1 error\n"},
      {"missing include",
       {{"ZQK.CNF", main}},
       "ZQK.CNF:10:10: error: Cannot open a file\n"
       "   10 | #include PORTS.CNF\n"
       "      |          ^~~~~~~~~\n"
       "ZQK.CNF:10: note: cannot open \"PORTS.CNF\": No such file or directory\n"
       "ZQK.CNF: 1 error\n"},
  };
  for (const diagnostic_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
    const program_result check = run_program(zqksetup, {"--check"}, dir.path());
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.errors, c.errors);
    // The error line names the file and line of the report on standard output, or, for a
    // port line, the note does.
    const std::size_t report_note = c.errors.find(": note: the report names the next line");
    const std::size_t error =
        report_note != std::string::npos ? report_note : c.errors.find(": error: ");
    const std::size_t start = c.errors.rfind('\n', error) + 1;
    const std::string place = c.errors.substr(start, error - start);
    const std::string file = place.substr(0, place.find(':'));
    std::string line = place.substr(place.find(':') + 1);
    line = line.substr(0, line.find(':'));  // without the column
    EXPECT_NE(check.output.find("Major error in line " + line + ".of file " + file + "."),
              std::string::npos)
        << check.output;
  }
}

struct located_case {
  std::string name;
  std::vector<std::string> options;  // the folder run in is "board" under -C board
  std::map<std::string, std::string> files;
  std::string errors;
};

// The located form: FILE:LINE:COL:, the line echoed with a caret under the token, the
// includers before a diagnostic in an include, and the -C folder before every name.
TEST(Check, PointsAtTheTokenAsGccDoes) {
  const std::string main = read_file(examples + "ZQK.CNF");
  const std::string ports = read_file(examples + "PORTS.CNF");
  const std::string nested = with_line(10, "#include A.CNF", main);
  const std::string bad_parity = with_line(21, "1 1 2400 X 3 B 0", ports);
  const std::string chain_error =
      "board/PORTS.CNF:21:10: error: Parity not N, E, or O\n"
      "   21 | 1 1 2400 X 3 B 0\n"
      "      |          ^\n"
      "board/PORTS.CNF:21: note: this line was read as port 2 (comm port, stop bits, baud, "
      "parity, type, letter, seventh value) (ports, item 1 of port 2)\n"
      "board/PORTS.CNF:22: note: the report names the next line, the description: it is read "
      "before the port line is tested\n"
      "board/PORTS.CNF:17: note: the ports began here; a line or an end mark missing after it "
      "puts every later line out of step\n"
      "ZQK.CNF: 1 error\n";
  auto in_folder = [](std::string text, const std::string& folder) {
    for (std::size_t at = 0; (at = text.find("board/", at)) != std::string::npos;)
      text.replace(at, 6, folder);
    return text;
  };
  const std::vector<located_case> cases = {
      {"indented line",
       {},
       {{"ZQK.CNF", with_line(98, "  1 12 61 64 \"Net starts in five minutes\"", main)},
        {"PORTS.CNF", ports}},
       "ZQK.CNF:98:8: error: Minute wrong range\n"
       "   98 |   1 12 61 64 \"Net starts in five minutes\"\n"
       "      |        ^~\n"
       "ZQK.CNF:98: note: this line was read as time event 2 (day, hour, minute, action and "
       "argument) (time events, item 2)\n"
       "ZQK.CNF:96: note: the time events began here; a line or an end mark missing after it "
       "puts every later line out of step\n"
       "ZQK.CNF: 1 error\n"},
      {"two includes deep",
       {},
       {{"ZQK.CNF", nested}, {"A.CNF", "; first\n#include PORTS.CNF\n"}, {"PORTS.CNF", bad_parity}},
       "In file included from A.CNF:2,\n"
       "                 from ZQK.CNF:10:\n" +
           in_folder(chain_error, "")},
      {"under -C",
       {"-C", "board"},
       {{"ZQK.CNF", nested}, {"A.CNF", "; first\n#include PORTS.CNF\n"}, {"PORTS.CNF", bad_parity}},
       "In file included from board/A.CNF:2,\n"
       "                 from board/ZQK.CNF:10:\n" +
           chain_error},
      // A tab stays a tab under itself; ESC is shown as ^[, two columns wide.
      {"control bytes before the token",
       {},
       {{"ZQK.CNF", main}, {"PORTS.CNF", with_line(21, "\t1 1 2400 \x1bX 3 B 0", ports)}},
       "In file included from ZQK.CNF:10:\n"
       "PORTS.CNF:21:12: error: Parity not N, E, or O\n"
       "   21 | \t1 1 2400 ^[X 3 B 0\n"
       "      | \t           ^\n" +
           in_folder(chain_error.substr(chain_error.find("board/PORTS.CNF:21: note")), "")},
  };
  for (const located_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir home;
    const bool folder = !c.options.empty();
    const std::string board = folder ? home / "board" : home.path();
    if (folder) mkdir(board.c_str(), 0755);
    for (const auto& [name, bytes] : c.files) write_file(board + "/" + name, bytes);
    std::vector<std::string> options = c.options;
    options.push_back("--check");
    const program_result check = run_program(zqksetup, options, home.path());
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.errors, c.errors);
  }
}

// Why an include would not open, in a note after the error; the run fails as without
// --check, and a plain run's report and status stay what they were.
TEST(Check, NotesWhyAnIncludeWouldNotOpen) {
  struct row {
    std::string what;
    std::string directive;
    std::string note;
  };
  const std::vector<row> rows = {
      {"a name in another case", "#include ports.cnf",
       "cannot open \"ports.cnf\": No such file or directory; did you mean PORTS.CNF?"},
      {"no file of any case", "#include NONE.CNF",
       "cannot open \"NONE.CNF\": No such file or directory"},
      {"a folder", "#include SUB", "cannot open \"SUB\": Is a directory"},
      {"a double space", "#include  PORTS.CNF",
       "no name was read: the name starts right after \"#include \", and a second blank there "
       "ends it before it begins"},
      {"a quoted name", "#include \"PORTS.CNF\"",
       "cannot open \"PORTS.CNF\" with its quotes, which are read as part of the name: No such "
       "file or directory; write the name without them"},
  };
  const std::string main = read_file(examples + "ZQK.CNF");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    write_file(dir / "ZQK.CNF", with_line(10, r.directive, main));
    write_file(dir / "PORTS.CNF", read_file(examples + "PORTS.CNF"));
    mkdir((dir / "SUB").c_str(), 0755);
    const program_result check = run_program(zqksetup, {"--check"}, dir.path());
    EXPECT_EQ(check.status, 1);
    const std::string name = r.directive.substr(9, r.directive.find(' ', 9) - 9);
    EXPECT_EQ(without_echo(check.errors),
              "ZQK.CNF:10:10: error: Cannot open a file\nZQK.CNF:10: note: " + r.note +
                  "\nZQK.CNF: 1 error\n");
    const program_result run = run_program(zqksetup, {}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        run.output.ends_with("Error opening file named " + name +
                             "\nMajor error in line 10.of file ZQK.CNF.Cannot open a file\n"))
        << run.output;
    EXPECT_EQ(run.errors, "");
  }
}

struct warning_case {
  std::string name;
  std::string source;
  std::map<std::string, std::string> files;
  std::string warning;
  int status;
};

// Each silent accept of the language, warned about on the line that holds it; the exit
// status is the one the source has without the warning.
TEST(Check, WarnsAboutWhatTheLanguageTakesSilently) {
  const std::vector<warning_case> cases = {
      {"trailing characters",
       with_line(28, "3O"),
       {},
       "ZQK.CNF:28:1: warning: the number \"3O\" is read as 3, the characters after its digits "
       "ignored\n",
       0},
      {"no digits",
       with_line(34, "none"),
       {},
       "ZQK.CNF:34:1: warning: no number in \"NONE\", so it is read as 0\n",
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
       with_line(2, "1 1 9600 N 256 A 0"),
       {},
       "ZQK.CNF:2:12: warning: 256 does not fit the 8-bit field: its low 8 bits, 0, are "
       "stored\n",
       0},
      {"small y flag",
       with_line(36, "GBR\ny"),
       {},
       "ZQK.CNF:37:1: warning: the flag line begins with a small 'y' and is taken as no; only a "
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
       "ZQK.CNF:41: warning: line longer than 254 bytes: it is read in pieces of 254 bytes, "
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
    const program_result check = run_program(zqksetup, {"--check"}, dir.path());
    EXPECT_EQ(check.status, c.status) << check.errors;
    // The echoed lines and carets have a test of their own.
    const std::string errors = without_echo(check.errors);
    EXPECT_TRUE(errors.starts_with(c.warning)) << check.errors;
    if (c.status == 0) {
      std::size_t warnings = 0;
      for (std::size_t at = 0; (at = c.warning.find(": warning: ", at)) != std::string::npos; ++at)
        ++warnings;
      EXPECT_EQ(errors, c.warning + "ZQK.CNF: " + std::to_string(warnings) +
                            (warnings == 1 ? " warning" : " warnings") + ", no errors\n");
    }
    const program_result run = run_program(zqksetup, {}, dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, "");
  }
}

// A user file made by the run with its users' creation times cleared: those come from the
// clock. Any other file as it is.
std::string without_created_times(std::string bytes) {
  unsigned char header[user_record_bytes];
  make_user_file_header(header);
  if (bytes.size() % user_record_bytes != 0 ||
      bytes.compare(0, user_record_bytes, reinterpret_cast<const char*>(header),
                    user_record_bytes) != 0) {
    return bytes;
  }
  for (std::size_t at = user_record_bytes; at < bytes.size(); at += user_record_bytes) {
    bytes.replace(at + user_record_offset::created_time, 4, 4, '\0');
  }
  return bytes;
}

struct read_as_case {
  std::string name;
  std::string source;
  std::string read_as;  // the source a plain run takes it for
  std::string warning;  // empty: no warning
};

// Each mistake the language takes without a word gets a warning under --check, and a
// plain run of it prints and writes what a plain run of the source as it is read does.
TEST(Check, WarnsWhereALineIsNotReadAsWritten) {
  const std::string master_end = "------\n------\n------\n------\n------\n";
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
      {"token after an end mark", with_line(37, "------ ZZ"), minimal_source(),
       "ZQK.CNF:37:8: warning: the end mark is read by its dashes alone; \"ZZ\" after them is "
       "not read\n"},
      {"file name cut at a blank", with_line(15, "ZZ F0.DAT"), with_line(15, "ZZ"),
       "ZQK.CNF:15:4: warning: the file name is cut at the blank after \"ZZ\"; \"F0.DAT\" after "
       "it is not read\n"},
      {"word cut at a blank", with_line(6, "w1 ZZ"), with_line(6, "w1"),
       "ZQK.CNF:6:4: warning: the word is cut at the blank after \"w1\"; \"ZZ\" after it is not "
       "read\n"},
      {"flag neither Y nor N", with_line(37, "ZZ Y\n------"), with_line(37, "N\n------"),
       "ZQK.CNF:37:1: warning: the flag line begins with neither Y nor N: it is taken as no\n"},
      {"token after a flag", with_line(37, "Y ZZ\n------"), with_line(37, "Y\n------"),
       "ZQK.CNF:37:3: warning: the flag is read by its first byte alone; \"ZZ\" after it is not "
       "read\n"},
      {"baud with a letter", with_line(2, "1 1 960O N 0 A 0"), minimal_source(),
       "ZQK.CNF:2:5: warning: the baud rate \"960O\" is read as 9600 by its first two "
       "characters, the characters after them ignored\n"},
      {"baud with letters", with_line(2, "1 1 96XYZ N 0 A 0"), minimal_source(),
       "ZQK.CNF:2:5: warning: the baud rate \"96XYZ\" is read as 9600 by its first two "
       "characters, the characters after them ignored\n"},
      {"dashes that are no end mark", with_line(37, "-----\n------"), with_line(37, "N\n------"),
       "ZQK.CNF:37:1: warning: a line of 5 dashes is no end mark, which takes six: it is read "
       "as master flag 0\n"},
      {"a line that looks out of step", with_line(36, "Y", with_line(35, "GBR")),
       with_line(36, "Y", with_line(35, "GBR")),
       "ZQK.CNF:36: warning: this line looks like a Y/N flag but was read as at-bulletin "
       "replacement; a line may be missing before it\n"},
      {"a line doubled", with_line(39, "> ALL\n> ALL\n------"),
       with_line(39, "> ALL\n> ALL\n------"),
       "ZQK.CNF:40: warning: this line repeats the one before it (line 39); a line may be "
       "doubled\n"},
      {"swop line of marks alone", with_line(39, "> <\n------"), with_line(39, "> <\n------"),
       "ZQK.CNF:39:1: warning: the swop line has marks but no field: its first mark, \">\", is "
       "taken as the field\n"},
      {"quote not closed", with_line(38, "1 12 30 64 \"NET STA\n------"),
       with_line(38, "1 12 30 64 \"NET STA\n------"),
       "ZQK.CNF:38:12: warning: this quote is not closed, so its token runs to the end of the "
       "line\n"},
      // Unusual but read as meant: no word.
      {"a flag spelt out", with_line(37, "YES\nNO\n------"), with_line(37, "Y\nN\n------"), ""},
      {"a baud by its two digits", with_line(2, "1 1 96 N 0 A 0"), minimal_source(), ""},
      {"a blank after a file name", with_line(15, "F0.DAT "), minimal_source(), ""},
      {"a longer end mark", with_line(37, "------------"), minimal_source(), ""},
  };
  for (const read_as_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir checked, plain, as_read;
    write_file(checked / "ZQK.CNF", c.source);
    write_file(plain / "ZQK.CNF", c.source);
    write_file(as_read / "ZQK.CNF", c.read_as);
    const program_result check = run_program(zqksetup, {"--check"}, checked.path());
    EXPECT_EQ(check.status, 0);
    const std::size_t warnings = c.warning.empty() ? 0 : 1;
    EXPECT_EQ(without_echo(check.errors),
              c.warning + "ZQK.CNF: " +
                  (warnings == 0 ? std::string() : "1 warning, ") + "no errors\n");
    const program_result run = run_program(zqksetup, {}, plain.path());
    const program_result expected = run_program(zqksetup, {}, as_read.path());
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, expected.output);
    EXPECT_TRUE(run.output.starts_with(check.output));
    std::map<std::string, std::string> files = snapshot(plain);
    std::map<std::string, std::string> files_read_as = snapshot(as_read);
    files.erase("ZQK.CNF");
    files_read_as.erase("ZQK.CNF");
    for (auto* folder : {&files, &files_read_as}) {
      ASSERT_EQ(folder->count("ZQKCNF.BIN"), 1u);
      for (auto& [name, bytes] : *folder) bytes = without_created_times(bytes);
      (*folder)["ZQKCNF.BIN"] = without_file_ids((*folder)["ZQKCNF.BIN"]);
    }
    for (const auto& [name, bytes] : files) {
      EXPECT_TRUE(files_read_as.count(name) == 1 && files_read_as[name] == bytes) << name;
    }
    EXPECT_EQ(files.size(), files_read_as.size());
  }
}

// The summary that ends a check, and --strict, which fails it on a warning; the source
// named is the one given.
TEST(Check, EndsWithACountAndStrictFailsOnAWarning) {
  struct row {
    std::string name;
    std::vector<std::string> args;
    std::string source;
    int status;
    std::string summary;  // the last line of standard error
  };
  const std::string warned = with_line(28, "3O");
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
    write_file(dir / "ZQK.CNF", warned);
    const program_result result = run_program(zqksetup, args, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "zqksetup: --strict goes only with --check\n");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"ZQK.CNF"});
  }
}

// Options stand only before the names; "--" ends them; the two modes exclude each other.
TEST(Options, OnlyBeforeTheNames) {
  scratch_dir dir;
  write_file(dir / "--check", minimal_source());
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--", "--check"}, {"--check", "--", "--check"}}) {
    const program_result result = run_program(zqksetup, args, dir.path());
    EXPECT_EQ(result.status, 0) << result.output;
  }
  EXPECT_TRUE(file_exists(dir / "ZQKCNF.BIN"));  // the first compiled "--check" for real

  const program_result both = run_program(zqksetup, {"--check", "--explain"}, dir.path());
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.output, "");
  EXPECT_EQ(both.errors, "zqksetup: --check and --explain exclude each other\n");
}

// -C makes the board folder the current one for everything a run reads and writes.
TEST(Options, FolderOptionRunsInTheBoardFolder) {
  scratch_dir home;
  const std::string board = home / "board";
  mkdir(board.c_str(), 0755);
  for (const char* name : {"ZQK.CNF", "PORTS.CNF"}) {
    write_file(board + "/" + name, read_file(examples + name));
  }
  const program_result check = run_program(zqksetup, {"-C", "board", "--check"}, home.path());
  EXPECT_EQ(check.status, 0) << check.output << check.errors;
  EXPECT_EQ(list_dir(board).size(), 2u);

  const program_result run = run_program(zqksetup, {"-C", "board"}, home.path());
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {"ZQKCNF.BIN", "USERS.DAT", "TEMP.DAT", "IDENT.DAT"}) {
    EXPECT_TRUE(file_exists(board + "/" + name)) << name;
  }
  EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"board"});

  const program_result missing = run_program(zqksetup, {"-C", "nowhere"}, home.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "");
  EXPECT_TRUE(missing.errors.starts_with("zqksetup: cannot enter nowhere: ")) << missing.errors;
}

// The report says how much to trim: exactly, once only the working tables are left.
TEST(Overflow, ReportSaysByHowManyBytes) {
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", minimal_source());
  ASSERT_EQ(run_program(zqksetup, {"--check"}, dir.path()).status, 0);
  ASSERT_EQ(run_program(zqksetup, {}, dir.path()).status, 0);
  const unsigned area_size = compiled_file{read_file(dir / "ZQKCNF.BIN")}.u16(34);
  // prime1 of 6000 instead of 300 takes 5700 x 9 bytes more.
  const unsigned over = area_size + 5700 * 9 - 50000;
  write_file(dir / "ZQK.CNF", with_line(31, "6000"));
  const program_result result = run_program(zqksetup, {"--check"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.output.ends_with(
      "Major error in line 41.of file ZQK.CNF.Configuration too big for the 50000 byte string "
      "area by " +
      std::to_string(over) + " bytes\n"))
      << result.output;
}

}  // namespace

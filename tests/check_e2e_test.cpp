// check_e2e_test.cpp - zqksetup --check and -C: what a check prints, its errors and notes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/compile_support.h"
#include "tests/language_source.h"
#include "tests/e2e_folders.h"
#include "tests/test_support.h"

namespace {

// Tests start this program as a process of its own and see only its exit status, its standard
// output and its standard error, so a change of wording in the program has to be made in the
// expected texts here too.
const std::string zqksetup = ZQKSETUP_PATH;

// The end of what a successful run prints. A check stops short of it, so it is compared with the
// end of the plain run's output alone.
const std::string closing_lines =
    "\nFile successfully converted to be used with ZQKNET BBS\n"
    "Remember this project will only succeed with your support/comments\n"
    "\nBest 73's Tamsel\n";

// Drops the first match of line together with its newline, from a copy, so the caller's text stays
// whole. The line must be there: otherwise find gives npos and erase throws std::out_of_range.
// With several equal lines, such as the "------" end marks, only the first goes.
std::string without_line(std::string text, const std::string& line) {
  return text.erase(text.find(line + "\n"), line.size() + 1);
}

// One folder's contents and the exit status that the check and the plain run must share.
struct check_case {
  std::string name;
  // File name to bytes. An empty map leaves the folder without a source, which is the "missing
  // source" case.
  std::map<std::string, std::string> files;
  int status;
};

// The same folder compiled twice: with --check it must print what the run prints before
// it writes, give the run's exit status, and leave every file as it was.
TEST(Check, PrintsWhatARunPrintsAndWritesNothing) {
  const std::string example_ports = read_file(examples + "PORTS.CNF");
  const std::string unconverted(2000, '\1');
  // The two bad port lines each break one field: in "1 3 9600 N 0 A" the second number, the stop
  // bits, is 3 where 1 to 2 is allowed, and in "1 1 9600 N 7 A" the type is 7. "old file kept"
  // lays down an earlier ZQKCNF.BIN, so the snapshot also shows a check that replaces an output
  // already there.
  const std::vector<check_case> cases = {
      {"minimal", {{"ZQK.CNF", minimal_source()}}, 0},
      {"example", {{"ZQK.CNF", read_file(examples + "ZQK.CNF")}, {"PORTS.CNF", example_ports}}, 0},
      {"bad port line", {{"ZQK.CNF", with_line(2, port_line("1 3 9600 N 0 A"))}}, 1},
      {"bad type", {{"ZQK.CNF", with_line(2, port_line("1 1 9600 N 7 A"))}}, 1},
      {"old file kept", {{"ZQK.CNF", minimal_source()}, {"ZQKCNF.BIN", "old bytes"}}, 0},
      {"missing source", {}, 1},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two folders with the same bytes, because the plain run may write. In one shared folder its
    // files could not be told from something the check had made.
    scratch_dir checked;
    scratch_dir plain;
    for (const auto& [name, bytes] : c.files) {
      write_file(checked / name, bytes);
      write_file(plain / name, bytes);
    }
    // Taken after the case's files are laid down and before the check starts, so a later
    // difference can only come from the check.
    const auto before = snapshot(checked);
    const program_result check = run_program(zqksetup, {"--check"}, checked.path());
    const program_result run = run_program(zqksetup, {}, plain.path());

    EXPECT_EQ(check.status, c.status) << check.output << check.errors;
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(snapshot(checked), before);
    if (c.status == 0) {
      EXPECT_EQ(check.errors, "ZQK.CNF: no errors\n");
      // On success the check's output is only the beginning of the run's: the run goes on to write
      // and ends with the closing lines.
      EXPECT_TRUE(run.output.starts_with(check.output));
      EXPECT_TRUE(run.output.ends_with(closing_lines));
      EXPECT_EQ(check.output.find("Creating"), std::string::npos);
    } else {
      // On failure there is no such difference: both stop at the same error, so the two outputs
      // must match to the last byte.
      EXPECT_EQ(check.output, run.output);
      // The pattern fits an error at a source line, "ZQK.CNF:55:1: error: ", as well as one of the
      // program itself, "zqksetup: error: ".
      EXPECT_TRUE(check.errors.find(": error: ") != std::string::npos) << check.errors;
      // The newline in front makes the summary a whole line, and the exact text rules out
      // warnings: "ZQK.CNF: 1 warning, 1 error" would not match.
      EXPECT_TRUE(check.errors.ends_with("\nZQK.CNF: 1 error\n")) << check.errors;
    }
    EXPECT_EQ(run.errors, plain_run_says(check.errors));  // a plain run tells the same
  }
}

// The check reads the whole source past the old file's unconverted mail, as it replaces
// nothing, and then fails as the run would, saying why.
TEST(Check, UnconvertedMailDoesNotStopACheck) {
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", with_line(28, "3O"));
  // These 2000 bytes, with the second one set to 1, are what the program reports as unconverted
  // mail. The short "old bytes" file in the table above does not stop a run.
  std::string old(2000, 'o');
  old[1] = 1;
  write_file(dir / "ZQKCNF.BIN", old);
  const program_result check = run_program(zqksetup, {"--check"}, dir.path());
  EXPECT_EQ(check.status, 1);
  // The order matters: the warning from the source comes first and the mail error last, since the
  // check puts off the refusal until it has read everything.
  EXPECT_EQ(without_echo(check.errors),
            "ZQK.CNF:28:1: warning: the number \"3O\" is read as 3, the characters after its "
            "digits ignored\n"
            "zqksetup: error: ZQKCNF.BIN: There is still unconverted mail in old file\n"
            "ZQK.CNF: 1 warning, 1 error\n");
  // Looked for in the full text, because the text compared above, with the echo taken out, has no
  // help line either.
  EXPECT_NE(check.errors.find("      = help: let the board convert its mail"), std::string::npos);
  EXPECT_EQ(read_file(dir / "ZQKCNF.BIN"), old);
  const program_result run = run_program(zqksetup, {}, dir.path());
  EXPECT_EQ(run.status, 1);  // the run refuses before it reads the source
  EXPECT_EQ(run.output,
            "Major error in line 0.of file ZQK.CNF.There is still unconverted mail in old file\n\n");
  EXPECT_EQ(run.errors,
            "zqksetup: error: ZQKCNF.BIN: There is still unconverted mail in old file\n"
            "ZQK.CNF: 1 error\n");
}

// Has no status field, as each of these cases must fail with 1. The errors text is the complete
// standard error, compared exactly for the check and for the plain run.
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
  // The example's lines by what they hold, so a line added before them moves no case.
  const std::string flags_end_missing = without_line(main, "------");
  const int flags_end = line_of(main, "------");
  // Looked up in the text without the end mark, which is the one this case compiles: past the
  // removed line each number is one less than in main.
  const int first_event = line_of(flags_end_missing, "0 3 0 10 X");
  const int swop_line = line_of(flags_end_missing, "> ALL");
  // The line after the last response is the end mark of device type 1's responses. The case puts
  // ";" in its place instead of removing it, so the numbers taken from main, such as mycall, still
  // hold.
  const int responses_end = line_of(main, "3 NO CARRIER") + 1;
  const int mycall = line_of(main, "MYCALL GB7ZQK");
  // Cuts the source just before two end marks in a row, so it ends while the time events are still
  // being read. If the marks were no longer adjacent in minimal_source, find would give npos and
  // nothing would be cut.
  const std::string early_end = minimal_source().substr(0, minimal_source().find("------\n------"));
  // The missing and the doubled line show the same shift in opposite directions. With a line too
  // few, item 21 reads the value after its own, 30; with a line too many it reads the one before,
  // IDENT.DAT, which counts as 0. Both are under the least of 100, so the error appears far below
  // the real mistake and a note has to point back to it.
  const std::vector<diagnostic_case> cases = {
      {"port line",
       {{"ZQK.CNF", main}, {"PORTS.CNF", with_line(21, port_line("1 3 2400 N 3 B"), ports)}},
       "In file included from ZQK.CNF:10:\n"
       "PORTS.CNF:21:3: error: Invalid number of stop bits\n"
       "   21 | " +
           port_line("1 3 2400 N 3 B") +
           "\n"
           "      |   ^\n"
           "PORTS.CNF:21: note: stop bits 3 is out of range 1 to 2\n"
           "PORTS.CNF:21: note: this line was read as port 2 (comm port, stop bits, baud, parity, "
           "type, letter, seventh value) (ports, item 1 of port 2)\n"
           "PORTS.CNF:22: note: the report names the next line, the description: it is read before "
           "the port line is tested\n"
           "ZQK.CNF: 1 error\n"},
      {"missing general-settings line",
       {{"ZQK.CNF", without_line(main, "Sysop: Tamsel")}, {"PORTS.CNF", ports}},
       "ZQK.CNF:55:1: error: Minimum file size 100k\n"
       "   55 | 30\n"
       "      | ^~\n"
       "ZQK.CNF:55: note: ident file kilobytes 30 is under the least, 100\n"
       "ZQK.CNF:55: note: this line was read as ident file kilobytes (the ident file's size in "
       "thousands of bytes) (general settings, item 21)\n"
       "ZQK.CNF:36: note: this line looks like a file name but was read as general text 6; 5 "
       "texts where 6 are read: one line is missing\n"
       "ZQK.CNF:15: note: the general settings began here; the line missing or extra lies "
       "between here and line 36\n"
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
       "ZQK.CNF: 1 warning, 1 error\n"},
      {"missing end mark, the next section read as a list",
       {{"ZQK.CNF", flags_end_missing}, {"PORTS.CNF", ports}},
       at_line(first_event) +
           "1: warning: the flag line begins with neither Y nor N: it is taken as no\n" +
           echoed(first_event, "0 3 0 10 X") + "      | ^\n" +
           // The lines after the first out of step warn of the same shift: they are not told.
           at_line(swop_line) + " error: Time Fields bad\n" + at_line(swop_line) +
           " note: a time event is one line of 5 fields, day, hour, minute, action and "
           "argument; this one has 2\n" +
           at_line(swop_line) +
           " note: this line was read as time event 1 (day, hour, minute, action and "
           "argument) (time events, item 1)\n" +
           at_line(first_event) +
           " note: this line looks like a time event but was read as master flag 4; a "
           "line may be missing before it\n" +
           at_line(flags_end) +
           " note: the end mark that closes the master flags may be missing here, after "
           "line " +
           std::to_string(flags_end - 1) +
           "\n"
           "ZQK.CNF: 1 warning, 1 error\n"},
      {"doubled line",
       {{"ZQK.CNF", with_line(22, "ZQKNET BBS at GB7ZQK\nZQKNET BBS at GB7ZQK", main)},
        {"PORTS.CNF", ports}},
       "ZQK.CNF:33:4: warning: the file name is cut at the blank after \"73\"; \"and good DX\" "
       "after it is not read\n"
       "   33 | 73 and good DX\n"
       "      |    ^~~\n"
       "ZQK.CNF:52:1: error: Minimum file size 100k\n"
       "   52 | IDENT.DAT\n"
       "      | ^~~~~~~~~\n"
       "ZQK.CNF:52: note: ident file kilobytes 0 is under the least, 100\n"
       "ZQK.CNF:52: note: this line was read as ident file kilobytes (the ident file's size in "
       "thousands of bytes) (general settings, item 21)\n"
       "ZQK.CNF:23: note: this line repeats the one before it (line 22); a doubled line puts "
       "every later line out of step\n"
       "ZQK.CNF: 1 warning, 1 error\n"},
      {"end mark missing before the next device type",
       {{"ZQK.CNF", with_line(responses_end, ";", main)}, {"PORTS.CNF", ports}},
       at_line(mycall) + "1: warning: no number in \"MYCALL\", so it is read as 0\n" +
           echoed(mycall, "MYCALL GB7ZQK") + "      | ^~~~~~\n" + at_line(mycall + 1) +
           "1: error: too many input responce lines (max 5)\n" + echoed(mycall + 1, "CONNECT") +
           "      | ^~~~~~~\n" + at_line(mycall + 1) +
           " note: this line was read as device type 1 response 6 (a number and its "
           "text) (device types, item 12 of device type 1)\n" +
           at_line(mycall) +
           " note: this line looks like a text but was read as device type 1 response "
           "5; a line before it may be doubled or extra\n" +
           // Not after "2 N": that line begins device type 2.
           at_line(responses_end) +
           " note: the end mark that closes the responses of device type 1 may be "
           "missing here, after line " +
           std::to_string(responses_end - 1) +
           "\n"
           "ZQK.CNF: 1 warning, 1 error\n"},
      {"default port missing at the include's end",
       {{"ZQK.CNF", main}, {"PORTS.CNF", with_line(43, ";", ports)}},
       "ZQK.CNF:15:1: error: Default connection PORT not in list\n"
       "   15 | GB7ZQK\n"
       "      | ^~~~~~\n"
       "ZQK.CNF:15: note: the ports' letters are A, B and C\n"
       "ZQK.CNF:15: note: this line was read as default port (the default connection port's "
       "reference letter) (ports, after the port list)\n"
       "In file included from ZQK.CNF:10:\n"
       "PORTS.CNF:44: note: a line may be missing at the end of PORTS.CNF: the next line, "
       "ZQK.CNF:15, was read as default port\n"
       "ZQK.CNF: 1 error\n"},
      {"source ends early",
       {{"ZQK.CNF", early_end}},
       at_line(line_count(early_end)) + " error: Time Fields bad\n" +
           at_line(line_count(early_end)) +
           " note: the source ended here, where the time events needed more lines or "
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
    // The same folder will do here, since the check has already run and its results are held in
    // check.
    const program_result plain = run_program(zqksetup, {}, dir.path());
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.output, check.output);
    EXPECT_EQ(plain.errors, check.errors);
    // The error line names the file and line of the report on standard output, or, for a
    // port line, the note does.
    const std::size_t report_note = c.errors.find(": note: the report names the next line");
    // For a port line the error names the port line, but the report on standard output names the
    // next one, so the note's place is taken instead: PORTS.CNF:22 and not PORTS.CNF:21. Otherwise
    // it is the place of the first error.
    const std::size_t error =
        report_note != std::string::npos ? report_note : c.errors.find(": error: ");
    // Start of the line that holds the match. If that is the first line of the text, as in
    // "missing include", rfind gives npos, and adding 1 wraps it to 0.
    const std::size_t start = c.errors.rfind('\n', error) + 1;
    // For example "ZQK.CNF:55:1" gives the file ZQK.CNF and the line "55:1", which is then cut to
    // 55. A place without a column, such as "PORTS.CNF:22", passes the last cut unchanged, as
    // substr with npos keeps the whole text.
    const std::string place = c.errors.substr(start, error - start);
    const std::string file = place.substr(0, place.find(':'));
    std::string line = place.substr(place.find(':') + 1);
    line = line.substr(0, line.find(':'));  // without the column
    EXPECT_NE(check.output.find("Major error in line " + line + ".of file " + file + "."),
              std::string::npos)
        << check.output;
  }
}


// Options stand only before the names; "--" ends them; the two modes exclude each other.
TEST(Options, OnlyBeforeTheNames) {
  scratch_dir dir;
  // The source itself is named "--check", so the program can only succeed if it takes the word
  // after "--" as a name.
  write_file(dir / "--check", minimal_source());
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--", "--check"}, {"--check", "--", "--check"}}) {
    const program_result result = run_program(zqksetup, args, dir.path());
    EXPECT_EQ(result.status, 0) << result.output;
  }
  EXPECT_TRUE(file_exists(dir / "ZQKCNF.BIN"));  // the first compiled "--check" for real

  // Refused before anything is printed on standard output. Unlike the mistakes with -C below, this
  // one is told without the "Try" line.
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
  // Both files are needed: the example includes PORTS.CNF by its bare name, which has to be found
  // in the board folder and not in the one the program was started from.
  for (const char* name : {"ZQK.CNF", "PORTS.CNF"}) {
    write_file(board + "/" + name, read_file(examples + name));
  }
  const program_result check = run_program(zqksetup, {"-C", "board", "--check"}, home.path());
  EXPECT_EQ(check.status, 0) << check.output << check.errors;
  // Still just the two files laid down above, so the check made nothing.
  EXPECT_EQ(list_dir(board).size(), 2u);

  const program_result run = run_program(zqksetup, {"-C", "board"}, home.path());
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {"ZQKCNF.BIN", "USERS.DAT", "TEMP.DAT", "IDENT.DAT"}) {
    EXPECT_TRUE(file_exists(board + "/" + name)) << name;
  }
  // The run's files must all have gone to the board folder. One opened before the change of folder
  // would show up here.
  EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"board"});

  // A folder that cannot be entered, or none given, is a mistake in the command line.
  const std::string try_help = "Try 'zqksetup --help' for more information.\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{"-C", "nowhere"}, "zqksetup: cannot enter nowhere: No such file or directory\n"},
      {{"-C", "ZQK.CNF"}, "zqksetup: cannot enter ZQK.CNF: Not a directory\n"},
      {{"--check", "-C"}, "zqksetup: -C needs a folder\n"},
      {{"-C"}, "zqksetup: -C needs a folder\n"},
  };
  // Serves two ends: it is the plain file that "-C ZQK.CNF" cannot enter, and a good source in the
  // starting folder. A program that told the mistake but compiled anyway would leave its output
  // beside it, and the listing after the loop would show that.
  write_file(home / "ZQK.CNF", minimal_source());
  for (const auto& [args, error] : usage) {
    SCOPED_TRACE(args.back());
    const program_result missing = run_program(zqksetup, args, home.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.errors, error + try_help);
  }
  EXPECT_EQ(list_dir(home.path()), (std::vector<std::string>{"ZQK.CNF", "board"}));
}

// The report says how much to trim: exactly, once only the working tables are left.
TEST(Overflow, ReportSaysByHowManyBytes) {
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", minimal_source());
  // The size below is read from the file the plain run writes, so both steps are asserted: without
  // that file the rest of the test would mean nothing.
  ASSERT_EQ(run_program(zqksetup, {"--check"}, dir.path()).status, 0);
  ASSERT_EQ(run_program(zqksetup, {}, dir.path()).status, 0);
  // The string area's size for the unchanged source, read as a 16-bit number at offset 34 of the
  // compiled file.
  const unsigned area_size = compiled_file{read_file(dir / "ZQKCNF.BIN")}.u16(34);
  // prime1 of 6000 instead of 300 takes 5700 x 9 bytes more.
  const unsigned over = area_size + 5700 * 9 - 50000;
  write_file(dir / "ZQK.CNF", with_line(31, "6000"));
  // A check is enough, as it must find the overflow without writing. The ZQKCNF.BIN of the first
  // run is still in the folder and does not stop it.
  const program_result result = run_program(zqksetup, {"--check"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.output.ends_with(error_at_end(
      minimal_source(), "Configuration too big for the 50000 byte string area by " +
                            std::to_string(over) + " bytes")))
      << result.output;
}

}  // namespace

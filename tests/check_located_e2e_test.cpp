// check_located_e2e_test.cpp - zqksetup --check: the located form, why an include fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/compile_support.h"
#include "tests/e2e_folders.h"
#include "tests/test_support.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;

// No status is held, because each row contains an error and the loop expects 1 throughout.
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
  // The bad parity stands at column 10: "1 1 2400 " takes nine bytes before the X.
  const std::string bad_parity = with_line(21, port_line("1 1 2400 X 3 B"), ports);
  const std::string chain_error =
      "board/PORTS.CNF:21:10: error: Parity not N, E, or O\n"
      "   21 | " +
      port_line("1 1 2400 X 3 B") +
      "\n"
      "      |          ^\n"
      "board/PORTS.CNF:21: note: parity X is none of N, E or O\n"
      "board/PORTS.CNF:21: note: this line was read as port 2 (comm port, stop bits, baud, "
      "parity, type, letter, seventh value) (ports, item 1 of port 2)\n"
      "board/PORTS.CNF:22: note: the report names the next line, the description: it is read "
      "before the port line is tested\n"
      "board/ZQK.CNF: 1 error\n";
  // The expected text is written once with board/ and stripped for the runs without -C. The search
  // resumes where the replacement was put, so the folder passed must not itself contain board/;
  // here it is the empty string.
  auto in_folder = [](std::string text, const std::string& folder) {
    for (std::size_t at = 0; (at = text.find("board/", at)) != std::string::npos;)
      text.replace(at, 6, folder);
    return text;
  };
  const int event = line_of(main, "1 12 30 64 \"Net starts in five minutes\"");
  // Columns count bytes, while carets follow what is shown. In the row of control bytes the tab,
  // the nine bytes of "1 1 2400 " and ESC put X at column 12, but the caret line has eleven blanks
  // after its tab, as ESC is shown two wide.
  const std::vector<located_case> cases = {
      {"indented line",
       {},
       {{"ZQK.CNF", with_line(event, "  1 12 61 64 \"Net starts in five minutes\"", main)},
        {"PORTS.CNF", ports}},
       at_line(event) + "8: error: Minute wrong range\n" +
           echoed(event, "  1 12 61 64 \"Net starts in five minutes\"") + "      |        ^~\n" +
           at_line(event) + " note: minute 61 is out of range 0 to 59\n" + at_line(event) +
           " note: this line was read as time event 2 (day, hour, minute, action and "
           "argument) (time events, item 2)\n"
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
    // Having options at all means -C board here, so the folder is made just for that row. The
    // program starts in home either way, which is why -C can give the folder by its relative name.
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
    // "#include " is nine bytes, so the name starts at index 9 and ends at the next blank. For the
    // double space that blank is at index 9 itself and the name is empty; with no further blank
    // find gives npos, the length is huge and substr stops at the end of the directive.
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
    // One error ends both runs, so even the closing count agrees.
    EXPECT_EQ(run.errors, check.errors);
  }
}

}  // namespace

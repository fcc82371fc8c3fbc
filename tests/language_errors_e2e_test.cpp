// language_errors_e2e_test.cpp - each refusal of the configuration language through the
// built zqksetup: its report, and nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/compile_support.h"
#include "tests/language_source.h"

namespace {

using namespace std::string_literals;

// Feeds zqksetup one faulty source after another and checks that each is refused with the right
// report while the folder stays as it was. error_rows() holds the table: a source with one part
// changed, the text printed before the report, the line it names and its message. The
// parameterized test writes the row's files beside an old ZQKCNF.BIN, runs the program with
// --check and then plainly, and compares the outcome. Line numbers are not written in the table
// but looked up by line_of in the text that was written, so they follow changes to the source
// builder.
const std::string zqksetup = ZQKSETUP_PATH;

// Number of the first line of text that contains needle; the line count when needle is empty.
unsigned line_of(const std::string& text, const std::string& needle) {
  // Lines count from 1, and a closing LF starts no further line. The needle may stand anywhere in
  // a line, unlike with the line_of of language_source.h, which compares whole lines and is hidden
  // by this one inside the namespace.
  unsigned line = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string this_line = text.substr(at, end == std::string::npos ? end : end - at);
    ++line;
    if (!needle.empty() && this_line.find(needle) != std::string::npos) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // A needle that is nowhere gives 0, which no line has, so the test can tell a mistyped row.
  return needle.empty() ? line : 0;
}

// A failed compile prints its report, exits with 1, keeps the old ZQKCNF.BIN and
// creates no data file (the folder holds none of the names the source gives).
struct error_row {
  const char* name;
  language_source source;
  std::string printed_before;  // what the sections printed before the report
  const char* reported_line;   // text of the line the report names; "" for the last line
  const char* message;
  // Name and text of each file written beside ZQK.CNF; reported_file must be one of these names or
  // the main file's.
  std::vector<std::pair<std::string, std::string>> included = {};
  const char* reported_file = "ZQK.CNF";
};

// What is printed depends on how far the compile got: an error after the ports but before the
// master flags follows these two lines, a later one follows the whole report.
const std::string after_ports = console_line + summary_line;

// Many lines carry extra words, such as kb in "99 kb", that do not change the error and let
// line_of find the line. Most port errors are reported on the description line after the port
// line, so the marker stands there; the fifth port is refused on its own port line. Each row about
// the numbers changes one of the nine values and leaves the others at ones that pass, so no other
// refusal can come first.
std::vector<error_row> error_rows() {
  std::string events_29;
  // The events run from X0 to X28, so the marker X28 is on the 29th, the first one past the 28
  // that fit.
  for (int i = 0; i < 29; ++i) events_29 += "1 2 3 4 X" + std::to_string(i) + "\n";
  std::string five_devices;
  // Five complete device types fill the table. The row adds a sixth, which is refused at the end
  // mark that closes it, not at its first line.
  for (int d = 1; d <= 5; ++d) five_devices += std::to_string(d) + " y\na\nb\nc\nd\ne\n------\n";
  // clang-format off
  return {
      {"TooManyPorts",
       {.ports = port_line("1 1 96 N 0 A") + "\nd\n" + port_line("2 1 96 N 0 B") + "\nd\n" + port_line("3 1 96 N 0 C") + "\nd\n" + port_line("4 1 96 N 0 D") + "\nd\n" +
                 port_line("5 1 96 N 0 E") + " fifth\nd\n"},
       "Port  1 Coms E3 Type consol describe..d\nPort  2 Coms E3 Type consol describe..d\n"
       "Port  3 Coms E3 Type consol describe..d\nPort  4 Coms E3 Type consol describe..d\n",
       "fifth", "Too many ports"},
      {"MaxCommPort", {.ports = port_line("27 1 9600 N 0 A") + "\nbad comm\n"}, "", "bad comm",
       "max comm port 26"},
      {"StopBits", {.ports = port_line("1 3 9600 N 0 A") + "\nbad stop\n"}, "", "bad stop",
       "Invalid number of stop bits"},
      {"BaudRate", {.ports = port_line("1 1 19200 N 0 A") + "\nbad baud\n"}, "", "bad baud", "Bad baud rate"},
      {"Parity", {.ports = port_line("1 1 9600 X 0 A") + "\nbad parity\n"}, "", "bad parity",
       "Parity not N, E, or O"},
      {"Letter", {.ports = "1 1 9600 N 0 M 0\nbad letter\n"}, "", "bad letter",
       "Bad reference letter for port"},
      {"LetterUsed", {.ports = port_line("1 1 9600 N 0 A") + "\nd\n" + port_line("2 1 9600 N 0 a") + "\nsame letter\n"},
       "Port  1 Coms E3 Type consol describe..d\n", "same letter",
       "Port reference letter allready used"},
      {"CommsPortUsed", {.ports = port_line("1 1 9600 N 0 A") + "\nd\n" + port_line("1 1 9600 N 0 B") + "\nsame port\n"},
       "Port  1 Coms E3 Type consol describe..d\n", "same port", "Comms port allready used"},
      {"BadType", {.ports = port_line("1 1 9600 N 7 A") + "\nbad type\n"}, "Port  1 Coms E3 Type ",
       "bad type", "Bad type in init"},
      {"DefaultPort", {.default_port = "C default\n"}, after_ports, "C default",
       "Default connection PORT not in list"},
      {"IdentSize", {.numbers = "99 kb\n2\n2\n2\n0\n300\n300\n300\n0\n"}, after_ports, "99 kb",
       "Minimum file size 100k"},
      {"NormalKill", {.numbers = "100\n91 days\n2\n2\n0\n300\n300\n300\n0\n"}, after_ports,
       "91 days", "Out of range Range on normal days kill"},
      {"PrivateKill", {.numbers = "100\n2\n1 day\n2\n0\n300\n300\n300\n0\n"}, after_ports,
       "1 day", "Out of range Range on PRIVATE days kill"},
      {"BulletinKill", {.numbers = "100\n2\n2\n0 days\n0\n300\n300\n300\n0\n"}, after_ports,
       "0 days", "Out of range Range on bulletin days kill"},
      {"PrivateKeep", {.numbers = "100\n2\n2\n2\n21 keep\n300\n300\n300\n0\n"}, after_ports,
       "21 keep", "Out of range Range on Private keep days (Max 20)"},
      {"Prime1", {.numbers = "100\n2\n2\n2\n0\n299 p1\n300\n300\n0\n"}, after_ports, "299 p1",
       "Sorry minimum prime1 is 300"},
      {"Prime2", {.numbers = "100\n2\n2\n2\n0\n300\n299 p2\n300\n0\n"}, after_ports, "299 p2",
       "Sorry minimum prime2 is 300"},
      {"MailMat", {.numbers = "100\n2\n2\n2\n0\n300\n300\n-300 mm\n0\n"}, after_ports, "-300 mm",
       "Sorry minimum mail mat is 300"},
      {"AtBulletin", {.at_bulletin = "abcdefg\n"}, after_ports, "abcdefg",
       "At bulletin replacement too long"},
      {"TimeFields", {.events = "1 12:30 5 X\n"}, report, "12:30", "Time Fields bad"},
      {"DayCode", {.events = "1 2 3 4 X\n10 2 3 4 X\n"}, report, "10 2 3", "day code wrong range"},
      {"Hour", {.events = "1 25 3 4 X\n"}, report, "1 25", "Hour wrong range"},
      {"Minute", {.events = "1 2 60 4 X\n"}, report, "1 2 60", "Minute wrong range"},
      {"TooManyEvents", {.events = events_29}, report, "X28", "Too many times events"},
      {"SwopThirdField", {.swop = "north\nx y z\n"}, report + "bad field Z\n", "x y z",
       "bad fields on swop"},
      {"SwopWithoutEndMark", {.swop = "north\n", .ends_after = "swop"}, report, "",
       "Swop table has no end mark"},
      {"TooManyResponses", {.devices = "1 y\na\nb\nc\nd\ne\n1 r\n2 r\n3 r\n4 r\n5 r\n6 sixth\n"},
       report, "6 sixth", "too many input responce lines (max 5)"},
      {"TooManyDeviceTypes",
       {.devices = five_devices + "6 y\na\nb\nc\nd\ne\n------ closes the sixth\n"}, report,
       "closes the sixth", "too many device types"},
      {"DeviceTypesRunOutAtTheEndOfInput",
       {.devices = "1 y\na\nb\nc\nd\ne\n", .ends_after = "devices"}, report, "",
       "too many device types"},
      {"Messages", {.messages = "1 ok\n120 too high\n"}, report, "120 too high",
       "Error in messages"},
      {"MessageZero", {.messages = "0 zero\n"}, report, "0 zero", "Error in messages"},
      // Errors in included files name that file and its own line.
      {"InIncludedFile",
       {.events = "#include EV.CNF\n"}, report, "1 25", "Hour wrong range",
       {{"EV.CNF", "; events\n1 2 3 4 X\n1 25 0 4 X\n"}}, "EV.CNF"},
      {"InNestedIncludeRelativeToTheBoardFolder",
       {.swop = "north\n#include sub/A.CNF\n"}, report + "bad field C\n", "a b c",
       "bad fields on swop",
       {{"sub/A.CNF", "#include sub/B.CNF\n"}, {"sub/B.CNF", "south\na b c\n"}}, "sub/B.CNF"},
  };
  // clang-format on
}

// Rows print as their names when a case fails.
void PrintTo(const error_row& row, std::ostream* os) { *os << row.name; }

class LanguageErrors : public ::testing::TestWithParam<error_row> {};

TEST_P(LanguageErrors, ReportedAndNothingChanged) {
  const error_row& row = GetParam();
  scratch_dir dir;
  const std::string main_text = source_text(row.source);
  write_file(dir / "ZQK.CNF", main_text);
  for (const auto& [name, text] : row.included) {
    // The only folder the rows use is sub; create_directories accepts one that is already there,
    // as for the second nested file.
    if (name.find('/') != std::string::npos) std::filesystem::create_directories(dir / "sub");
    write_file(dir / name, text);
  }
  // The 2003 bytes end in a marker, so a file that was cut short, rewritten or replaced no longer
  // compares equal.
  const std::string old_file = "\x05"s + std::string(1999, '\0') + "old";
  write_file(dir / "ZQKCNF.BIN", old_file);
  const auto before = list_dir(dir.path());

  // Both runs come after the listing, so a file left behind by either one shows in the last
  // comparison.
  const program_result check = run_program(zqksetup, {"--check"}, dir.path());
  const program_result result = run_program(zqksetup, {}, dir.path());
  std::string reported_text = main_text;
  for (const auto& [name, text] : row.included) {
    if (name == row.reported_file) reported_text = text;
  }
  const unsigned line = line_of(reported_text, row.reported_line);
  ASSERT_NE(line, 0u) << "no line holds " << row.reported_line;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, row.printed_before + "Major error in line " + std::to_string(line) +
                               ".of file " + row.reported_file + "." + row.message + "\n");
  // The plain run tells the error as --check does, on standard error.
  EXPECT_EQ(result.errors, check.errors);
  // Two empty error streams would also be equal, so this makes sure that an error was told at all.
  EXPECT_NE(result.errors.find(": error: "), std::string::npos) << result.errors;
  EXPECT_EQ(read_file(dir / "ZQKCNF.BIN"), old_file);
  EXPECT_EQ(list_dir(dir.path()), before);
}

// GoogleTest makes the row's name part of the test's name, so names must be unique in the table
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LanguageErrors, ::testing::ValuesIn(error_rows()),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

}  // namespace

// language_e2e_test.cpp - the whole configuration language through the built zqksetup.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/compile_support.h"

namespace {

using namespace std::string_literals;

const std::string zqksetup = ZQKSETUP_PATH;

// A valid source, section by section; a test overrides the parts it is about.
// Every end mark is added by source_text, so a part holds only its own lines.
struct language_source {
  std::string ports = "1 1 9600 N 0 A 0\nConsole port\n";
  std::string default_port = "A\n";
  std::string words = "w1\nw2\nw3\n";
  std::string texts = "text 1\ntext 2\ntext 3\ntext 4\ntext 5\ntext 6\n";
  std::string files = data_file_names();
  std::string numbers = "100\n2\n2\n2\n0\n300\n300\n300\n0\n";
  std::string after_numbers = "after numbers\n";
  std::string at_bulletin = "GBR\n";
  std::string flags = "";
  std::string events = "";
  std::string swop = "";
  std::string devices = "";
  std::string messages = "";
  std::string ends_after = "";  // "swop" or "devices": the source ends after that part's lines

  static std::string data_file_names() {
    std::string names;
    for (int k = 0; k < 11; ++k) names += "F" + std::to_string(k) + ".DAT\n";
    return names;
  }
};

std::string source_text(const language_source& s) {
  const std::string end = "------\n";
  std::string text = ";;\n" + s.ports + end + s.default_port + s.words + s.texts + s.files +
                     s.numbers + s.after_numbers + s.at_bulletin + s.flags + end + s.events + end +
                     s.swop;
  if (s.ends_after == "swop") return text;
  text += end + s.devices;
  if (s.ends_after == "devices") return text;
  return text + end + s.messages + end;
}

// Number of the first line of text that contains needle; the line count when needle is empty.
unsigned line_of(const std::string& text, const std::string& needle) {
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
  return needle.empty() ? line : 0;
}

const std::string console_line = "Port  1 Coms E3 Type consol describe..Console port\n";
const std::string summary_line = "maximum Channels 16, maximum devices 1\n";
const std::string flags_line = "Master flags $00000000\n";
const std::string report = console_line + summary_line + flags_line;

// A board folder holding the data files the source names, so a good run creates none.
class LanguageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 11; ++k) write_file(dir_ / ("F" + std::to_string(k) + ".DAT"), "keep");
  }

  // Compiles s; on success returns the compiled file, after checking its length.
  compiled_file compile(const language_source& s, const std::string& expected_output) {
    write_file(dir_ / "ZQK.CNF", source_text(s));
    const program_result result = run_program(zqksetup, {}, dir_.path());
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, expected_output + closing_lines);
    EXPECT_EQ(result.errors, "");
    if (!file_exists(dir_ / "ZQKCNF.BIN")) return {};
    compiled_file file{read_file(dir_ / "ZQKCNF.BIN")};
    EXPECT_EQ(file.bytes.size(), 1078u + file.u16(34));
    return file;
  }

  scratch_dir dir_;
};

TEST_F(LanguageRun, MinimalCompleteSource) {
  const compiled_file file = compile({}, report);
  ASSERT_FALSE(file.bytes.empty());
  EXPECT_EQ(file.u8(10), 1u);   // port_count
  EXPECT_EQ(file.u8(11), 16u);  // channel_count
  EXPECT_EQ(file.u8(351), 0u);  // time_event_count
  EXPECT_EQ(file.u8(47), 0u);   // message_count
  for (unsigned n = 0; n < 120; ++n) EXPECT_EQ(file.u16(358 + 2 * n), 0u) << n;
  // The swop table is its zero byte alone, and the working tables follow it at once.
  EXPECT_EQ(file.u8(1078 + file.u16(32)), 0u);
  EXPECT_EQ(file.u16(14), file.u16(32) + 1u);
  for (unsigned at = 48; at < 183 + 28 * 6; ++at) EXPECT_EQ(file.u8(at), 0u) << at;
  EXPECT_EQ(file.u8(1077), 'A');  // default_port_letter
}

TEST_F(LanguageRun, ComsSettingByte) {
  const struct {
    const char* port_line;
    unsigned coms;
    const char* printed;
  } rows[] = {
      {"1 1 9600 N 0 A 0", 0xE3, "Port  1 Coms E3 Type consol"},
      {"2 2 2400 E 0 A 0", 0xBF, "Port  2 Coms BF Type consol"},
      {"3 1 110 odd 0 A 0", 0x0B, "Port  3 Coms 0B Type consol"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.port_line);
    const compiled_file file =
        compile({.ports = row.port_line + "\nConsole port\n"s},
                row.printed + " describe..Console port\n"s + summary_line + flags_line);
    ASSERT_FALSE(file.bytes.empty());
    const unsigned record = file.u16(598);
    EXPECT_EQ(record, 1u);  // the first item of the area
    EXPECT_EQ(file.u16(1078 + record + 4), row.coms);
  }
}

TEST_F(LanguageRun, SwopEntries) {
  const struct {
    const char* swop;
    std::string table;
  } rows[] = {
      {"north\n", "\x61NORTH\0\0"s},
      {"> north\n", "\x62NORTH\0\0"s},
      {"@ > north\n", "\x63NORTH\0\0"s},
      {"- north\n", "\x69NORTH\0\0"s},
      {"< north @\n", "\x65NORTH\0\0"s},
      {"& $ north south\n", "\x11NORTH\0SOUTH\0\0"s},
      {"@north\n", "\x61NORTH\0\0"s},
      {"abcdefgh\n", "\x61"s + "ABCDEF\0"s},
      {"north\n> south east\n", "\x61NORTH\0\x72SOUTH\0EAST\0\0\0"s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.swop);
    const compiled_file file = compile({.swop = row.swop}, report);
    ASSERT_FALSE(file.bytes.empty());
    const std::size_t at = 1078 + file.u16(32);
    EXPECT_EQ(file.bytes.substr(at, row.table.size()), row.table);
    EXPECT_EQ(file.u16(14), file.u16(32) + row.table.size());  // nothing between table and tables
  }
}

TEST_F(LanguageRun, DeviceTypesWithCrosswiseTexts) {
  const compiled_file file =
      compile({.devices = "3 y\none\ntwo|2\nthree\nfour\nfifth line\n1 CONNECTED\n2 BUSY\n------\n"
                          "7 n\na\nb\nc\nd\ne\n------\n"},
              report);
  ASSERT_FALSE(file.bytes.empty());
  const std::size_t d = 48;
  EXPECT_EQ(file.u8(d + 0), 3u);  // device_number
  EXPECT_EQ(file.u8(d + 1), 1u);  // device_flags
  EXPECT_EQ(file.text(file.u16(d + 2)), "one\n");
  EXPECT_EQ(file.text(file.u16(d + 4)), "three\n");  // the third text lies before the second
  EXPECT_EQ(file.text(file.u16(d + 6)), "two\r2\n");
  EXPECT_EQ(file.text(file.u16(d + 8)), "four\n");
  EXPECT_EQ(file.text(file.u16(d + 10)), "fifth line");
  EXPECT_EQ(file.text(file.u16(d + 12)), "CONNECTED");
  EXPECT_EQ(file.u8(d + 14), 1u);
  EXPECT_EQ(file.text(file.u16(d + 15)), "BUSY");
  EXPECT_EQ(file.u8(d + 17), 2u);
  for (std::size_t at = d + 18; at < d + 27; ++at) EXPECT_EQ(file.u8(at), 0u) << at;
  EXPECT_EQ(file.u8(d + 27), 7u);
  EXPECT_EQ(file.u8(d + 28), 0u);
  for (std::size_t at = d + 27 * 2; at < d + 27 * 5; ++at) EXPECT_EQ(file.u8(at), 0u) << at;
}

TEST_F(LanguageRun, MessagesThreeAndSevenOnly) {
  const compiled_file file =
      compile({.messages = "7 Seventh\n3  Third\n------\nnot read: 500 x\n"}, report);
  ASSERT_FALSE(file.bytes.empty());
  EXPECT_EQ(file.u8(47), 8u);
  for (unsigned n = 0; n < 120; ++n) {
    SCOPED_TRACE(n);
    if (n == 3) {
      EXPECT_EQ(file.text(file.u16(358 + 2 * n)), " Third");
    } else if (n == 7) {
      EXPECT_EQ(file.text(file.u16(358 + 2 * n)), "Seventh");
    } else {
      EXPECT_EQ(file.u16(358 + 2 * n), 0u);
    }
  }
}

TEST_F(LanguageRun, TimeEventsWithBothKindsOfArgument) {
  const compiled_file file = compile({.events = "1 12 30 10 x\n9 24 59 320 \"go now\"\n"}, report);
  ASSERT_FALSE(file.bytes.empty());
  EXPECT_EQ(file.u8(351), 2u);
  const std::string first = file.bytes.substr(183, 6);
  EXPECT_EQ(first, "\x01\x0c\x1e\x0a\x58\x00"s);
  EXPECT_EQ(file.bytes.substr(189, 4), "\x09\x18\x3b\x40"s);
  EXPECT_EQ(file.text(file.u16(193)), "GO NOW");
  // The event text precedes the swop table in the area.
  EXPECT_EQ(file.u16(193) + 7u, file.u16(32));
}

TEST_F(LanguageRun, AtBulletinField) {
  const struct {
    const char* line;
    std::string field;
  } rows[] = {
      {"gbr\n", "GBR\0\0\0"s},
      {"abcdef\n", "ABCDEF"s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    const compiled_file file = compile({.at_bulletin = row.line}, report);
    ASSERT_FALSE(file.bytes.empty());
    EXPECT_EQ(file.bytes.substr(352, 8), row.field + '\0' + '\0');  // 358 starts the message slots
  }
}

TEST_F(LanguageRun, MasterFlags) {
  std::string thirty_two;
  for (int i = 0; i < 32; ++i) thirty_two += i % 3 == 0 ? "N\n" : "Y\n";
  const struct {
    std::string flags;
    unsigned long value;
    const char* printed;
  } rows[] = {
      {"Y\nN\nYes\ny\n", 0x5, "Master flags $00000005\n"},
      // The 32nd line ends the list; its end mark then ends the time events.
      {thirty_two, 0xB6DB6DB6, "Master flags $B6DB6DB6\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.printed);
    const compiled_file file =
        compile({.flags = row.flags}, console_line + summary_line + row.printed);
    ASSERT_FALSE(file.bytes.empty());
    EXPECT_EQ(file.u32(43), row.value);
    EXPECT_EQ(file.u8(351), 0u);
  }
}

TEST_F(LanguageRun, StringAreaFollowsTheSourceOrder) {
  const compiled_file file = compile(
      {.ports = "1 1 9600 N 3 B 0\nModem\nt1\nt2\nt3\nt4\nt5\nt6\n9\n0 1 1200 N 0 A 0\nConsole\n",
       .default_port = "b\n",
       .events = "0 0 0 64 event\n",
       .swop = "north\n",
       .devices = "1 y\na\nb\nc\nd\ne\n1 OK\n------\n",
       .messages = "1 hello\n"},
      "Port  1 Coms E3 Type Hayes or Serial type describe..Modem\n"
      "Port  0 Coms 83 Type consol describe..Console\n"
      "maximum Channels 32, maximum devices 2\n" +
          flags_line);
  ASSERT_FALSE(file.bytes.empty());
  EXPECT_EQ(file.u8(1077), 'B');
  const unsigned modem_record = file.u16(598);
  const unsigned modem_block = file.u16(1078 + modem_record + 9);
  EXPECT_EQ(file.text(file.u16(1078 + modem_block + 2)), "t1");
  EXPECT_EQ(file.u8(1078 + modem_block + 14), 9u);
  // Each item starts after the one the source gives before it.
  const unsigned order[] = {
      modem_record,     file.u16(606),     file.u16(598 + 2), file.u16(616),     file.u16(634),
      file.u16(628),    file.u16(651),     file.u16(614),     file.u16(183 + 4), file.u16(32),
      file.u16(48 + 2), file.u16(48 + 12), file.u16(358 + 2), file.u16(14),
  };
  for (std::size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
}

// A failed compile prints its report, exits with 1, keeps the old ZQKCNF.BIN and
// creates no data file (the folder holds none of the names the source gives).
struct error_row {
  const char* name;
  language_source source;
  std::string printed_before;  // what the sections printed before the report
  const char* reported_line;   // text of the line the report names; "" for the last line
  const char* message;
  std::vector<std::pair<std::string, std::string>> included = {};
  const char* reported_file = "ZQK.CNF";
};

const std::string after_ports = console_line + summary_line;

std::vector<error_row> error_rows() {
  std::string events_29;
  for (int i = 0; i < 29; ++i) events_29 += "1 2 3 4 X" + std::to_string(i) + "\n";
  std::string five_devices;
  for (int d = 1; d <= 5; ++d) five_devices += std::to_string(d) + " y\na\nb\nc\nd\ne\n------\n";
  // clang-format off
  return {
      {"TooManyPorts",
       {.ports = "1 1 96 N 0 A 0\nd\n2 1 96 N 0 B 0\nd\n3 1 96 N 0 C 0\nd\n4 1 96 N 0 D 0\nd\n"
                 "5 1 96 N 0 E 0 fifth\nd\n"},
       "Port  1 Coms E3 Type consol describe..d\nPort  2 Coms E3 Type consol describe..d\n"
       "Port  3 Coms E3 Type consol describe..d\nPort  4 Coms E3 Type consol describe..d\n",
       "fifth", "Too many ports"},
      {"MaxCommPort", {.ports = "27 1 9600 N 0 A 0\nbad comm\n"}, "", "bad comm",
       "max comm port 26"},
      {"StopBits", {.ports = "1 3 9600 N 0 A 0\nbad stop\n"}, "", "bad stop",
       "Invalid number of stop bits"},
      {"BaudRate", {.ports = "1 1 19200 N 0 A 0\nbad baud\n"}, "", "bad baud", "Bad baud rate"},
      {"Parity", {.ports = "1 1 9600 X 0 A 0\nbad parity\n"}, "", "bad parity",
       "Parity not N, E, or O"},
      {"Letter", {.ports = "1 1 9600 N 0 M 0\nbad letter\n"}, "", "bad letter",
       "Bad reference letter for port"},
      {"LetterUsed", {.ports = "1 1 9600 N 0 A 0\nd\n2 1 9600 N 0 a 0\nsame letter\n"},
       "Port  1 Coms E3 Type consol describe..d\n", "same letter",
       "Port reference letter allready used"},
      {"CommsPortUsed", {.ports = "1 1 9600 N 0 A 0\nd\n1 1 9600 N 0 B 0\nsame port\n"},
       "Port  1 Coms E3 Type consol describe..d\n", "same port", "Comms port allready used"},
      {"BadType", {.ports = "1 1 9600 N 7 A 0\nbad type\n"}, "Port  1 Coms E3 Type ",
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
    if (name.find('/') != std::string::npos) std::filesystem::create_directories(dir / "sub");
    write_file(dir / name, text);
  }
  const std::string old_file = "\x05"s + std::string(1999, '\0') + "old";
  write_file(dir / "ZQKCNF.BIN", old_file);
  const auto before = list_dir(dir.path());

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
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(read_file(dir / "ZQKCNF.BIN"), old_file);
  EXPECT_EQ(list_dir(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, LanguageErrors, ::testing::ValuesIn(error_rows()),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

}  // namespace

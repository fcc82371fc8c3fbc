// ports_test.cpp - port records, modem blocks, report lines and every refusal of the port section.
#include "sections/ports.h"

#include <gtest/gtest.h>

#include <string>

#include "sections/compile_run.h"
#include "source/string_area.h"
#include "tests/compile_support.h"
#include "tests/language_source.h"

namespace {

// P.CNF has ";" as its first byte, so line 1 is the rest of that first line.
struct port_source : source_fixture {
  void source(const std::string& lines) { open_main("P.CNF", ";;\n" + lines); }
  int parse() {
    return attempt([this] { parse_ports(*run); });
  }
};

// A fresh folder and run per test; the port section is parsed alone.
class PortSection : public ::testing::Test, protected port_source {
 protected:
  const unsigned char* record(std::size_t port) {
    return area_at(*run, run->header.port_record_offsets[port]);
  }
};

TEST(BaudCode, FirstTwoCharactersPickTheRow) {
  const struct {
    const char* token;
    int code;
  } rows[] = {
      {"110", 0},  {"150", 1},  {"300", 2},    {"600", 3},    {"1200", 4}, {"2400", 5},
      {"4800", 6}, {"9600", 7}, {"12", 4},     {"1234", 4},   {"96XY", 7}, {"19200", -1},
      {"1", -1},   {"", -1},    {"38400", -1}, {"57600", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(baud_code(row.token), row.code);
  }
}

// One port line with the description "Desc" and the default port A; the record
// fields and the printed report line.
TEST(PortLine, RecordFieldsAndReportLine) {
  const struct {
    std::string line;
    unsigned comms_port;
    unsigned line_setting;
    unsigned port_type;
    unsigned type_word;
    unsigned type_byte;
    unsigned seventh;
    const char* report;
  } rows[] = {
      {port_line("1 1 9600 N 0 A"), 0, 0xE3, 0, 300, 7, 0,
       "Port  1 Coms E3 Type consol describe..Desc\n"},
      {"2 2 2400 E 1 A 5", 1, 0xBF, 1, 300, 8, 5,
       "Port  2 Coms BF Type host mode TNC describe..Desc\n"},
      {"3 1 110 O 2 A", 2, 0x0B, 2, 300, 1, 0,
       "Port  3 Coms 0B Type tnc2 type tnc describe..Desc\n"},
      {"4 1 12 none 4 a 300", 3, 0x83, 4, 1024, 15, 44,
       "Port  4 Coms 83 Type Memory resident PIPE describe..Desc\n"},
      {port_line("5 1 1200 n 5 A"), 4, 0x83, 5, 300, 0, 0,
       "Port  5 Coms 83 Type kiss mode TNC describe..Desc\n"},
      {port_line("6 1 1234 ODD 6 A"), 5, 0x8B, 6, 270, 4, 0,
       "Port  6 Coms 8B Type WA8DED type TNC describe..Desc\n"},
      {port_line("26 2 4800 EVEN 0 A") + " extra tokens", 25, 0xDF, 0, 300, 7, 0,
       "Port 26 Coms DF Type consol describe..Desc\n"},
      {port_line("0 1 300 N 0 A"), 99, 0x43, 0, 300, 7, 0,
       "Port  0 Coms 43 Type consol describe..Desc\n"},
      // A negative comm port means none; it is printed as an unsigned 16-bit number.
      {port_line("-1 1 150 N 0 A"), 99, 0x23, 0, 300, 7, 0,
       "Port 65535 Coms 23 Type consol describe..Desc\n"},
      // The port type is stored in 8 bits before it is tested: 256 is a console.
      {"1 1 600 N 256 A -1", 0, 0x63, 0, 300, 7, 255,
       "Port  1 Coms 63 Type consol describe..Desc\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    port_source s;
    s.source(row.line + "\nDesc\n------\nA\n");
    ASSERT_EQ(s.parse(), 0) << s.run.output();

    EXPECT_EQ(s.run->header.port_record_offsets[0], 1);  // the first record opens the area
    const unsigned char* r = area_at(*s.run, 1);
    EXPECT_EQ(get_u16(r + 0), row.type_word);
    EXPECT_EQ(get_u8(r + 2), 'A');  // reference_letter, a small a taken as its capital
    EXPECT_EQ(get_u8(r + 3), row.comms_port);
    EXPECT_EQ(get_u16(r + 4), row.line_setting);  // high byte 0
    EXPECT_EQ(get_u8(r + 6), row.port_type);
    EXPECT_EQ(get_u8(r + 7), row.type_byte);
    EXPECT_EQ(get_u8(r + 8), row.seventh);
    EXPECT_EQ(get_u16(r + 9), 17);  // the offset just past "Desc" at 12
    EXPECT_EQ(s.run->header.port_description_offsets[0], 12);
    EXPECT_EQ(s.run->area_used, 17);
    EXPECT_EQ(s.run->header.port_count, 1);
    EXPECT_EQ(s.run->header.channel_count, 16);
    EXPECT_EQ(s.run->header.default_port_letter, 'A');
    EXPECT_EQ(s.run.output(), std::string(row.report) + "maximum Channels 16, maximum devices 1\n");
  }
}

// Every refusal of the section with the whole report it prints. The port line's fields
// are tested after the description is read, so their errors name the description's line.
TEST(PortLine, RefusalsWithTheirWholeReport) {
  const std::string desc = port_line("1 1 9600 N 0 A") + "\nfirst\n";
  const struct {
    const char* name;
    std::string lines;
    std::string report;
  } rows[] = {
      {"baud", port_line("1 1 19200 N 0 A") + "\nDesc\n------\nA\n",
       "Major error in line 3.of file P.CNF.Bad baud rate\n"},
      {"baud missing", "1 1\nDesc\n------\nA\n",
       "Major error in line 3.of file P.CNF.Bad baud rate\n"},
      {"parity", port_line("1 1 9600 X 0 A") + "\nDesc\n",
       "Major error in line 3.of file P.CNF.Parity not N, E, or O\n"},
      {"parity missing", "1 1 9600\nDesc\n",
       "Major error in line 3.of file P.CNF.Parity not N, E, or O\n"},
      {"comm port 27", port_line("27 1 9600 N 0 A") + "\nDesc\n",
       "Major error in line 3.of file P.CNF.max comm port 26\n"},
      // Tested before the stop bits: the first failing test names the error.
      {"comm port before stop bits", "27 3 19200 X 9 Z 0\nDesc\n",
       "Major error in line 3.of file P.CNF.max comm port 26\n"},
      {"no stop bits", port_line("1 0 9600 N 0 A") + "\nDesc\n",
       "Major error in line 3.of file P.CNF.Invalid number of stop bits\n"},
      {"three stop bits", port_line("1 3 9600 N 0 A") + "\nDesc\n",
       "Major error in line 3.of file P.CNF.Invalid number of stop bits\n"},
      {"letter M", "1 1 9600 N 0 M 0\nDesc\n",
       "Major error in line 3.of file P.CNF.Bad reference letter for port\n"},
      {"letter missing", "1 1 9600 N 0\nDesc\n",
       "Major error in line 3.of file P.CNF.Bad reference letter for port\n"},
      {"letter used", desc + port_line("2 1 9600 N 0 a") + "\nsecond\n",
       "Port  1 Coms E3 Type consol describe..first\n"
       "Major error in line 5.of file P.CNF.Port reference letter allready used\n"},
      // Same letter and same comm port: the letter is tested first.
      {"letter before comm port", desc + port_line("1 1 9600 N 0 A") + "\nsecond\n",
       "Port  1 Coms E3 Type consol describe..first\n"
       "Major error in line 5.of file P.CNF.Port reference letter allready used\n"},
      {"comm port used",
       port_line("3 1 9600 N 0 A") + "\nfirst\n" + port_line("3 1 9600 N 0 B") + "\nsecond\n",
       "Port  3 Coms E3 Type consol describe..first\n"
       "Major error in line 5.of file P.CNF.Comms port allready used\n"},
      // The type is tested after its report line has begun, which stays unfinished.
      {"type 7", port_line("1 1 9600 N 7 A") + "\nDesc\n",
       "Port  1 Coms E3 Type Major error in line 3.of file P.CNF.Bad type in init\n"},
      {"type -1 stored as 255", port_line("1 1 9600 N -1 A") + "\nDesc\n",
       "Port  1 Coms E3 Type Major error in line 3.of file P.CNF.Bad type in init\n"},
      {"fifth port",
       port_line("1 1 9600 N 0 A") + "\na\n" + port_line("2 1 9600 N 0 B") + "\nb\n" +
           port_line("3 1 9600 N 0 C") + "\nc\n" + port_line("4 1 9600 N 0 D") + "\nd\n" +
           port_line("5 1 9600 N 0 E") + "\ne\n------\nA\n",
       "Port  1 Coms E3 Type consol describe..a\nPort  2 Coms E3 Type consol describe..b\n"
       "Port  3 Coms E3 Type consol describe..c\nPort  4 Coms E3 Type consol describe..d\n"
       "Major error in line 10.of file P.CNF.Too many ports\n"},
      {"no port", "------\nA\n",
       "maximum Channels 0, maximum devices 0\n"
       "Major error in line 3.of file P.CNF.Default connection PORT not in list\n"},
      {"default not a port", desc + "------\nB\n",
       "Port  1 Coms E3 Type consol describe..first\nmaximum Channels 16, maximum devices 1\n"
       "Major error in line 5.of file P.CNF.Default connection PORT not in list\n"},
      // The input ends inside the section: the empty line fails as a port line,
      // reported with the main file's last line.
      {"end of input", desc,
       "Port  1 Coms E3 Type consol describe..first\n"
       "Major error in line 3.of file P.CNF.Invalid number of stop bits\n"},
      {"end of input after four ports",
       port_line("1 1 9600 N 0 A") + "\na\n" + port_line("2 1 9600 N 0 B") + "\nb\n" +
           port_line("3 1 9600 N 0 C") + "\nc\n" + port_line("4 1 9600 N 0 D") + "\nd\n",
       "Port  1 Coms E3 Type consol describe..a\nPort  2 Coms E3 Type consol describe..b\n"
       "Port  3 Coms E3 Type consol describe..c\nPort  4 Coms E3 Type consol describe..d\n"
       "Major error in line 9.of file P.CNF.Too many ports\n"},
      {"end of input before the default port", desc + "------\n",
       "Port  1 Coms E3 Type consol describe..first\nmaximum Channels 16, maximum devices 1\n"
       "Major error in line 4.of file P.CNF.Default connection PORT not in list\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    port_source s;
    s.source(row.lines);
    EXPECT_EQ(s.parse(), 1);
    EXPECT_EQ(s.run.output(), row.report);
  }
}

TEST_F(PortSection, ErrorInAnIncludedFileNamesThatFile) {
  write_file(dir / "PORTS.CNF", "; ports of the board\n" + port_line("1 1 9600 N 0 A") +
                                    "\nConsole\n\n" + port_line("2 1 1200 n 2 B") +
                                    "\nTNC on COM2\n" + port_line("3 1 19200 N 2 C") +
                                    "\nToo fast\n------\nA\n");
  source("#include PORTS.CNF\n");
  EXPECT_EQ(parse(), 1);
  EXPECT_EQ(run.output(),
            "Port  1 Coms E3 Type consol describe..Console\n"
            "Port  2 Coms 83 Type tnc2 type tnc describe..TNC on COM2\n"
            "Major error in line 8.of file PORTS.CNF.Bad baud rate\n");
}

TEST_F(PortSection, FourPortsWithAModemBlockAndTheDefaultPort) {
  source(port_line("1 1 9600 N 0 A") +
         "\n"
         "Console\n"
         "2 2 2400 E 3 B 7\n"
         "Phone line\n"
         "ATZ|\n"
         "ATDT\n"
         "CONNECT\tcut at the tab\n"
         "NO CARRIER\n"
         "RING\n"
         "ATA\n"
         "300 the number line, low 8 bits kept\n" +
         port_line("0 1 9600 N 4 C") +
         "\n"
         "Pipe\n"
         "-3 1 1200 N 5 L 1\n"
         "KISS\n"
         "------ end of the ports\n"
         "b default port\n"
         "next section\n");
  ASSERT_EQ(parse(), 0) << run.output();
  EXPECT_EQ(run.output(),
            "Port  1 Coms E3 Type consol describe..Console\n"
            "Port  2 Coms BF Type Hayes or Serial type describe..Phone line\n"
            "Port  0 Coms E3 Type Memory resident PIPE describe..Pipe\n"
            "Port 65533 Coms 83 Type kiss mode TNC describe..KISS\n"
            "maximum Channels 64, maximum devices 4\n");
  const config_header& h = run->header;
  EXPECT_EQ(h.port_count, 4);
  EXPECT_EQ(h.channel_count, 64);
  EXPECT_EQ(h.default_port_letter, 'B');

  // The area in order: record, description; for type 3 the modem block, then its texts.
  EXPECT_EQ(h.port_record_offsets[0], 1);
  EXPECT_EQ(h.port_description_offsets[0], 12);  // "Console" to 19
  EXPECT_EQ(get_u16(record(0) + 9), 20);         // where the next item starts
  EXPECT_EQ(h.port_record_offsets[1], 20);
  EXPECT_EQ(h.port_description_offsets[1], 31);  // "Phone line" to 41
  const std::uint16_t block = get_u16(record(1) + 9);
  EXPECT_EQ(block, 42);  // the modem block follows the description
  const unsigned char* m = area_at(*run, block);
  EXPECT_EQ(get_u16(m + 0), 0);  // reserved
  const char* texts[] = {"ATZ\r", "ATDT", "CONNECT", "NO CARRIER", "RING", "ATA"};
  std::uint16_t expected_at = 57;  // the six texts follow the block's 15 bytes
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(get_u16(m + 2 + 2 * k), expected_at);
    EXPECT_EQ(text_at(get_u16(m + 2 + 2 * k)), texts[k]);
    expected_at = static_cast<std::uint16_t>(expected_at + std::string(texts[k]).size() + 1);
  }
  EXPECT_EQ(get_u8(m + 14), 300 & 0xFF);  // modem_number
  EXPECT_EQ(get_u16(record(1) + 0), 1024);
  EXPECT_EQ(get_u8(record(1) + 7), 1);
  EXPECT_EQ(get_u8(record(1) + 8), 7);
  EXPECT_EQ(h.port_record_offsets[2], expected_at);  // the number line appends nothing
  EXPECT_EQ(get_u8(record(2) + 3), 99);
  EXPECT_EQ(get_u8(record(3) + 3), 99);  // any number of ports may have no comm port
  EXPECT_EQ(get_u8(record(3) + 2), 'L');
  EXPECT_EQ(get_u16(record(3) + 9), run->area_used);

  // The section leaves the source at the line after the default port.
  ASSERT_TRUE(next_line(*run));
  EXPECT_STREQ(run->line_buffer, "next section\n");
}

TEST_F(PortSection, EndMarkWhereADescriptionIsDueGivesNoTextAndGoesOn) {
  source(port_line("1 1 9600 N 0 A") + "\n------\n------\nA\n");
  ASSERT_EQ(parse(), 0) << run.output();
  EXPECT_EQ(run->header.port_description_offsets[0], 0);
  EXPECT_EQ(run->header.port_count, 1);
  EXPECT_EQ(run.output(),
            "Port  1 Coms E3 Type consol describe..\nmaximum Channels 16, maximum devices 1\n");
}

TEST_F(PortSection, ModemBlockOfSixLinesTakesTheNextPortLineAsItsNumber) {
  source(port_line("1 1 9600 N 3 A") + "\nModem\nt1\nt2\nt3\nt4\nt5\nt6\n" +
         port_line("2 1 9600 N 0 B") +
         "\n"
         "Console\n"
         "------\n"
         "A\n");
  // "Console" is then taken as a port line, whose missing stop bits stop the section.
  EXPECT_EQ(parse(), 1);
  EXPECT_EQ(get_u8(area_at(*run, get_u16(record(0) + 9)) + 14), 2);
  EXPECT_EQ(run.output(),
            "Port  1 Coms E3 Type Hayes or Serial type describe..Modem\n"
            "Major error in line 12.of file P.CNF.Invalid number of stop bits\n");
}

}  // namespace

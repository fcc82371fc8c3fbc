// language_e2e_test.cpp - the whole configuration language through the built zqksetup.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/compile_support.h"
#include "tests/language_source.h"

namespace {

using namespace std::string_literals;

// Compiles small sources with the zqksetup program and checks the bytes of the ZQKCNF.BIN it
// writes. A test sets the parts of language_source it is about; compile() writes the source into
// the fixture's folder, runs the program, checks status and report, and hands back the file. The
// tests then read fixed places in the 1078-byte header and follow the 16-bit offsets stored there
// into the area behind it. Those offsets count from the area's start, so a raw read through u8 or
// u16 adds 1078, while text() is given the offset as it stands.
const std::string zqksetup = ZQKSETUP_PATH;

// A board folder holding the data files the source names, so a good run creates none.
class LanguageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 11; ++k) write_file(dir_ / ("F" + std::to_string(k) + ".DAT"), "keep");
  }

  // Compiles s; on success returns the compiled file, after checking its length.
  compiled_file compile(const language_source& s, const std::string& expected_output) {
    write_file(dir_ / "ZQK.CNF", source_text(s));
    const program_result check = run_program(zqksetup, {"--check"}, dir_.path());
    const program_result result = run_program(zqksetup, {}, dir_.path());
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, expected_output + closing_lines);
    EXPECT_EQ(result.errors, plain_run_says(check.errors));
    // With no file written the caller gets empty bytes, which is why a test asserts on
    // bytes.empty() before it reads an offset.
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
  // This range is five device records of 27 bytes (48 + 135 = 183) and then 28 time events of 6
  // bytes (183 + 168 = 351), all zero when the source gives none.
  for (unsigned at = 48; at < 183 + 28 * 6; ++at) EXPECT_EQ(file.u8(at), 0u) << at;
  EXPECT_EQ(file.u8(1077), 'A');  // default_port_letter
}

// The setting packs the baud rate in bits 7 to 5, the parity in bits 4 and 3 and the second stop
// bit in bit 2, with both low bits set: 2400 E with two stop bits is 101 11 1 11, or BF.
TEST_F(LanguageRun, ComsSettingByte) {
  const struct {
    std::string line;
    unsigned coms;
    const char* printed;
  } rows[] = {
      {port_line("1 1 9600 N 0 A"), 0xE3, "Port  1 Coms E3 Type consol"},
      {port_line("2 2 2400 E 0 A"), 0xBF, "Port  2 Coms BF Type consol"},
      {port_line("3 1 110 odd 0 A"), 0x0B, "Port  3 Coms 0B Type consol"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    const compiled_file file =
        compile({.ports = row.line + "\nConsole port\n"s},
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
    // A std::string with the s suffix keeps the zeros inside a table. The ABCDEF row joins two
    // literals because \x61 written right before those letters would be read as one long hex
    // escape.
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
    // A name takes six bytes, cut or filled with zeros, and one zero byte closes the table. So
    // abcdefgh leaves ABCDEF and the closing zero, while EAST is followed by two filling zeros and
    // the closing one.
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
  // A device record is a number byte, a flags byte, five text offsets and five responses, each a
  // text offset and a number byte: 1 + 1 + 10 + 15 = 27 bytes.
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
  // The count is the highest message number plus one, 7 + 1, not the two messages given.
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
  // The fourth field keeps its low byte: 320 is 0x140 and is stored as 0x40. Here the last two
  // bytes are a text offset, where the first event holds its letter X directly.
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
    // The field is six bytes, 352 to 357, so a six-letter name fills it without a closing zero and
    // must not spill into slot 0.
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
  const compiled_file file =
      compile({.ports = port_line("1 1 9600 N 3 B") + "\nModem\nt1\nt2\nt3\nt4\nt5\nt6\n9\n" +
                        port_line("0 1 1200 N 0 A") + "\nConsole\n",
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
  // Offsets nest: the header's slot gives the record, the record's word at 9 gives the block, and
  // the block's word at 2 gives a text, each counted from 1078.
  const unsigned modem_block = file.u16(1078 + modem_record + 9);
  EXPECT_EQ(file.text(file.u16(1078 + modem_block + 2)), "t1");
  EXPECT_EQ(file.u8(1078 + modem_block + 14), 9u);
  // Each item starts after the one the source gives before it.
  const unsigned order[] = {
      modem_record,     file.u16(606),     file.u16(598 + 2), file.u16(616),     file.u16(634),
      file.u16(628),    file.u16(651),     file.u16(614),     file.u16(183 + 4), file.u16(32),
      file.u16(48 + 2), file.u16(48 + 12), file.u16(358 + 2), file.u16(14),
  };
  // The comparison is strict, so an item left out, with offset 0, fails as surely as one out of
  // place.
  for (std::size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
}

}  // namespace

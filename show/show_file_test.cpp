// show_file_test.cpp - the structure check, the listing and values no source can give.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "layout/area_records.h"
#include "show/show_test_support.h"
#include "tests/language_source.h"

namespace {

// Two ports (the second a modem), an event with a text, a swop line, a device type with a
// response and two messages: one of every kind of item the area holds.
const std::string fixture_source =
    source_text(
        {.ports = port_line("1 1 9600 N 0 A") +
                  "\nConsole\n"
                  "2 2 2400 E 3 B 9\nModem\nATZ|\nATA|\nCONNECT\nATH|\nNO CARRIER\n------\n5\n",
         .default_port = "B\n",
         .files = "USERS.DAT\nF1\nF2\nF3\nF4\nTEMP.DAT\nF6\nF7\nF8\nF9\nIDENT.DAT\n",
         .numbers = "100\n30\n14\n60\n7\n300\n301\n302\n-1\n",
         .after_numbers = "after\n",
         .at_bulletin = "gbr\n",
         .flags = "Y\nN\nY\n",
         .events = "1 12 30 10 x\n0 3 0 64 \"net, now\"\n",
         .swop = "@ north south\n",
         .devices = "3 y\nATZ|\nATDT\n+++\nATH0\nHayes\n1 CONNECTED\n------\n",
         .ends_after = "devices"}) +
    "------\n7 seven\n3 three\n";

// Compiles the fixture afresh on each call. The check is EXPECT, not ASSERT, because ASSERT can
// only return from a void function; after a failed compile the returned bytes are empty, so a
// caller should still test what it got before editing it.
std::string fixture_bytes() {
  const compile_result compiled = compile_source_text(fixture_source);
  EXPECT_EQ(compiled.status, 0) << compiled.report;
  return compiled.bytes;
}

// Reads the size the header claims, not the real length of the string. The two differ once a row
// has added or removed bytes, and the "cut short" and "one byte too many" rows build their
// messages on that difference.
unsigned area_size_of(const std::string& bytes) { return u16_at(bytes, header_offset::area_size); }

// File offset of the byte at an area offset.
std::size_t in_area(unsigned offset) { return config_header_bytes + offset; }

// One row of either table below. The function first edits its copy of the good file and only then
// builds the message, so offsets and sizes in the text are those of the damaged file. In the first
// table the message is the whole refusal after the file name; in the second it is the reason that
// follows "cannot come from any source line: ".
struct damage {
  const char* what;
  // Damages the file and gives the refusal expected for it.
  std::function<std::string(std::string&)> apply;
};

// Each row breaks one structural rule in a fresh copy of a file that passes, so a refusal can only
// come from that row's damage. Rows that need an offset derive it from the area size in the
// header, which is 7245 for this fixture, and so keep working if the fixture grows.
TEST(CheckConfigFile, RefusesDamagedAndForeignFilesWithOneLine) {
  const damage rows[] = {
      {"empty file",
       [](std::string& b) {
         // With no bytes at all, the length has to be refused before any header field is read.
         b.clear();
         return std::string(
             "too short for a compiled configuration: 0 bytes, the header alone is 1078");
       }},
      {"shorter than a header",
       [](std::string& b) {
         // One byte below the 1078 of the header, the longest file that is still too short.
         b.resize(1077);
         return std::string(
             "too short for a compiled configuration: 1077 bytes, the header alone is 1078");
       }},
      {"wrong version",
       [](std::string& b) {
         b[0] = 4;
         return std::string("not a compiled configuration of format 5 (format version 4)");
       }},
      {"wrong header size",
       [](std::string& b) {
         // Only the field changes. The file keeps its true length, so the refusal must come from
         // comparing the field itself.
         set_u16(b, header_offset::header_size, 1000);
         return std::string("header size 1000, not 1078");
       }},
      {"cut short by one byte",
       [](std::string& b) {
         // The header still promises 7245 area bytes, so 8322 bytes are left where 1078 + 7245 =
         // 8323 are due; hence size() + 1 as the expected total.
         b.pop_back();
         return "cut short: " + std::to_string(b.size()) + " bytes, the header gives 1078 + " +
                std::to_string(area_size_of(b)) + " area bytes = " + std::to_string(b.size() + 1);
       }},
      {"one byte too many",
       [](std::string& b) {
         b += 'x';
         return std::to_string(b.size()) + " bytes, 1 more than the header's 1078 + " +
                std::to_string(area_size_of(b)) + " area bytes";
       }},
      {"port count above four",
       [](std::string& b) {
         // The header has four port slots, so 5 is the smallest count that would lead a reader
         // beyond them.
         b[header_offset::port_count] = 5;
         return std::string("port count 5, at most 4");
       }},
      {"port record past the end",
       [](std::string& b) {
         // The offset 7240 lies inside the area, but an 11-byte record there would end at 7251.
         // The row shows that the whole record must fit, not just its first byte.
         const unsigned at = area_size_of(b) - 5;
         set_u16(b, header_offset::port_record_offsets, at);
         return "port 1 at area offset " + std::to_string(at) +
                " (11 bytes) runs past the end of the " + std::to_string(area_size_of(b)) +
                "-byte area";
       }},
      {"modem block past the end",
       [](std::string& b) {
         // Offsets in the header are two bytes wide, so + 2 selects port 2, the one port of the
         // fixture with a modem block.
         const unsigned record = u16_at(b, header_offset::port_record_offsets + 2);
         const unsigned at = area_size_of(b) - 1;
         // The last byte of the area is a valid offset, yet 14 of the block's 15 bytes would lie
         // outside.
         set_u16(b, in_area(record) + port_field::modem_block_offset, at);
         return "port 2 modem block at area offset " + std::to_string(at) +
                " (15 bytes) runs past the end of the " + std::to_string(area_size_of(b)) +
                "-byte area";
       }},
      {"modem text not terminated",
       [](std::string& b) {
         // Follows the chain a reader takes: header slot to port record, record to modem block,
         // block to text slot. Slot index 2 is text 3 in the message, which counts from 1.
         const unsigned record = u16_at(b, header_offset::port_record_offsets + 2);
         const unsigned block = u16_at(b, in_area(record) + port_field::modem_block_offset);
         const unsigned at = area_size_of(b) - 1;
         // The last byte of the file was a zero of the mail mat. Overwriting it leaves no
         // terminator between the text's offset and the end of the area, while the offset itself
         // stays in range.
         b.back() = 'x';
         set_u16(b, in_area(block) + modem_field::texts + 2 * 2, at);
         return "port 2 modem text 3 at area offset " + std::to_string(at) +
                " is not terminated inside the area";
       }},
      {"unused port slot pointing past the end",
       [](std::string& b) {
         // The fixture has two ports, so index 3 is a slot that no port uses. Its offset must be
         // checked all the same, because the count alone does not keep a bad offset out of the
         // header.
         const unsigned at = area_size_of(b) + 1;
         set_u16(b, header_offset::port_description_offsets + 2 * 3, at);
         return "unused port slot 4 description area offset " + std::to_string(at) +
                " lies past the end of the " + std::to_string(area_size_of(b)) + "-byte area";
       }},
      {"device line text past the end",
       [](std::string& b) {
         // An offset equal to the area size is the first one outside: with 7245 bytes the last
         // valid offset is 7244.
         const unsigned at = area_size_of(b);
         set_u16(b, header_offset::device_types + device_field::device_line_text, at);
         return "device type 1 line text at area offset " + std::to_string(at) +
                " lies past the end of the " + std::to_string(at) + "-byte area";
       }},
      {"message offset past the end",
       [](std::string& b) {
         // Messages are indexed by their own number from 0, unlike ports and events, so message 7
         // sits in slot 7 with no shift by one.
         const unsigned at = area_size_of(b);
         set_u16(b, header_offset::message_offsets + 2 * 7, at);
         return "message 7 at area offset " + std::to_string(at) + " lies past the end of the " +
                std::to_string(at) + "-byte area";
       }},
      {"text not terminated",
       [](std::string& b) {
         const unsigned at = area_size_of(b) - 3;
         // Replaces three bytes by three, so the file keeps its length and the size check cannot
         // refuse it before the text check is reached.
         b.replace(b.size() - 3, 3, "abc");
         set_u16(b, header_offset::text_after_numbers, at);
         return "text after numbers at area offset " + std::to_string(at) +
                " is not terminated inside the area";
       }},
      {"response text not terminated",
       [](std::string& b) {
         const unsigned at = area_size_of(b) - 1;
         b.back() = 'x';
         // The first response is enough: its one byte is the overwritten last byte of the area,
         // and no zero follows it.
         set_u16(b, header_offset::device_types + device_field::input_responses, at);
         return "device type 1 response 1 at area offset " + std::to_string(at) +
                " is not terminated inside the area";
       }},
      {"time event count above 28",
       [](std::string& b) {
         // One above the 28 event records the header holds.
         b[header_offset::time_event_count] = 29;
         return std::string("time event count 29, at most 28");
       }},
      {"event text past the end",
       [](std::string& b) {
         const unsigned at = area_size_of(b) + 100;
         // Skips one whole record to reach the second event. That event has action 64, whose
         // argument is an offset to a text; the first has action 10, whose argument is a character
         // and would not be checked as an offset.
         set_u16(b, header_offset::time_events + time_event_record_bytes +
                        time_event_field::event_argument, at);
         return "time event 2 argument at area offset " + std::to_string(at) +
                " lies past the end of the " + std::to_string(area_size_of(b)) + "-byte area";
       }},
      {"swop table not ended",
       [](std::string& b) {
         // Two entries whose second would run past the last byte.
         b.replace(b.size() - 8, 8, "\x61NORTH\0\x61", 8);
         // The explicit length 8 is needed because the literal holds a zero byte. The first entry
         // takes seven bytes, a flag byte and a six-byte field, so the second starts on the last
         // byte of the area with no room for its field. No zero flag byte has ended the table by
         // then.
         set_u16(b, header_offset::swop_table_offset, area_size_of(b) - 8);
         return std::string("swop table is not ended inside the area");
       }},
      {"working table past the end",
       [](std::string& b) {
         // At 7235 only ten of the table's 604 bytes are left.
         const unsigned at = area_size_of(b) - 10;
         set_u16(b, header_offset::mail_mat_offset, at);
         return "mail mat at area offset " + std::to_string(at) +
                " (604 bytes) runs past the end of the " + std::to_string(area_size_of(b)) +
                "-byte area";
       }},
  };
  const std::string good = fixture_bytes();
  // If the undamaged file were refused, every row would fail for the wrong reason, so the test
  // stops here.
  ASSERT_TRUE(show_bytes(good, false).accepted);
  for (const damage& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bytes = good;
    // This call both damages the copy and yields the text, so it has to come before show_bytes
    // reads the copy.
    const std::string expected = "ZQKCNF.BIN: " + row.apply(bytes);
    const shown listing = show_bytes(bytes, false);
    EXPECT_FALSE(listing.accepted);
    // Compares the complete output, which also proves that nothing of a listing was printed before
    // the refusal.
    EXPECT_EQ(listing.output, expected);
    // Asking for the source must give the same refusal, since the check runs before either writer
    // is chosen.
    EXPECT_EQ(show_bytes(bytes, true).output, expected);
  }
}

// Pins the whole listing as one text. The offsets in it follow from the layout: port 1 at 1 takes
// 11 bytes, "Console" with its zero takes 8, so port 2 starts at 20; another 11 and the 6 of
// "Modem" put the modem block at 37. The working tables follow one another up to the area size:
// 270 + 3311 = 3581, + 300 = 3881, + 60 = 3941, + 2700 = 6641, + 604 = 7245. Changing the fixture
// or a record size therefore moves many of these numbers at once.
TEST(ListConfigFile, ShowsEverySectionInSourceOrder) {
  const shown listing = show_bytes(fixture_bytes(), false);
  ASSERT_TRUE(listing.accepted) << listing.output;
  // File ids from a clock of 0, as an in-process compile leaves it.
  EXPECT_EQ(listing.output,
            "ZQKCNF.BIN: format 5, 1078-byte header, 7245-byte area, unconverted mail 0\n"
            "Ports: 2, 32 channels, default port \"B\"\n"
            "  port 1 at 1: comm port 1, 1 stop bit, 9600 baud, parity N (setting E3), type 0 "
            "consol, letter \"A\", seventh value 0, type word 300, type byte 7\n"
            "    description \"Console\"\n"
            "  port 2 at 20: comm port 2, 2 stop bits, 2400 baud, parity E (setting BF), type 3 "
            "Hayes or Serial type, letter \"B\", seventh value 9, type word 1024, type byte 1\n"
            "    description \"Modem\"\n"
            "    modem block at 37, number 5\n"
            "      text 1 \"ATZ\\r\"\n"
            "      text 2 \"ATA\\r\"\n"
            "      text 3 \"CONNECT\"\n"
            "      text 4 \"ATH\\r\"\n"
            "      text 5 \"NO CARRIER\"\n"
            "      text 6 (none)\n"
            "General settings\n"
            "  words \"w1\" \"w2\" \"w3\"\n"
            "  text 1 \"text 1\"\n"
            "  text 2 \"text 2\"\n"
            "  text 3 \"text 3\"\n"
            "  text 4 \"text 4\"\n"
            "  text 5 \"text 5\"\n"
            "  text 6 \"text 6\"\n"
            "  file table\n"
            "     0 id BE39BE38 \"USERS.DAT\" (user file)\n"
            "     1 id E981E983 \"F1\"\n"
            "     2 id D87ED87D \"F2\"\n"
            "     3 id BB94BB90 \"F3\"\n"
            "     4 id 86B486B1 \"F4\"\n"
            "     5 id EA04EA02 \"TEMP.DAT\" (temp file)\n"
            "     6 id A61DA61A \"F6\"\n"
            "     7 id E304E30C \"F7\"\n"
            "     8 id C0ABC0A2 \"F8\"\n"
            "     9 id F009F003 \"F9\"\n"
            "    10 id F542F549 \"IDENT.DAT\" (ident file)\n"
            "  ident file 100 kilobytes\n"
            "  kill days: normal 30, private 14, bulletin 60; private keep days 7\n"
            "  prime1 300, prime2 301, mail mat size 302\n"
            "  number after mail mat -1\n"
            "  text after numbers \"after\"\n"
            "  at-bulletin replacement \"GBR\"\n"
            "  master flags $00000005\n"
            "Time events: 2\n"
            "   1: day 1, 12:30, action 10, argument \"X\" (0058)\n"
            "   2: day 0, 03:00, action 64, argument \"NET, NOW\"\n"
            "Swop table at 205: 1 entry\n"
            "   1: flags 71 \"NORTH\" \"SOUTH\", marks @ (@ is set on any line without > or <)\n"
            "Device types: 1\n"
            "  1: number 3, flags 1 (Y)\n"
            "    text 1 \"ATZ\\r\\n\"\n"
            "    text 2 \"ATDT\\n\"\n"
            "    text 3 \"+++\\n\"\n"
            "    text 4 \"ATH0\\n\"\n"
            "    line text \"Hayes\"\n"
            "    response 1 \"CONNECTED\"\n"
            "Messages: count 8\n"
            "    3 \"three\"\n"
            "    7 \"seven\"\n"
            "Working tables\n"
            "  prime2 table at 270, 3311 bytes\n"
            "  300-byte block at 3581, 300 bytes\n"
            "  60-byte block at 3881, 60 bytes\n"
            "  prime1 table at 3941, 2700 bytes\n"
            "  mail mat at 6641, 604 bytes\n");
}

// Finds the area offset of a text in the compiled file.
unsigned offset_of(const std::string& bytes, const std::string& text) {
  // Starts behind the header so that header bytes cannot match by chance. The first occurrence
  // wins, so the text must not appear earlier inside another one. The result is an area offset;
  // callers pass it through in_area before indexing the file.
  const std::size_t at = bytes.find(text, config_header_bytes);
  EXPECT_NE(at, std::string::npos) << text;
  return static_cast<unsigned>(at - config_header_bytes);
}

// These rows keep the structure valid, so the file is accepted and the damage shows up as a
// reported value instead of a refusal. Each row is checked in the source output and again in the
// listing, which must agree on both the wording and the number of problems.
TEST(WriteConfigSource, NamesEachValueNoSourceLineCanGive) {
  const damage rows[] = {
      {"unconverted mail",
       [](std::string& b) {
         b[header_offset::unconverted_mail] = 1;
         return std::string("unconverted mail 1; the compiler writes 0, and the board sets it");
       }},
      {"reserved header byte",
       [](std::string& b) {
         b[12] = 7;
         return std::string("header byte 12 is 7, and nothing writes it");
       }},
      {"bar in a line text",
       [](std::string& b) {
         // Overwrites one character in place. The length of the text is unchanged, so no offset
         // after it moves and only the character is wrong.
         b[in_area(offset_of(b, "Console"))] = '|';
         return std::string(
             "port 1 description: it holds a '|', which the compiler turns into CR");
       }},
      {"tab in a word",
       [](std::string& b) {
         b[in_area(offset_of(b, "w2")) + 1] = '\t';
         return std::string(
             "word 2: it holds a blank, a ';', a control byte or a byte above 127, "
             "where the compiler cuts the word");
       }},
      {"device text without its line feed",
       [](std::string& b) {
         // The text is stored as "ATDT" and a line feed, so index 4 is the line feed. The zero
         // after it stays, which keeps the text terminated and the structure valid.
         b[in_area(offset_of(b, "ATDT\n")) + 4] = 'X';
         return std::string("device type 1 text 2: it does not end with a line feed");
       }},
      {"lower case in a swop field",
       [](std::string& b) {
         // The source gives "north" in lower case and the file holds it in upper case, so the
         // search is for the stored form.
         b[in_area(offset_of(b, "NORTH"))] = 'n';
         return std::string(
             "swop entry 1: it holds lower-case letters, which the compiler upper-cases");
       }},
      {"carriage return in a message",
       [](std::string& b) {
         b[in_area(offset_of(b, "three")) + 2] = '\r';
         return std::string("message 3: it holds a carriage return, which the compiler drops");
       }},
      {"wrong message count",
       [](std::string& b) {
         // The count is one more than the highest message number: message 7 gives 8.
         b[header_offset::message_count] = 9;
         return std::string("message count 9, where the messages give 8");
       }},
      {"text after the last message that nothing names",
       [](std::string& b) {
         const unsigned at = u16_at(b, header_offset::message_offsets + 2 * 3);
         // Clears message 3 and not message 7, because losing the highest number would also make
         // the count wrong. The text itself stays in the area with nothing pointing to it.
         set_u16(b, header_offset::message_offsets + 2 * 3, 0);
         return "a text at area offset " + std::to_string(at) +
                " after the last message, referred to by nothing";
       }},
      {"message in the middle of a text",
       [](std::string& b) {
         // One byte further on, the slot points at "even" inside "seven": a terminated text in
         // range, so only its starting place is wrong.
         const unsigned at = u16_at(b, header_offset::message_offsets + 2 * 7) + 1;
         set_u16(b, header_offset::message_offsets + 2 * 7, at);
         return "message 7 at area offset " + std::to_string(at) +
                " is not where a message text begins";
       }},
      {"port type above 6",
       [](std::string& b) {
         b[in_area(u16_at(b, header_offset::port_record_offsets)) + port_field::port_type] = 7;
         return std::string("port 1: port type 7");
       }},
      {"two ports with one letter",
       [](std::string& b) {
         // Port 2 was the default port "B", so this damage also leaves the default letter without
         // a port. One edit can thus cause several problems, which is why the test asks for at
         // least one.
         b[in_area(u16_at(b, header_offset::port_record_offsets + 2)) + port_field::reference_letter] = 'A';
         return std::string("port 2: the reference letter of port 1");
       }},
      {"parity code 2",
       [](std::string& b) {
         // The stored setting is E3, with parity N. Setting one more bit gives F3, whose two
         // parity bits read 2, while speed, stop bits and data bits stay as they were.
         b[in_area(u16_at(b, header_offset::port_record_offsets)) + port_field::line_setting] = static_cast<char>(0xF3);
         return std::string("port 1: parity code 2");
       }},
      {"hour above 24",
       [](std::string& b) {
         b[header_offset::time_events + time_event_field::event_hour] = 25;
         return std::string("time event 1: day 1, hour 25, minute 30");
       }},
      {"event past the count",
       [](std::string& b) {
         // The count stays 2, so this is the first byte of a record that should be all zero.
         b[header_offset::time_events + 2 * time_event_record_bytes] = 1;
         return std::string("time event 3, stored past the event count");
       }},
      {"nonzero working table",
       [](std::string& b) {
         // The last byte of the area belongs to the mail mat, the last of the working tables.
         b.back() = 1;
         return "a nonzero byte at area offset " + std::to_string(area_size_of(b) - 1) +
                " in the working tables";
       }},
      {"nonzero working table bytes, the first one named",
       [](std::string& b) {
         // With the table at 270 this is offset 1770, well inside its 3311 bytes. Two bytes are
         // set, and the message must give the lower offset.
         const unsigned at = u16_at(b, header_offset::prime2_table_offset) + 1500u;
         b[in_area(at)] = 7;
         b[in_area(at + 3)] = 8;
         return "a nonzero byte at area offset " + std::to_string(at) + " in the working tables";
       }},
      {"prime1 below 300",
       [](std::string& b) {
         set_u16(b, header_offset::prime1, 299);
         return std::string("prime1 299, outside 300 to 32767");
       }},
  };
  const std::string good = fixture_bytes();
  const shown exact = show_bytes(good, true);
  // The baseline must be free of problems, or a row could pass because of a fault the fixture
  // already had.
  ASSERT_EQ(exact.problems, 0u) << exact.output;
  EXPECT_EQ(exact.output.find("cannot come"), std::string::npos);
  for (const damage& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bytes = good;
    // The line breaks on both sides make the search match a whole line, not a part of a longer
    // message.
    const std::string expected = "\n; cannot come from any source line: " + row.apply(bytes) + "\n";
    const shown source = show_bytes(bytes, true);
    // A row whose damage broke the structure would belong in the first table, so acceptance is
    // required before the text is searched.
    ASSERT_TRUE(source.accepted) << source.output;
    EXPECT_GE(source.problems, 1u);
    EXPECT_NE(source.output.find(expected), std::string::npos) << source.output;
    EXPECT_TRUE(source.output.ends_with(" above cannot come from any source line.\n"));
    // The listing names the same values, after its last section.
    const shown listing = show_bytes(bytes, false);
    // Both writers must count the same problems, whatever number a row produces.
    EXPECT_EQ(listing.problems, source.problems);
    const std::size_t heading = listing.output.find("\nValues that no source line can give\n");
    ASSERT_NE(heading, std::string::npos) << listing.output;
    // Cuts everything up to the first ": ", which leaves the reason and its line feed, and puts
    // the listing's two-space indent before it. Later colons, as in "port 1: port type 7", are
    // kept. The search begins at the heading, so the same words in an earlier section do not
    // count, and the heading's own line feed can precede the first entry.
    EXPECT_NE(listing.output.find("\n  " + expected.substr(expected.find(": ") + 2), heading),
              std::string::npos)
        << listing.output;
  }
}

}  // namespace

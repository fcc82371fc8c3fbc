// round_trip_corners_test.cpp - corners of the language and the example configuration
// compile, decompile and compile again to the same file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "show/show_test_support.h"
#include "tests/language_source.h"
#include "tests/test_support.h"

namespace {

// A small board, section by section, for the cases below to change one part of; its
// messages are the last lines, without an end mark.
struct board : language_source {
  // The texts member holds six lines, one for each value, and the cases that replace it keep to
  // six. One line fewer would make the next section's first line be read as a text.
  board()
      : language_source{.ports = default_port_line() + "\nConsole\n",
                        .texts = "t1\nt2\nt3\nt4\nt5\nt6\n",
                        .files = "F0\nF1\nF2\nF3\nF4\nF5\nF6\nF7\nF8\nF9\nF10\n",
                        .after_numbers = "after\n",
                        .ends_after = "devices"} {}
  // The generated part stops after the devices, so the end mark added here closes the device list.
  // The messages then run to the end of the file.
  std::string text() const { return source_text(*this) + "------\n" + messages; }
};

// The texts must begin with the device's five text lines; response lines may follow, and the mark
// ends them.
std::string device(const std::string& texts) { return "1 y\n" + texts + "------\n"; }

TEST(RoundTrip, CornersOfTheLanguage) {
  struct corner {
    const char* what;
    std::function<void(board&)> change;
  };
  const std::string long_text(254, 'L');
  const corner rows[] = {
      {"a number given twice leaves its first text to nothing",
       [](board& b) { b.messages = "5 first\n3 three\n5 second\n7\n5 third"; }},
      {"texts that begin like an include line",
       [](board& b) { b.texts = " #include x\n #include y\nt3\nt4\nt5\nt6\n"; }},
      {"'#' for comments and texts that begin with ';'",
       [](board& b) {
         // The first character sets the comment character, and the second makes the rest of that
         // line a comment. Lines that begin with ';' are then plain texts.
         b.first = "##\n";
         b.texts = ";one\n;two|\nt3\nt4\nt5\nt6\n";
         b.words = ";w\n\t\nw3\n";
       }},
      {"the comma for comments",
       [](board& b) {
         b.first = ",,\n";
         b.ports = "1,1,9600,N,0,A,0\nConsole, a line\n";
         b.events = "1,2,3,64,\"a,b\"\n";
       }},
      {"every preferred comment character begins a line",
       [](board& b) {
         // The 32 characters are shared out without a rest: 6 to the texts, 1 to the line after
         // the numbers and 25 to five devices of five texts.
         const std::string firsts = ";#*!%/=?~^`'&@$()+:<>[]{}\\_.,|AB";
         // A control character serves for comments here, which leaves all 32 free to begin a
         // value.
         b.first = "\x01\x01\n";
         b.texts.clear();
         for (std::size_t i = 0; i < 6; ++i) b.texts += firsts.substr(i, 1) + "text\n";
         b.after_numbers = firsts.substr(6, 1) + "after\n";
         b.devices.clear();
         for (std::size_t d = 0; d < 5; ++d) {
           std::string texts;
           // The index runs from 7, for the first text of the first device, to 7 + 4 * 5 + 4 = 31,
           // the last character.
           for (std::size_t i = 0; i < 5; ++i) texts += firsts.substr(7 + d * 5 + i, 1) + "x\n";
           b.devices += device(texts);
         }
       }},
      {"empty values from a tab, end marks for absent ones",
       [](board& b) {
         b.words = "\t\n------\nw3\n";
         b.texts = "\tcut\n------\nt3\nt4\nt5\n------\n";
         // After the port line come the description, the six modem texts and the modem number,
         // with end marks standing for absent texts and a tab for an empty one.
         b.ports =
             port_line("1 1 9600 N 3 A") + "\n------\n------\n\t\n|AT|\n------\nx\n------\n7\n";
       }},
      {"thirty-two master flags end without their end mark",
       [](board& b) {
         b.flags.clear();
         for (int i = 0; i < 32; ++i) b.flags += i % 3 == 0 ? "Y\n" : "N\n";
         // The full 32 flags end the list by themselves, so a mark here would be read as the next
         // section's line.
         b.flags_end.clear();
       }},
      {"an end mark for the at-bulletin line", [](board& b) { b.at_bulletin = "------\n"; }},
      {"event arguments: an open quote, a high byte, a mark",
       [](board& b) {
         b.events =
             "1 2 3 64 \"open to the end\n0 0 0 5 \"\xE9\"\n9 24 59 255 @\n1 1 1 1 \"\n";
       }},
      {"lines of exactly 254 bytes",
       [&long_text](board& b) {
         // The second text swaps its first byte for '|' and stays at 254 bytes. The message below
         // drops two bytes to make room for "1 ".
         b.texts = long_text + "\n|" + long_text.substr(1) + "\nt3\nt4\nt5\nt6\n";
         b.devices = device(long_text + "\nb\nc\nd\ne\n");
         b.messages = "1 " + long_text.substr(2) + "\n";
       }},
      {"swop lines of marks alone and fields that begin like marks",
       [](board& b) { b.swop = "> -\n& <\n-abc\n\"@x\" $\nnorth @south\n$&\"a b\"\n"; }},
      {"swop fields left open to the end of the line, after marks",
       [](board& b) { b.swop = "> X \"Y\n< \"Z\n"; }},
      {"a long event argument of word characters that need no quotes",
       [](board& b) { b.events = "9 24 59 255 " + std::string(240, '.') + "B\n"; }},
      {"an unused device type before a used one",
       [](board& b) {
         // The unused type has number 0, flag n and six marks: five for absent texts and one to
         // end its responses. The used type after it must keep its place as the second.
         b.devices = "0 n\n------\n------\n------\n------\n------\n------\n" +
                     device("a\nb\nc\nd\ne\n1 ONE\n2  TWO\n0\n-3 minus\n255 x\n");
       }},
  };
  for (const corner& row : rows) {
    SCOPED_TRACE(row.what);
    // Each case changes a fresh board, so no change carries over to the next row.
    board b;
    row.change(b);
    expect_round_trip({{"ZQK.CNF", b.text()}});
  }
}

TEST(RoundTrip, TheExampleConfiguration) {
  // The examples are read from the source tree, so an edit to either file is tried here as well.
  const std::string examples = std::string(ZQK_SOURCE_DIR) + "/examples/";
  expect_round_trip({{"ZQK.CNF", read_file(examples + "ZQK.CNF")},
                     {"PORTS.CNF", read_file(examples + "PORTS.CNF")}});
}

}  // namespace

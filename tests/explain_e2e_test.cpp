// explain_e2e_test.cpp - zqksetup --explain, run as built in fresh folders.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e_folders.h"
#include "tests/language_source.h"

namespace {

// Runs the built zqksetup with --explain in a scratch folder and checks the map it prints: file
// and line number, what the line was read as, and its text. Each test lays down ZQK.CNF before the
// run, as the command line names no source. The map is looked for on standard output and
// diagnostics on standard error, so the two are checked apart. The cases go from a clean example
// with an include, through lines read as something other than written, to a value that ends the
// run.
const std::string zqksetup = ZQKSETUP_PATH;

TEST(Explain, MapsEveryLineOfTheExampleInReadingOrder) {
  scratch_dir dir;
  lay_down_example(dir);
  // Taken between laying down the files and the run; as the names are the keys, a file added or
  // removed shows up as well as changed bytes.
  const auto before = snapshot(dir);
  const program_result result = run_program(zqksetup, {"--explain"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(snapshot(dir), before);
  // An entry of several lines also proves that they follow directly on one another: the first goes
  // from ZQK.CNF:10 into PORTS.CNF:17, the third comes back from PORTS.CNF:43 to ZQK.CNF:15.
  for (const char* line : {
           "ZQK.CNF:10: include: #include PORTS.CNF\n"
           "PORTS.CNF:17: port 1 (comm port, stop bits, baud, parity, type, letter, seventh "
           "value): 0 1 9600 N 0 A 0\n"
           "PORTS.CNF:18: port 1 description (the port's description): Console\n",
           "PORTS.CNF:34: port 2 modem number (a number for the modem): 2\n",
           "PORTS.CNF:41: the end mark that closes the port list: ------\n"
           "PORTS.CNF:43: default port (the default connection port's reference letter): C\n"
           "ZQK.CNF:15: word 1 (a word for the board program): GB7ZQK\n",
           "ZQK.CNF:54: ident file kilobytes (the ident file's size in thousands of bytes): 100\n",
           "ZQK.CNF:81: master flag 0 (Y sets it): Y\n",
           "ZQK.CNF:130: device type 1 response 3 (a number and its text): 3 NO CARRIER\n",
           "ZQK.CNF:155: message line 5 (a number from 1 to 119 and its text): 42 Unknown "
           "command, type H for help\n"
           "ZQK.CNF:156: the end mark that ends the messages: ------\n",
       }) {
    EXPECT_NE(result.output.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(result.output.ends_with("the end mark that ends the messages: ------\n"));
  // Nothing of the compiler's own report is mixed into the map.
  EXPECT_EQ(result.output.find("Master flags"), std::string::npos);
}

// Where a reader keeps less than the line, or reads it as something else, the map says so;
// a line read as written gets no such words.
TEST(Explain, ShowsTheValueReadWhereItIsNotTheLine) {
  // The flags come after the general settings, so these two lines do not move the settings
  // replaced below.
  std::string source = minimal_with([](language_source& s) { s.flags = "ZZ Y\nY\n"; });
  // The source is handed on each time; without the third argument with_line would start again from
  // the minimal source and lose the earlier changes.
  source = with_line(setting_line("general text 1"), "text\t1", source);
  source = with_line(setting_line("file table 0"), "ZZ F0.DAT", source);
  source = with_line(setting_line("normal kill days"), "2 ZZ", source);
  // The leading space is left out of the printed text, and the value still counts as read as
  // written.
  source = with_line(setting_line("private kill days"), " 2", source);
  // An end mark is how an empty text is written.
  source = with_line(setting_line("general text 3"), "------", source);
  // Finds the number by the line's text. General text 3 goes by setting_line instead, because its
  // "------" also stands as an end mark elsewhere.
  const auto at = [&source](const std::string& line) {
    return "ZQK.CNF:" + std::to_string(line_of(source, line)) + ": ";
  };
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", source);
  const program_result result = run_program(zqksetup, {"--explain"}, dir.path());
  EXPECT_EQ(result.status, 0) << result.errors;
  // The line feed closing each expected line matters: after "2" and "Y" it rules out any "(read
  // as" words.
  for (const std::string& line : {
           at("text\t1") + "general text 1 (a text for the board program): text\t1 (read as "
                           "\"text\")\n",
           at("ZZ F0.DAT") + "file table 0 (the user file's name): ZZ F0.DAT (read as \"ZZ\")\n",
           at("2 ZZ") + "normal kill days (the days before a normal message is killed): 2 ZZ "
                        "(read as 2)\n",
           at(" 2") + "private kill days (the days before a private message is killed): 2\n",
           "ZQK.CNF:" + std::to_string(setting_line("general text 3")) +
               ": general text 3 (a text for the board program): ------ (read as an empty "
               "text)\n",
           at("ZZ Y") + "master flag 0 (Y sets it): ZZ Y (read as N)\n",
           at("Y") + "master flag 1 (Y sets it): Y\n",
       }) {
    EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;
  }
}

TEST(Explain, StopsAtTheErrorWithItsDiagnostic) {
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", with_line(30, "21"));
  const program_result result = run_program(zqksetup, {"--explain"}, dir.path());
  EXPECT_EQ(result.status, 1);
  // The refused line is itself still mapped, and nothing may follow it.
  EXPECT_TRUE(
      result.output.ends_with("ZQK.CNF:29: bulletin kill days (the days before a bulletin is killed): 2\n"
                              "ZQK.CNF:30: private keep days (the days a private message is kept): 21\n"))
      << result.output;
  // Compared whole, so an extra diagnostic fails too; the caret and tilde span the two characters
  // of 21.
  EXPECT_EQ(result.errors,
            "ZQK.CNF:30:1: error: Out of range Range on Private keep days (Max 20)\n"
            "   30 | 21\n"
            "      | ^~\n"
            "ZQK.CNF:30: note: private keep days 21 is out of range 0 to 20\n"
            "ZQK.CNF:30: note: this line was read as private keep days (the days a private message "
            "is kept) (general settings, item 25)\n");
  EXPECT_FALSE(file_exists(dir / "ZQKCNF.BIN"));
}

}  // namespace

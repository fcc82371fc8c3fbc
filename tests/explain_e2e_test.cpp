// explain_e2e_test.cpp - zqksetup --explain, run as built in fresh folders.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e_folders.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;

TEST(Explain, MapsEveryLineOfTheExampleInReadingOrder) {
  scratch_dir dir;
  lay_down_example(dir);
  const auto before = snapshot(dir);
  const program_result result = run_program(zqksetup, {"--explain"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(snapshot(dir), before);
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
  std::string source = with_line(9, "text\t1");
  source = with_line(15, "ZZ F0.DAT", source);
  source = with_line(27, "2 ZZ", source);
  source = with_line(28, " 2", source);
  source = with_line(36, "GBR\nZZ Y\nY", source);
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", source);
  const program_result result = run_program(zqksetup, {"--explain"}, dir.path());
  EXPECT_EQ(result.status, 0) << result.errors;
  for (const char* line : {
           "ZQK.CNF:9: general text 1 (a text for the board program): text\t1 (read as \"text\")\n",
           "ZQK.CNF:15: file table 0 (the user file's name): ZZ F0.DAT (read as \"ZZ\")\n",
           "ZQK.CNF:27: normal kill days (the days before a normal message is killed): 2 ZZ (read "
           "as 2)\n",
           "ZQK.CNF:28: private kill days (the days before a private message is killed): 2\n",
           "ZQK.CNF:37: master flag 0 (Y sets it): ZZ Y (read as N)\n",
           "ZQK.CNF:38: master flag 1 (Y sets it): Y\n",
       }) {
    EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;
  }
}

TEST(Explain, StopsAtTheErrorWithItsDiagnostic) {
  scratch_dir dir;
  write_file(dir / "ZQK.CNF", with_line(30, "21"));
  const program_result result = run_program(zqksetup, {"--explain"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(
      result.output.ends_with("ZQK.CNF:29: bulletin kill days (the days before a bulletin is killed): 2\n"
                              "ZQK.CNF:30: private keep days (the days a private message is kept): 21\n"))
      << result.output;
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

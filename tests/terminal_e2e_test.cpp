// terminal_e2e_test.cpp - on a terminal the programs show the board's control bytes in caret
// form; redirected, the same runs print the bytes as they stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e_folders.h"
#include "tests/test_support.h"

namespace {

using namespace std::string_literals;

// A port description that sets the terminal's title, as a hostile board user would write it.
const std::string title_escape = "A\x1b]0;x";

// A compiled file whose description holds what no source line can give: every byte that
// a terminal may obey, and a UTF-8 letter whose second byte looks like a C1 control.
const std::string planted_bytes = "\x1b\x9b\x7f\xc2\x9b\x08\xc3\x9f\x01";

const std::string message_text = "x\x1b[2Jy\r\nz\rw\xc3\x9f\x9b\n";

// The folder every run starts from: a source, a compiled file carrying the planted bytes,
// a message and a bad message with an escape in its name.
void lay_down(const scratch_dir& dir) {
  write_file(dir / "ZQK.CNF", with_line(3, title_escape));
  scratch_dir compile;
  write_file(compile / "ZQK.CNF", with_line(3, "ABCDEFGHI"));
  ASSERT_EQ(run_program(ZQKSETUP_PATH, {}, compile.path()).status, 0);
  std::string bin = read_file(compile / "ZQKCNF.BIN");
  bin.replace(bin.find("ABCDEFGHI"), planted_bytes.size(), planted_bytes);
  write_file(dir / "P.BIN", bin);
  write_file(dir / "A.MSG",
             stored_message({{msg_field::to, "ALL"}, {msg_field::from, "sysop"}}, message_text));
  write_file(dir / "B\x1b[1m.MSG", "short");
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct terminal_case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string planted;  // in the redirected output as it stands
  std::string shown;    // what stands for it on the terminal
};

TEST(Terminal, ControlBytesShownOnlyOnATerminal) {
  const terminal_case cases[] = {
      {"the report", ZQKSETUP_PATH, {}, title_escape, "A^[]0;x"},
      {"--check's report", ZQKSETUP_PATH, {"--check"}, title_escape, "A^[]0;x"},
      {"zqkshow --source",
       ZQKSHOW_PATH,
       {"--source", "P.BIN"},
       planted_bytes,
       "^[M-^[^?M-^[^H\xc3\x9f^A"},
      // CR LF ends a line on the terminal as in a file; a CR alone would overwrite it.
      {"zqkdump's export", ZQKDUMP_PATH, {"A.MSG"}, message_text, "x^[[2Jy\r\nz^Mw\xc3\x9fM-^[\n"},
      // Our own CR of a line end stays; the message's CR before it does not.
      {"zqkdump --crlf",
       ZQKDUMP_PATH,
       {"--crlf", "A.MSG"},
       "x\x1b[2Jy\r\r\nz\rw\xc3\x9f\x9b\r\n",
       "x^[[2Jy^M\r\nz^Mw\xc3\x9fM-^[\r\n"},
      {"a bad message's name", ZQKDUMP_PATH, {"B*.MSG"}, "B\x1b[1m.MSG\n", "B^[[1m.MSG\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    scratch_dir piped_dir;
    scratch_dir terminal_dir;
    lay_down(piped_dir);
    lay_down(terminal_dir);
    const program_result piped = run_program(row.program, row.args, piped_dir.path());
    const auto terminal = run_on_terminal(row.program, row.args, terminal_dir.path());
    if (!terminal) GTEST_SKIP() << "no pseudo-terminal can be had here";
    ASSERT_NE(piped.output.find(row.planted), std::string::npos) << piped.output;
    EXPECT_EQ(terminal->output, replaced(piped.output, row.planted, row.shown));
    EXPECT_EQ(terminal->status, piped.status);
    EXPECT_EQ(terminal->errors, piped.errors);
    EXPECT_EQ(list_dir(terminal_dir.path()), list_dir(piped_dir.path()));
  }
}

}  // namespace

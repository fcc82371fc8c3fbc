// terminal_text_test.cpp - which bytes a terminal is shown in caret form, and the stream that
// shows them across its writes.
#include "io/terminal_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/test_support.h"

namespace {

struct text_case {
  const char* what;
  std::string text;
  std::string shown;
  std::size_t first_columns;  // of the character that text starts with
};

TEST(TerminalText, ShowsEveryByteATerminalMayObey) {
  const text_case cases[] = {
      {"ESC", "\x1b[2J", "^[[2J", 2},
      {"NUL and byte 31", std::string("\0\x1f", 2), "^@^_", 2},
      {"CR and LF in a name", "a\r\nb", "a^M^Jb", 1},
      {"tab stays", "\tx", "\tx", 1},
      {"DEL", "\x7f", "^?", 2},
      {"a C1 control alone: CSI to a Latin-1 terminal",
       "\x9b"
       "2J",
       "M-^[2J", 4},
      {"bytes 128 and 159 alone", "\x80\x9f", "M-^@M-^_", 4},
      {"a C1 control in UTF-8",
       "\xc2\x9b"
       "2J",
       "M-^[2J", 4},
      {"a UTF-8 letter whose last byte is 128 to 159 stays", "\xc3\x9f", "\xc3\x9f", 1},
      {"a three-byte letter", "\xe2\x82\xac", "\xe2\x82\xac", 1},
      {"a four-byte letter", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", 1},
      {"an overlong CSI is no letter", "\xe0\x82\x9b", "\xe0M-^BM-^[", 1},
      {"a surrogate is no letter", "\xed\xa0\x80", "\xed\xa0M-^@", 1},
      {"a lone byte of 160 and up stays", "\xa0\xe9\xff", "\xa0\xe9\xff", 1},
      {"a letter cut short by the end", "\xc3", "\xc3", 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(terminal_text(row.text), row.shown);
    EXPECT_EQ(shown_at(row.text, 0).columns, row.first_columns);
  }
}

// What the terminal's master can read now, without waiting for more.
std::string read_ready(int master) {
  std::string all;
  char buffer[256];
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
    all.append(buffer, static_cast<std::size_t>(got));
  }
  return all;
}

TEST(TerminalStream, HoldsWhatTheNextWriteDecides) {
  raw_terminal pty;
  if (pty.terminal < 0) GTEST_SKIP() << "no pseudo-terminal can be had here";
  std::FILE* out = fdopen(dup(pty.terminal), "w");
  ASSERT_NE(out, nullptr);
  std::FILE* shown = terminal_stream(out);
  ASSERT_NE(shown, out);
  // Each flush is a write of its own: a CR and a letter are cut between two of them.
  for (const char* part : {"a\r", "\nb\r", "c\xc3", "\x9f\xc2", "\x9b\n\xe2\x82", "\xac\r"}) {
    std::fputs(part, shown);
    std::fflush(shown);
  }
  EXPECT_TRUE(end_terminal_stream(shown, out));
  std::fclose(out);
  EXPECT_EQ(read_ready(pty.master), "a\r\nb^Mc\xc3\x9fM-^[\n\xe2\x82\xac^M");
}

TEST(TerminalStream, AnythingButATerminalIsLeftAsItIs) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(terminal_stream(file), file);
  EXPECT_TRUE(end_terminal_stream(file, file));
  std::fclose(file);
}

}  // namespace

// line_reader_test.cpp - significant lines, includes, end marks and the fatal report.
#include "source/line_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/compile_support.h"

namespace {

// A fresh folder holding the source files, entered for the test, and a fresh run.
class LineReader : public ::testing::Test, protected source_fixture {
 protected:
  // Every line up to the end of the input; an end mark shows as "<END>".
  std::vector<std::string> all_lines() {
    std::vector<std::string> lines;
    for (int guard = 0; guard < 100000; ++guard) {
      if (next_line(*run)) {
        lines.push_back(run->line_buffer);
      } else if (run->section_end) {
        lines.push_back("<END>");
      } else {
        break;
      }
    }
    return lines;
  }

  // The report of the fatal error raised by f, or "" when none was.
  template <class F>
  std::string report_of(F&& f) {
    try {
      f();
    } catch (const fatal_stop& stop) {
      EXPECT_EQ(stop.status, 1);
      return run.output();
    }
    return "";
  }
};

using lines = std::vector<std::string>;

TEST_F(LineReader, CommentCharacterComesFromTheFirstByte) {
  open_main("MAIN.CNF", ";;\n; a comment\nvalue\n");
  EXPECT_EQ(run->comment_char, ';');
  EXPECT_EQ(all_lines(), (lines{"value\n"}));
}

TEST_F(LineReader, RestOfTheFirstLineIsLineOne) {
  open_main("MAIN.CNF", "; First\nsecond\n");
  EXPECT_EQ(all_lines(), (lines{"First\n", "second\n"}));
  EXPECT_EQ(run->main_last_line, 2);
}

TEST_F(LineReader, SkipsBlankAndCommentLinesAndStripsLeadingSpaces) {
  open_main("MAIN.CNF", "#\n\n   \n# note\n   # indented note\n  kept\n\tTab\n");
  EXPECT_EQ(all_lines(), (lines{"kept\n", "\tTab\n"}));
}

TEST_F(LineReader, EndMarks) {
  open_main("MAIN.CNF", ";\n------\n   ------ after spaces\n------------\n-----\n");
  EXPECT_EQ(all_lines(), (lines{"<END>", "<END>", "<END>", "-----\n"}));
}

TEST_F(LineReader, DosTextRules) {
  // CRs vanish wherever they stand; Ctrl-Z ends the file.
  open_main("MAIN.CNF", ";\r\nab\rc\r\nlast\x1a" "never read\n");
  EXPECT_EQ(all_lines(), (lines{"abc\n", "last"}));
}

TEST_F(LineReader, DosTextRulesHoldAcrossReadBlocks) {
  // Lines of every length from 1 to 300, some ending in CR LF and some with a CR inside,
  // put a CR, a LF and the 254-byte cut at many offsets of a read block; a Ctrl-Z near the end stops the file.
  std::string text = ";";
  while (text.size() <= dos_text_room_source_bytes + 2 * dos_text_large_block_bytes) {
    for (int n = 1; n <= 300; ++n) {
      text += std::string(static_cast<std::size_t>(n), static_cast<char>('a' + n % 26));
      if (n % 7 == 0) text.insert(text.size() - static_cast<std::size_t>(n) / 2, 1, '\r');
      text += n % 3 == 0 ? "\r\n" : "\n";
    }
  }
  const std::size_t stop = text.size() - 100;
  text.insert(stop, 1, '\x1a');
  ASSERT_GT(stop, dos_text_room_source_bytes + 2 * dos_text_large_block_bytes);

  lines expected;
  std::string piece;
  for (std::size_t i = 1; i < stop; ++i) {
    if (text[i] == '\r') continue;
    piece += text[i];
    if (text[i] == '\n' || piece.size() == max_line_piece) {
      if (piece != "\n") expected.push_back(piece);  // a lone LF after a cut is skipped
      piece.clear();
    }
  }
  expected.push_back(piece);  // the line the Ctrl-Z cut short
  open_main("MAIN.CNF", text);
  EXPECT_EQ(all_lines(), expected);
}

TEST_F(LineReader, CommentRunsCountEveryLineAcrossReadBlocks) {
  // Runs of comment lines are counted without being read: mixed with values, blank lines,
  // CR LF ends, stray CRs, lines longer than a piece and a Ctrl-Z, over several read blocks,
  // every value must come with the line number that reading each piece gives. '#' is a
  // comment character whose lines are read one by one, the same text through the other way.
  for (const char comment : {';', '#'}) {
    SCOPED_TRACE(std::string("comment character ") + comment);
    std::mt19937 random(7);
    std::string text(1, comment);
    text += "\n";
    int value = 0;
    while (text.size() <= dos_text_room_source_bytes + 2 * dos_text_large_block_bytes) {
      const auto kind = random() % 10;
      std::string line;
      if (kind < 6) {
        line = comment + std::string(random() % (kind == 0 ? 400 : 90), 'c');
      } else if (kind < 8) {
        line = "value " + std::to_string(++value);
      } else if (kind == 8) {
        line = std::string(random() % 3, ' ');
      } else {
        line = comment + std::string(252 + random() % 4, 'c');  // about a piece's length
      }
      if (random() % 5 == 0 && line.size() > 1) line.insert(1 + random() % (line.size() - 1), 1, '\r');
      text += line + (random() % 3 == 0 ? "\r\n" : "\n");
    }
    // The Ctrl-Z stands inside a run of comment lines; nothing behind it is read.
    for (int k = 0; k < 8; ++k) text += comment + std::string(30, 'z') + "\n";
    const std::size_t stop = text.size() - 3 * 32 + 10;
    text.insert(stop, 1, '\x1a');
    text += "value after\n";

    // Each piece as DOS text reading gives it, numbered, and what next_line makes of it.
    std::vector<std::pair<unsigned, std::string>> expected;
    unsigned number = 0;
    std::string piece;
    const auto take = [&] {
      ++number;
      char buffer[line_buffer_bytes] = {};
      piece.copy(buffer, piece.size());
      if (classify_piece(buffer, static_cast<unsigned char>(comment)) == piece_kind::significant) {
        expected.emplace_back(number % 65536, buffer);
      }
      piece.clear();
    };
    for (std::size_t i = 1; i < stop; ++i) {
      if (text[i] == '\r') continue;
      piece += text[i];
      if (text[i] == '\n' || piece.size() == max_line_piece) take();
    }
    if (!piece.empty()) take();

    open_main("MAIN.CNF", text);
    run->input_exhausted = false;  // as the driver starts a source, here the second
    std::vector<std::pair<unsigned, std::string>> read;
    while (next_line(*run) || run->section_end) {
      if (!run->section_end) read.emplace_back(run->include_stack[0].line_number, run->line_buffer);
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(run->main_last_line, number % 65536);  // line numbers wrap at 65536
  }
}

TEST_F(LineReader, LongLineArrivesInPiecesThatCountAsLines) {
  const std::string long_line(300, 'x');
  open_main("MAIN.CNF", ";\n" + long_line + "\nnext\n");
  EXPECT_EQ(all_lines(), (lines{std::string(254, 'x'), std::string(46, 'x') + "\n", "next\n"}));
  EXPECT_EQ(run->main_last_line, 4);
}

TEST_F(LineReader, LastLineOfSpacesWithoutLfIsAnEmptySignificantLine) {
  open_main("MAIN.CNF", ";\na\n   ");
  EXPECT_EQ(all_lines(), (lines{"a\n", ""}));
}

TEST_F(LineReader, IncludesNestAndReturnToTheParent) {
  write_file(dir / "INNER.CNF", "inner 1\n------\n");
  write_file(dir / "EMPTY.CNF", "");
  write_file(dir / "MIDDLE.CNF", "#include INNER.CNF  remark ignored\nmiddle\n");
  open_main("MAIN.CNF",
            "#\n#include MIDDLE.CNF\n#include EMPTY.CNF\n #include NOT.CNF\n#INCLUDE X\nmain\n");
  // '#' is the comment character, yet the directive still works; indented or
  // differently cased directives are plain lines, here comments.
  EXPECT_EQ(all_lines(), (lines{"inner 1\n", "<END>", "middle\n", "main\n"}));
}

TEST_F(LineReader, IndentedDirectiveIsText) {
  open_main("MAIN.CNF", ";\n  #include X.CNF\n#Include Y\n");
  EXPECT_EQ(all_lines(), (lines{"#include X.CNF\n", "#Include Y\n"}));
}

TEST_F(LineReader, AfterTheEndEveryCallReturnsFalseWithAnEmptyLine) {
  open_main("MAIN.CNF", ";\nonly\n");
  ASSERT_TRUE(next_line(*run));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(next_line(*run));
    EXPECT_STREQ(run->line_buffer, "");
    EXPECT_FALSE(run->section_end);
    EXPECT_TRUE(run->input_exhausted);
  }
}

TEST_F(LineReader, FatalReportNamesTheInnermostFileAndLine) {
  write_file(dir / "PORTS.CNF", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n");
  open_main("MAIN.CNF", ";\n#include PORTS.CNF\n");
  const std::string report = report_of([&] {
    for (int i = 0; i < 12; ++i) next_line(*run);
    fatal_error(*run, "Bad baud rate");
  });
  EXPECT_EQ(report, "Major error in line 12.of file PORTS.CNF.Bad baud rate\n");
}

TEST_F(LineReader, MissingIncludeIsReportedAgainstItsDirective) {
  open_main("MAIN.CNF", ";\nfirst\n#include GONE.CNF\n");
  const std::string report = report_of([&] { all_lines(); });
  EXPECT_EQ(report,
            "Error opening file named GONE.CNF\n"
            "Major error in line 3.of file MAIN.CNF.Cannot open a file\n");
}

TEST_F(LineReader, FolderCannotBeIncluded) {
  mkdir((dir / "SUB").c_str(), 0755);
  open_main("MAIN.CNF", ";\n#include SUB\n");
  EXPECT_EQ(report_of([&] { all_lines(); }),
            "Error opening file named SUB\n"
            "Major error in line 2.of file MAIN.CNF.Cannot open a file\n");
}

TEST_F(LineReader, EmptyIncludeNameCannotBeOpened) {
  open_main("MAIN.CNF", ";\n#include  X\n");
  EXPECT_EQ(report_of([&] { all_lines(); }),
            "Error opening file named \n"
            "Major error in line 2.of file MAIN.CNF.Cannot open a file\n");
}

TEST_F(LineReader, SixFilesMayBeOpenButNotSeven) {
  for (int level = 2; level <= 7; ++level) {
    write_file(dir / ("L" + std::to_string(level) + ".CNF"),
               "line\n#include L" + std::to_string(level + 1) + ".CNF\n");
  }
  open_main("MAIN.CNF", ";\n#include L2.CNF\n");
  EXPECT_EQ(report_of([&] { all_lines(); }),
            "Major error in line 2.of file L6.CNF.Nesting too deep\n");
}

TEST_F(LineReader, LongIncludeNamesAreAccepted) {
  const std::string long_name(120, 'n');
  write_file(dir / long_name, "from the long one\n");
  open_main("MAIN.CNF", ";\n#include " + long_name + "\n");
  EXPECT_EQ(all_lines(), (lines{"from the long one\n"}));
}

TEST_F(LineReader, ReportAfterTheEndNamesTheMainFileAndItsLastLine) {
  open_main("MAIN.CNF", ";\na\nb\n");
  all_lines();
  EXPECT_EQ(report_of([&] { fatal_error(*run, "Time Fields bad"); }),
            "Major error in line 3.of file MAIN.CNF.Time Fields bad\n");
}

TEST_F(LineReader, MessageWithItsOwnNewlineIsPrintedUnchanged) {
  open_main("MAIN.CNF", ";\n");
  EXPECT_EQ(report_of([&] { fatal_error(*run, "There is still unconverted mail in old file\n"); }),
            "Major error in line 0.of file MAIN.CNF.There is still unconverted mail in old file\n\n");
}

}  // namespace

// line_reader_test.cpp - significant lines, includes, end marks and the fatal report.
#include "source/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/setup_run.h"
#include "tests/test_support.h"

namespace {

// A fresh folder holding the source files, entered for the test, and a fresh run.
class LineReader : public ::testing::Test {
 protected:
  LineReader() : enter_(dir_.path()) {}

  // Opens main the way the driver does: comment character first, then lines.
  void open_main(const std::string& main_text, const std::string& name = "MAIN.CNF") {
    write_file(dir_ / name, main_text);
    std::snprintf(run_->source_name, sizeof run_->source_name, "%s", name.c_str());
    open_source(*run_, run_->source_name);
    run_->comment_char = static_cast<unsigned char>(dos_text_getc(run_->include_stack[0].file));
  }

  // Every line up to the end of the input; an end mark shows as "<END>".
  std::vector<std::string> all_lines() {
    std::vector<std::string> lines;
    for (int guard = 0; guard < 1000; ++guard) {
      if (next_line(*run_)) {
        lines.push_back(run_->line_buffer);
      } else if (run_->section_end) {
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
      return run_.output();
    }
    return "";
  }

  scratch_dir dir_;
  enter_dir enter_;
  run_holder run_;
};

using lines = std::vector<std::string>;

TEST_F(LineReader, CommentCharacterComesFromTheFirstByte) {
  open_main(";;\n; a comment\nvalue\n");
  EXPECT_EQ(run_->comment_char, ';');
  EXPECT_EQ(all_lines(), (lines{"value\n"}));
}

TEST_F(LineReader, RestOfTheFirstLineIsLineOne) {
  open_main("; First\nsecond\n");
  EXPECT_EQ(all_lines(), (lines{"First\n", "second\n"}));
  EXPECT_EQ(run_->main_last_line, 2);
}

TEST_F(LineReader, SkipsBlankAndCommentLinesAndStripsLeadingSpaces) {
  open_main("#\n\n   \n# note\n   # indented note\n  kept\n\tTab\n");
  EXPECT_EQ(all_lines(), (lines{"kept\n", "\tTab\n"}));
}

TEST_F(LineReader, EndMarks) {
  open_main(";\n------\n   ------ after spaces\n------------\n-----\n");
  EXPECT_EQ(all_lines(), (lines{"<END>", "<END>", "<END>", "-----\n"}));
}

TEST_F(LineReader, DosTextRules) {
  // CRs vanish wherever they stand; Ctrl-Z ends the file.
  open_main(";\r\nab\rc\r\nlast\x1a" "never read\n");
  EXPECT_EQ(all_lines(), (lines{"abc\n", "last"}));
}

TEST_F(LineReader, LongLineArrivesInPiecesThatCountAsLines) {
  const std::string long_line(300, 'x');
  open_main(";\n" + long_line + "\nnext\n");
  EXPECT_EQ(all_lines(), (lines{std::string(254, 'x'), std::string(46, 'x') + "\n", "next\n"}));
  EXPECT_EQ(run_->main_last_line, 4);
}

TEST_F(LineReader, LastLineOfSpacesWithoutLfIsAnEmptySignificantLine) {
  open_main(";\na\n   ");
  EXPECT_EQ(all_lines(), (lines{"a\n", ""}));
}

TEST_F(LineReader, IncludesNestAndReturnToTheParent) {
  write_file(dir_ / "INNER.CNF", "inner 1\n------\n");
  write_file(dir_ / "EMPTY.CNF", "");
  write_file(dir_ / "MIDDLE.CNF", "#include INNER.CNF  remark ignored\nmiddle\n");
  open_main("#\n#include MIDDLE.CNF\n#include EMPTY.CNF\n #include NOT.CNF\n#INCLUDE X\nmain\n");
  // '#' is the comment character, yet the directive still works; indented or
  // differently cased directives are plain lines, here comments.
  EXPECT_EQ(all_lines(), (lines{"inner 1\n", "<END>", "middle\n", "main\n"}));
}

TEST_F(LineReader, IndentedDirectiveIsText) {
  open_main(";\n  #include X.CNF\n#Include Y\n");
  EXPECT_EQ(all_lines(), (lines{"#include X.CNF\n", "#Include Y\n"}));
}

TEST_F(LineReader, AfterTheEndEveryCallReturnsFalseWithAnEmptyLine) {
  open_main(";\nonly\n");
  ASSERT_TRUE(next_line(*run_));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(next_line(*run_));
    EXPECT_STREQ(run_->line_buffer, "");
    EXPECT_FALSE(run_->section_end);
    EXPECT_TRUE(run_->input_exhausted);
  }
}

TEST_F(LineReader, FatalReportNamesTheInnermostFileAndLine) {
  write_file(dir_ / "PORTS.CNF", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n");
  open_main(";\n#include PORTS.CNF\n");
  const std::string report = report_of([&] {
    for (int i = 0; i < 12; ++i) next_line(*run_);
    fatal_error(*run_, "Bad baud rate");
  });
  EXPECT_EQ(report, "Major error in line 12.of file PORTS.CNF.Bad baud rate\n");
}

TEST_F(LineReader, MissingIncludeIsReportedAgainstItsDirective) {
  open_main(";\nfirst\n#include GONE.CNF\n");
  const std::string report = report_of([&] { all_lines(); });
  EXPECT_EQ(report,
            "Error opening file named GONE.CNF\n"
            "Major error in line 3.of file MAIN.CNF.Cannot open a file\n");
}

TEST_F(LineReader, EmptyIncludeNameCannotBeOpened) {
  open_main(";\n#include  X\n");
  EXPECT_EQ(report_of([&] { all_lines(); }),
            "Error opening file named \n"
            "Major error in line 2.of file MAIN.CNF.Cannot open a file\n");
}

TEST_F(LineReader, SixFilesMayBeOpenButNotSeven) {
  for (int level = 2; level <= 7; ++level) {
    write_file(dir_ / ("L" + std::to_string(level) + ".CNF"),
               "line\n#include L" + std::to_string(level + 1) + ".CNF\n");
  }
  open_main(";\n#include L2.CNF\n");
  EXPECT_EQ(report_of([&] { all_lines(); }),
            "Major error in line 2.of file L6.CNF.Nesting too deep\n");
}

TEST_F(LineReader, LongIncludeNamesAreAccepted) {
  const std::string long_name(120, 'n');
  write_file(dir_ / long_name, "from the long one\n");
  open_main(";\n#include " + long_name + "\n");
  EXPECT_EQ(all_lines(), (lines{"from the long one\n"}));
}

TEST_F(LineReader, ReportAfterTheEndNamesTheMainFileAndItsLastLine) {
  open_main(";\na\nb\n");
  all_lines();
  EXPECT_EQ(report_of([&] { fatal_error(*run_, "Time Fields bad"); }),
            "Major error in line 3.of file MAIN.CNF.Time Fields bad\n");
}

TEST_F(LineReader, MessageWithItsOwnNewlineIsPrintedUnchanged) {
  open_main(";\n");
  EXPECT_EQ(report_of([&] { fatal_error(*run_, "There is still unconverted mail in old file\n"); }),
            "Major error in line 0.of file MAIN.CNF.There is still unconverted mail in old file\n\n");
}

}  // namespace

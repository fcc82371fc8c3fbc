// show_diff_e2e_test.cpp - zqkshow --diff and --budget over files the built zqksetup wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "show/show_test_support.h"
#include "tests/language_source.h"
#include "tests/test_support.h"

namespace {

// Builds compiled configurations with the real zqksetup in scratch folders, runs the real zqkshow
// on them as a child process, and checks exit status, standard output and standard error. The diff
// tests compile an old and a new file, level out the file ids where these would get in the way,
// and expect status 0 for the same configuration, 1 for a difference and 2 for a file that cannot
// be used. The budget test parses the printed table back into lines and checks that parts add up
// to sections and sections to the area size.
const std::string zqksetup = ZQKSETUP_PATH;
const std::string zqkshow = ZQKSHOW_PATH;
const std::string examples = std::string(ZQK_SOURCE_DIR) + "/examples/";

// Compiles source with the real compiler in dir, as name.
std::string compile(const scratch_dir& dir, const std::string& source, const std::string& name) {
  // Each call overwrites ZQK.CNF, so two compiles in one folder stay apart only by the output
  // name.
  write_file(dir / "ZQK.CNF", source);
  const program_result compiled = run_program(zqksetup, {"ZQK.CNF", name}, dir.path());
  // EXPECT and not ASSERT, as a gtest ASSERT can only return from a void function and this one
  // returns the bytes.
  EXPECT_EQ(compiled.status, 0) << compiled.output;
  return read_file(dir / name);
}

// Changes the first match only, so from has to be long enough to hit the intended place. A text
// that is not found fails the test and comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The bytes with the file ids of another file: as if both were compiled in one second.
std::string with_ids_of(std::string bytes, const std::string& other) {
  // Each id is overwritten by one of equal length at the same offset, so nothing else moves. Both
  // strings must reach past the last id.
  for (std::size_t k = 0; k < file_table_entries; ++k) {
    const std::size_t at = file_id_offset(k);
    bytes.replace(at, file_id_bytes, other, at, file_id_bytes);
  }
  return bytes;
}

// Reads four bytes from at, lowest first, and prints eight digits with leading zeros: 78 56 34 12
// gives 12345678. The cast to unsigned char keeps a byte of 80 or more from being sign-extended
// over the higher digits. The caller makes sure that at + 3 is inside bytes.
std::string hex32(const std::string& bytes, std::size_t at) {
  unsigned long value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", value);
  return text;
}

TEST(ShowDiff, NamesEachChangedItemOnceWhateverItShifts) {
  const std::string base = minimal_source("1 one\n5 five\n");
  // The base with other parts; its messages then end at an end mark.
  const auto with_parts = [](auto change) {
    // The messages are set to those of base before change runs, so a row differs from base only in
    // what its change sets.
    return minimal_with([&change](language_source& s) {
      s.messages = "1 one\n5 five\n";
      change(s);
    });
  };
  struct row {
    const char* what;
    std::string old_source, new_source, expected;
  };
  // The expected text is the whole output, so an item named twice or a shifted neighbour named by
  // mistake fails the row. The searched texts carry some context: "100\n2\n" finds the 2 that
  // follows 100, where "2\n" alone could match earlier.
  const row rows[] = {
      {"a number", base, replaced(base, "100\n2\n", "100\n30\n"), "normal kill days: 2 -> 30\n"},
      // Every offset after it moves; the texts and records they point at do not change.
      {"an early text", base, replaced(base, "text 1\n", "text 1, longer now\n"),
       "general text 1: \"text 1\" -> \"text 1, longer now\"\n"},
      {"a port's baud rate", base, replaced(base, "1 1 9600 N", "1 1 2400 N"),
       "port 1 baud: 9600 -> 2400\n"},
      {"a message added", base, minimal_source("1 one\n5 five\n7 seven\n"),
       "message 7: only in NEW.BIN\n"},
      {"a message removed", base, minimal_source("5 five\n"), "message 1: only in OLD.BIN\n"},
      {"a message changed", base, minimal_source("1 one\n5 FIVE\n"),
       "message 5: \"five\" -> \"FIVE\"\n"},
      {"a time event added", base,
       with_parts([](language_source& s) { s.events = "0 3 0 64 NET\n"; }),
       "time event 1: only in NEW.BIN\n"},
      {"a swop line added", base,
       with_parts([](language_source& s) { s.swop = "NORTH SOUTH @\n"; }),
       "swop entry 1: only in NEW.BIN\n"},
      {"a master flag and a word", base, with_parts([](language_source& s) {
         // Only the second word differs, and by case alone, so words must be compared with case.
         // The two changes also fix the order of the report: words before master flags.
         s.words = "w1\nW2\nw3\n";
         s.flags = "Y\n";
       }),
       "word 2: \"w2\" -> \"W2\"\nmaster flag 0: N -> Y\n"},
      {"master flags by number", with_parts([](language_source& s) { s.flags = "Y\nN\nY\n"; }),
       with_parts([](language_source& s) { s.flags = "N\nN\nY\nY\n"; }),
       "master flag 0: Y -> N\nmaster flag 3: N -> Y\n"},
      // Its type word and type byte follow from the type.
      {"a port's type", base,
       replaced(base, port_line("1 1 9600 N 0 A"), port_line("1 1 9600 N 2 A")),
       "port 1 type: 0 consol -> 2 tnc2 type tnc\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    const std::string old_bytes = compile(dir, r.old_source, "OLD.BIN");
    // Without the ids of the old file, a clock tick between the two compiles could add a note line
    // and break the exact comparison below.
    const std::string new_bytes = with_ids_of(compile(dir, r.new_source, "NEW.BIN"), old_bytes);
    write_file(dir / "NEW.BIN", new_bytes);
    const program_result result =
        run_program(zqkshow, {"--diff", "OLD.BIN", "NEW.BIN"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, r.expected);
    EXPECT_EQ(result.errors, "");
    // Showing a difference must not write to either of the files.
    EXPECT_EQ(read_file(dir / "OLD.BIN"), old_bytes);
    EXPECT_EQ(read_file(dir / "NEW.BIN"), new_bytes);
  }
}

TEST(ShowDiff, TwoCompilesOfOneSourceAreTheSameConfiguration) {
  for (const std::string& source : {minimal_source("1 one\n"), read_file(examples + "ZQK.CNF")}) {
    scratch_dir dir;
    write_file(dir / "PORTS.CNF", read_file(examples + "PORTS.CNF"));
    const std::string old_bytes = compile(dir, source, "OLD.BIN");
    const std::string new_bytes = compile(dir, source, "NEW.BIN");
    const program_result result =
        run_program(zqkshow, {"--diff", "OLD.BIN", "NEW.BIN"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.errors, "");
    // Within one second of the clock the ids are equal too, and there is nothing to say.
    if (old_bytes != new_bytes) {
      EXPECT_TRUE(result.output.starts_with("note: ")) << result.output;
    }
    // Accepts no output or exactly one line: the first newline has to be the last character. For
    // "note: x\n", 8 characters long, it is found at 7, which is size - 1.
    EXPECT_EQ(result.output.find('\n'),
              result.output.empty() ? std::string::npos : result.output.size() - 1);

    // A compile one second later: every id differs, and one note line names them.
    std::string later = old_bytes;
    for (std::size_t k = 0; k < file_table_entries; ++k) {
      // Flipping the lowest bit makes each id differ by one, whatever the clock did: an id ending
      // in 4 becomes 5, one ending in 5 becomes 4.
      later[file_id_offset(k)] ^= 1;
    }
    write_file(dir / "NEW.BIN", later);
    const std::size_t first_id = file_id_offset(0);
    const program_result stamped =
        run_program(zqkshow, {"--diff", "OLD.BIN", "NEW.BIN"}, dir.path());
    EXPECT_EQ(stamped.status, 0);
    // One line stands for all the changed ids and quotes only the first, the user file id, from
    // both files.
    EXPECT_EQ(stamped.output,
              "note: the file ids are stamps of each compile and are not compared (user file id " +
                  hex32(old_bytes, first_id) + " in OLD.BIN, " + hex32(later, first_id) +
                  " in NEW.BIN)\n");
  }
}

// Two sources can give the same items in different bytes: a message given twice leaves its
// first text in the area. That is a difference, though no item names it.
TEST(ShowDiff, BytesThatNoItemNamesStillDiffer) {
  scratch_dir dir;
  const std::string old_bytes = compile(dir, minimal_source("5 first\n5 second\n"), "OLD.BIN");
  write_file(dir / "NEW.BIN",
             with_ids_of(compile(dir, minimal_source("5 second\n"), "NEW.BIN"), old_bytes));
  const program_result result = run_program(zqkshow, {"--diff", "OLD.BIN", "NEW.BIN"}, dir.path());
  EXPECT_EQ(result.status, 1);
  // The leftover text makes the old area longer, so the area size in the header already differs
  // and the report starts there.
  EXPECT_TRUE(result.output.starts_with("header byte ")) << result.output;
  EXPECT_TRUE(result.output.ends_with(", which no item names\n")) << result.output;
  // One line in all, however many bytes differ.
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
}

TEST(ShowDiff, ADamagedOrMissingFileIsTroubleNotADifference) {
  scratch_dir dir;
  const std::string good = compile(dir, minimal_source(), "GOOD.BIN");
  // The header stays whole and only the area loses its last 10 bytes, so the size the header gives
  // can still be reported against the real one.
  const std::string cut = good.substr(0, good.size() - 10);
  std::string foreign = good;
  // Byte 0 is the format version, 5 in a good file.
  foreign[0] = 6;
  write_file(dir / "CUT.BIN", cut);
  write_file(dir / "FOREIGN.BIN", foreign);
  struct row {
    std::vector<std::string> names;
    std::string error;
  };
  // Bad files stand in either place, and the missing one in both, so neither argument may go
  // unchecked. With a good file of 1500 bytes, the first row would expect 1490 bytes against 1078
  // + 422 = 1500.
  const row rows[] = {
      {{"GOOD.BIN", "CUT.BIN"},
       "zqkshow: CUT.BIN: cut short: " + std::to_string(cut.size()) +
           " bytes, the header gives 1078 + " + std::to_string(good.size() - 1078) +
           " area bytes = " + std::to_string(good.size()) + "\n"},
      {{"FOREIGN.BIN", "GOOD.BIN"},
       "zqkshow: FOREIGN.BIN: not a compiled configuration of format 5 (format version 6)\n"},
      {{"GOOD.BIN", "NONE.BIN"}, "zqkshow: cannot open NONE.BIN\n"},
      {{"NONE.BIN", "GOOD.BIN"}, "zqkshow: cannot open NONE.BIN\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.names[0] + " " + r.names[1]);
    const program_result result =
        run_program(zqkshow, {"--diff", r.names[0], r.names[1]}, dir.path());
    EXPECT_EQ(result.status, 2);
    // Trouble goes to standard error alone, so no partial difference is printed before it.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, r.error);
  }
  EXPECT_EQ(read_file(dir / "CUT.BIN"), cut);
  EXPECT_EQ(read_file(dir / "FOREIGN.BIN"), foreign);
}

struct budget_line {
  // Leading spaces: 2 for a section, 4 for a part of the section above it.
  int indent;
  std::string name;
  long items;  // -1 where the line has none
  long bytes;
};

// The table lines of a budget: name, then an item count for a part, then bytes.
std::vector<budget_line> budget_lines(const std::string& output) {
  std::vector<budget_line> lines;
  std::istringstream in(output);
  std::string line;
  std::getline(in, line);  // the title
  std::getline(in, line);  // the column heads
  // Every line from here on must end in a byte count, since std::stol throws on a word that is not
  // a number.
  while (std::getline(in, line)) {
    budget_line b{static_cast<int>(line.find_first_not_of(' ')), "", -1, -1};
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    b.bytes = std::stol(parts.back());
    parts.pop_back();
    // Only a part has an item count. "    texts 5 120" gives the name texts, 5 items and 120
    // bytes, while at indent 2 a number before the bytes stays in the name.
    if (b.indent == 4 && !parts.empty() &&
        parts.back().find_first_not_of("0123456789") == std::string::npos) {
      b.items = std::stol(parts.back());
      parts.pop_back();
    }
    for (const std::string& w : parts) b.name += (b.name.empty() ? "" : " ") + w;
    lines.push_back(b);
  }
  return lines;
}

TEST(ShowBudget, PartsAddUpToTheAreaSize) {
  struct row {
    const char* what;
    std::string source;
    std::vector<std::string> expected;  // section, part and items of some lines
  };
  const row rows[] = {
      {"the smallest tables",
       minimal_source(),
       {"area byte 0", "ports", "records 1", "descriptions 1", "file names 11", "prime2 table"}},
      {"the example",
       read_file(examples + "ZQK.CNF"),
       {"modem blocks 1", "modem texts 6", "texts 5", "responses 5", "entries 3", "end byte 1"}},
      {"a message given twice",
       minimal_source("5 first\n5 second\n2 two\n"),
       {"texts 2", "texts nothing refers to 1"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    write_file(dir / "PORTS.CNF", read_file(examples + "PORTS.CNF"));
    // The output takes the name ZQKCNF.BIN because --budget is run below without a file name.
    const std::string bytes = compile(dir, r.source, "ZQKCNF.BIN");
    const program_result result = run_program(zqkshow, {"--budget"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    const long area = static_cast<long>(bytes.size() - config_header_bytes);
    EXPECT_TRUE(result.output.starts_with("ZQKCNF.BIN: string area of " + std::to_string(area) +
                                          " bytes, limit 50000\n"))
        << result.output;

    const std::vector<budget_line> lines = budget_lines(result.output);
    // The last three lines are the totals: used, limit and left. With fewer lines the unsigned
    // size() - 3 would wrap round.
    ASSERT_GE(lines.size(), 3u);
    const budget_line& used = lines[lines.size() - 3];
    EXPECT_EQ(used.name, "used (area size)");
    EXPECT_EQ(used.bytes, area);
    EXPECT_EQ(lines[lines.size() - 2].bytes, 50000);
    EXPECT_EQ(lines.back().name, "left");
    EXPECT_EQ(lines.back().bytes, 50000 - area);

    long sections = 0;
    std::vector<std::string> seen;
    // Each turn takes one section and its parts. The bound is written as i + 3 to leave out the
    // totals.
    for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
      ASSERT_EQ(lines[i].indent, 2) << lines[i].name;
      long parts = 0;
      std::size_t j = i + 1;
      for (; j + 3 < lines.size() && lines[j].indent == 4; ++j) {
        parts += lines[j].bytes;
        seen.push_back(lines[j].items < 0 ? lines[j].name
                                          : lines[j].name + " " + std::to_string(lines[j].items));
      }
      // A section without parts has only its own byte count, so there is no sum to compare.
      if (j > i + 1) {
        EXPECT_EQ(parts, lines[i].bytes) << lines[i].name;
      }
      sections += lines[i].bytes;
      seen.push_back(lines[i].name);
      // j is the next section and the loop adds one to i. A section at 0 with parts at 1 and 2
      // ends with j = 3, so i becomes 2 and then 3.
      i = j - 1;
    }
    EXPECT_EQ(sections, area);
    // Looks for presence only, so a row need not list every line or keep their order.
    for (const std::string& e : r.expected) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), e), seen.end()) << e << "\n" << result.output;
    }
  }
}

}  // namespace

// round_trip_test.cpp - random sources compile, decompile and compile again to the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "layout/general_items.h"
#include "show/show_test_support.h"
#include "tests/test_support.h"

namespace {

// Writes a random source that compiles, over the whole language: comment characters,
// comments, blank lines, leading spaces, CRs, includes, Ctrl-Z, quotes, commas inside
// quotes, lower case, end marks in place of values, numbers that wrap, long lines.
class source_maker {
 public:
  explicit source_maker(unsigned seed) : rng_(seed) {
    static constexpr char comment_chars[] = ";#*!%/=?~^&@$'";
    comment_char_ = comment_chars[pick(0, static_cast<int>(sizeof comment_chars) - 2)];
    files_.push_back({"ZQK.CNF", ""});
    open_.push_back(0);
    // Line 1 is the rest of the first line, once the comment character is taken.
    file() += comment_char_;
    if (chance(50)) {
      file() += comment_char_;
      file() += " made by the round trip test\n";
    }
  }

  source_files make() {
    ports();
    general();
    events();
    swop_table();
    devices();
    messages();
    while (open_.size() > 1) close_include();
    if (chance(20))
      file() +=
          "\x1A"
          "after Ctrl-Z nothing is read\n";
    return files_;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  std::string& file() { return files_[open_.back()].second; }

  // Comments, blank lines and includes may come between any two significant lines.
  void between() {
    if (chance(8)) file() += std::string(1, comment_char_) + " a remark\n";
    if (chance(5)) file() += chance(50) ? "\n" : "    \n";
    if (chance(3) && open_.size() < 6) {
      const std::string name = "INC" + std::to_string(files_.size()) + ".CNF";
      file() += "#include " + name + (chance(30) ? " remark\n" : "\n");
      files_.push_back({name, ""});
      open_.push_back(files_.size() - 1);
    } else if (chance(4) && open_.size() > 1) {
      close_include();
    }
  }

  void close_include() {
    if (chance(20))
      file() +=
          "\x1A"
          "ignored";
    open_.pop_back();
  }

  // One significant line as the source holds it: leading spaces and CRs are noise.
  void line(const std::string& text) {
    between();
    std::string written = chance(10) ? std::string(static_cast<std::size_t>(pick(1, 3)), ' ') : "";
    for (char c : text) {
      if (chance(2)) written += '\r';
      written += c;
    }
    file() += written + "\n";
  }

  // A line of exactly 254 bytes arrives whole, and its LF as a skipped line of its own.
  void long_line(char first) {
    between();
    std::string text(1, first);
    while (text.size() < 254) text += static_cast<char>('A' + pick(0, 25));
    file() += text + "\n";
  }

  void end_mark() { line(chance(20) ? "------ end" : "------"); }

  char text_char() {
    static constexpr char plain[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFXYZ0123456789 .,;:!?*+-/()<>=@$&'|\"#_[]{}~";
    switch (pick(0, 30)) {
      case 0:
        return '\t';
      case 1:
        return static_cast<char>(pick(128, 255));
      case 2:
        return static_cast<char>(pick(1, 8));
      default:
        return plain[pick(0, static_cast<int>(sizeof plain) - 2)];
    }
  }

  // Text for a value line: it must not be taken as a comment, a blank line, an end mark
  // or a directive, whatever else it holds.
  std::string text(int longest = 40) {
    std::string t;
    const int length = pick(0, 3) == 0 ? pick(0, 3) : pick(1, longest);
    for (int i = 0; i < length; ++i) t += text_char();
    while (!t.empty() &&
           (t[0] == ' ' ||
            static_cast<unsigned char>(t[0]) == static_cast<unsigned char>(comment_char_) ||
            t[0] == '-' || t[0] == '#')) {
      t[0] = 'T';
    }
    if (t.empty()) t = chance(50) ? "\t" : "\tafter a tab";
    return t;
  }

  // A value line for a text reader, or now and then an end mark in its place.
  void text_value(bool may_be_absent = true) {
    const int kind = pick(0, 40);
    if (kind == 0 && may_be_absent) {
      end_mark();
    } else if (kind == 1) {
      long_line(chance(50) ? 'L' : '|');
    } else if (kind == 2 && comment_char_ != '#') {
      line(" #include is no directive with a space first");
    } else {
      line(text());
    }
  }

  std::string number(int value) {
    switch (pick(0, 9)) {
      case 0:
        return "0" + std::to_string(value);
      case 1:
        return std::to_string(value + 65536);  // wraps back to the same 16 bits
      case 2:
        return std::to_string(value) + " and a remark";
      default:
        return std::to_string(value);
    }
  }

  std::string separator() {
    switch (pick(0, 9)) {
      case 0:
        return "\t";
      case 1:
        return std::string(1, static_cast<char>(pick(128, 255)));
      case 2:
        return "  ";
      default:
        return " ";
    }
  }

  // A token that reads as the given upper-case word: any case, sometimes quoted.
  std::string word_token(const std::string& word) {
    std::string t;
    for (char c : word)
      t += c >= 'A' && c <= 'Z' && chance(40) ? static_cast<char>(c - 'A' + 'a') : c;
    return chance(15) ? "\"" + t + "\"" : t;
  }

  void ports() {
    const int count = pick(1, 4);
    std::string letters = "ABCDEFGHIJKL";
    std::shuffle(letters.begin(), letters.end(), rng_);
    std::vector<int> comms = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 26};
    std::shuffle(comms.begin(), comms.end(), rng_);
    static constexpr const char* bauds[] = {"110",  "150",  "300", "600",    "1200", "2400",
                                            "4800", "9600", "96",  "12baud", "1234"};
    static constexpr const char* parities[] = {"N", "n", "none", "O", "odd", "E", "even"};
    std::string default_letter;
    for (int i = 0; i < count; ++i) {
      const int comm = chance(25) ? -pick(0, 5) : comms[static_cast<std::size_t>(i)];
      const int type = pick(0, 6);
      const std::string letter(1, letters[static_cast<std::size_t>(i)]);
      if (i == 0 || chance(30)) default_letter = letter;
      const std::string tokens[] = {std::to_string(comm),        std::to_string(pick(1, 2)),
                                    bauds[pick(0, 10)],          parities[pick(0, 6)],
                                    std::to_string(type),        word_token(letter),
                                    std::to_string(pick(0, 700))};
      std::string l;
      for (const std::string& t : tokens) l += (l.empty() ? "" : separator()) + t;
      if (chance(20)) l += " extra tokens are ignored";
      line(l);
      text_value();
      if (type == 3) {
        for (int k = 0; k < 6; ++k) text_value();
        line(number(pick(0, 300)));
      }
    }
    end_mark();
    line(word_token(default_letter) + (chance(30) ? " is the default" : ""));
  }

  // A number line that its row takes: within its range, or anything when it has none; a
  // byte sometimes written 256 higher, which it wraps back to.
  void number_value(const general_item& row) {
    if (row.refusal == nullptr) {
      const bool byte = row.width == number_width::u8;
      line(std::to_string(byte ? pick(0, 255) : pick(-32768, 32767)));
      return;
    }
    const int value = pick(row.low, std::min(row.high, row.low + 600));
    if (row.width == number_width::u8 && value + 256 <= 32767 && chance(10)) {
      line(std::to_string(value + 256));
    } else {
      line(number(value));
    }
  }

  void general() {
    static constexpr const char* replacements[] = {"gbr", "EU",      "\"a b\"", "WW1234",
                                                   "\t",  "\"#,;\"", "x"};
    for (const general_item& row : general_items) {
      switch (row.reader) {
        case item_reader::word:
          if (row.entry >= 0 && chance(10) && comment_char_ != ';') {
            line(";a word cut at once");
          } else {
            text_value();
          }
          break;
        case item_reader::line_text:
          text_value();
          break;
        case item_reader::number:
          number_value(row);
          break;
        case item_reader::token:
          if (chance(5)) {
            end_mark();  // its six dashes become the replacement
          } else {
            line(replacements[pick(0, 6)]);
          }
          break;
      }
    }
    const int flags = chance(10) ? 32 : pick(0, 31);
    static constexpr const char* flag_lines[] = {"Y", "N", "Yes", "y", "no", "Y and more"};
    for (int i = 0; i < flags; ++i) line(flag_lines[pick(0, 5)]);
    if (flags < 32) end_mark();
  }

  std::string argument_token() {
    switch (pick(0, 5)) {
      case 0:
        return "\"quoted, with spaces\"";
      case 1:
        return "\"open to the end of the line";
      case 2:
        return "\"" + std::string(1, static_cast<char>(pick(128, 255))) + "x\"";
      case 3:
        return "x";
      default:
        return word_token("ARG" + std::to_string(pick(0, 99)));
    }
  }

  void events() {
    const int count = pick(0, 100) < 5 ? 28 : pick(0, 6);
    for (int e = 0; e < count; ++e) {
      const int action = chance(50) ? pick(0, 63) : pick(64, 400);
      line(std::to_string(pick(0, 9)) + separator() + std::to_string(pick(0, 24)) + separator() +
           std::to_string(pick(0, 59)) + separator() + std::to_string(action) + separator() +
           argument_token());
    }
    end_mark();
  }

  std::string field() {
    static constexpr const char* fields[] = {"north", "SOUTH",   "gb7zqk", "EIGHTCHR",
                                             "A1",    "\"a,b\"", "x.y"};
    return fields[pick(0, 6)];
  }

  void swop_table() {
    const int count = pick(0, 6);
    for (int n = 0; n < count; ++n) {
      std::vector<std::string> tokens;
      const int fields = pick(0, 5) == 0 ? 0 : pick(1, 2);
      for (int f = 0; f < fields; ++f) tokens.push_back(field());
      static constexpr const char* marks[] = {"@", ">", "<", "-", "&", "$"};
      for (const char* mark : marks) {
        if (chance(30)) tokens.push_back(mark);
      }
      if (tokens.empty()) tokens.push_back(">");
      std::shuffle(tokens.begin(), tokens.end(), rng_);
      std::string l;
      for (const std::string& t : tokens) {
        // One-character marks other than the minus sign may touch the next token.
        const bool glued = !l.empty() && std::string("@><&$").find(l.back()) != std::string::npos &&
                           l.back() != comment_char_ && chance(30);
        l += (l.empty() || glued ? "" : " ") + t;
      }
      line(l);
    }
    end_mark();
  }

  void devices() {
    const int count = pick(0, 5);
    for (int d = 0; d < count; ++d) {
      static constexpr const char* flags[] = {"Y", "y", "yes", "N", "no", "x"};
      line(std::to_string(pick(0, 300)) + separator() + flags[pick(0, 5)]);
      for (int i = 0; i < 4; ++i) {
        if (chance(4)) {
          end_mark();
        } else if (chance(3)) {
          long_line('D');
        } else {
          line(text());
        }
      }
      text_value();
      const int responses = pick(0, 5);
      for (int r = 0; r < responses; ++r) line(std::to_string(pick(0, 300)) + " " + text());
      end_mark();
    }
    end_mark();
  }

  void messages() {
    const int count = pick(0, 12);
    for (int m = 0; m < count; ++m) {
      const int n = pick(1, 119);
      std::string l = chance(10) ? "+" + std::to_string(n) : std::to_string(n);
      if (chance(90)) l += " " + text(60);
      line(l);
      if (chance(15)) line(std::to_string(n) + " the same number again");
    }
    if (chance(50)) {
      end_mark();
      if (chance(50)) line("after the end mark even this is not read");
    }
  }

  std::mt19937 rng_;
  char comment_char_;
  source_files files_;
  std::vector<std::size_t> open_;  // the include nesting, innermost last
};

TEST(RoundTrip, RandomSourcesCompileBackToTheSameFile) {
  // ZQK_ROUND_TRIP_SEED explores other seeds; the default keeps every run the same.
  const char* seed_text = std::getenv("ZQK_ROUND_TRIP_SEED");
  const unsigned base =
      seed_text != nullptr ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10)) : 1;
  constexpr unsigned sources = 600;
  for (unsigned i = 0; i < sources; ++i) {
    const unsigned seed = base * 100003u + i;
    SCOPED_TRACE("seed " + std::to_string(seed));
    source_maker maker(seed);
    expect_round_trip(maker.make());
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

}  // namespace

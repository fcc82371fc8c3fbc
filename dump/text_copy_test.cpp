// text_copy_test.cpp - the block copy against a plain reading of the piece rule.
#include "dump/text_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "dump/msg_export.h"
#include "tests/dump_reference.h"
#include "tests/test_support.h"

namespace {

// A stream over bytes that gives at most read_size bytes a call, as a slow device would.
struct chunked_source {
  // The whole content is held here; pos is the next byte to give and stays at or below
  // bytes.size().
  std::string bytes;
  std::size_t pos;
  std::size_t read_size;
};

// A read callback for fopencookie. At the end of bytes the count comes out as 0, which stdio takes
// as the end of the file, so this source never fails.
ssize_t chunked_read(void* cookie, char* buf, std::size_t size) {
  auto* src = static_cast<chunked_source*>(cookie);
  const std::size_t n = std::min({size, src->read_size, src->bytes.size() - src->pos});
  std::memcpy(buf, src->bytes.data() + src->pos, n);
  src->pos += n;
  return static_cast<ssize_t>(n);
}

// A text of random length built from runs of one kind: letters, line ends of each
// form, zero bytes, Ctrl-Z, kludge starts and lines longer than a piece.
std::string random_text(std::mt19937& rng) {
  // Entry 5 only keeps the place of the zero byte: a std::string made from a C string stops at its
  // first zero, so that piece is built by count below.
  static const char* const parts[] = {
      "a",    "bc ",  "\n",           "\r",     "\r\n", "" /* a zero byte */,
      "\x1a", "\x01", "SEEN-BY: 1/2", "SEEN-B", "\xff"};
  // Both bounds are inclusive, so part must keep to the indexes of parts: a new entry there needs
  // a higher upper bound here.
  std::uniform_int_distribution<int> part(0, 10), run(1, 300), size_class(0, 9);
  // The second draw happens only when the first is not 0, which gives about 10% long texts, 27%
  // with limit 0 and 63% of medium size.
  const std::size_t limit = size_class(rng) == 0 ? 70000 : size_class(rng) < 3 ? 0 : 1200;
  std::string text;
  // With limit 0 the text gets a single run or, about half the time, stays empty. Otherwise the
  // limit is a floor: the last run may carry the text past it.
  while (text.size() < limit || (limit == 0 && text.empty() && run(rng) < 150)) {
    const int p = part(rng);
    const std::string piece = p == 5 ? std::string(1, '\0') : std::string(parts[p]);
    // Letters repeat up to 300 times, enough for a line to outgrow a 254-byte piece; the other
    // parts come 1 to 3 times, so that they fall close together.
    const int repeat = p <= 1 ? run(rng) : 1 + run(rng) % 3;
    for (int i = 0; i < repeat; ++i) text += piece;
    if (limit == 0) break;
  }
  return text;
}

TEST(DumpTextCopy, MatchesThePieceRuleForAnyBlockAndReadSize) {
  // Sizes on both sides of the 254-byte piece make block ends drift against piece ends. The draw
  // below takes its index modulo 13, the length of this list.
  const std::size_t block_sizes[] = {1, 2, 3, 7, 64, 189, 190, 253, 254, 255, 256, 1000, 4096};
  std::mt19937 rng(20240611);
  const scratch_dir dir;
  for (int round = 0; round < 1500; ++round) {
    const std::string text = random_text(rng);
    dump_options options;
    options.crlf = rng() % 4 == 0;
    options.strip_kludges = rng() % 3 == 0;
    std::size_t block = round % 50 == 0 ? default_block_bytes : block_sizes[rng() % 13];
    if (text.size() > 5000 && block < 189) block = 4096;  // a write a byte is slow, not better
    // Either 1 to 8 bytes a read or up to 131072, so a read may end far inside a block or go well
    // past it.
    const std::size_t read_size = 1 + rng() % (rng() % 2 == 0 ? 8 : 131072);
    const bool from_file = rng() % 4 == 0;  // our own descriptor reads, else a stream
    SCOPED_TRACE("round " + std::to_string(round) + ", block " + std::to_string(block) +
                 ", read size " + std::to_string(read_size));

    auto run = std::make_unique<dump_run>();
    run->out = capture_file();
    run->errors = stderr;
    run->options = options;
    ASSERT_NE(run->out, nullptr);
    ASSERT_TRUE(start_dump(*run, block));
    const std::string message = stored_message({}, text);
    if (from_file) {
      write_file(dir / "1.MSG", message);
      export_message(*run, (dir / "1.MSG").c_str(), (dir.path() + "/").c_str());
    } else {
      chunked_source src{message, 0, read_size};
      // With no seek function the stream cannot be repositioned, so the conversion has to work by
      // reading forward alone.
      cookie_io_functions_t io{};
      io.read = chunked_read;
      std::FILE* in = fopencookie(&src, "rb", io);
      ASSERT_NE(in, nullptr);
      convert_message(*run, in, "1.MSG");
      std::fclose(in);
    }
    finish_dump(*run);
    const std::string got = read_stream(run->out);
    std::fclose(run->out);

    // The order matters: the kludge filter sees only what the piece rule prints, so a zero byte
    // can hide a line end and join two lines before the filter looks for line starts. CRLF comes
    // last and covers the header lines and "/EX" too.
    std::string printed = dump_reference::piece_rule(text);
    if (options.strip_kludges) printed = dump_reference::strip_kludges(printed);
    std::string expected = "S   <  \n\n" + printed + "\n/EX\n";
    if (options.crlf) expected = dump_reference::crlf(expected);
    ASSERT_EQ(got, expected);
  }
}

// The cases the random texts reach only by chance, one row each.
TEST(DumpTextCopy, PieceEdges) {
  using namespace std::string_literals;
  struct row {
    const char* what;
    std::string text;
    std::string printed;
  };
  const std::string a253(253, 'a'), a254(254, 'a');
  // In the second row the zero is at offset 2, so 254 - 2 = 252 bytes are hidden: the zero and 251
  // of the letters, which leaves 49 of the 300.
  const row rows[] = {
      {"a zero hides its piece up to and with the line feed", "ab\0cd\nef"s, "abef"},
      {"a zero in a line of no line feed hides to the 254th byte", "ab\0"s + std::string(300, 'c'),
       "ab" + std::string(300 - 251, 'c')},
      {"a line feed as the 254th byte ends the piece", a253 + "\n\0x\nyz"s, a253 + "\nyz"},
      {"a line feed after 254 bytes is a piece of its own", a254 + "\n\0x\nyz"s, a254 + "\nyz"},
      {"a zero as the 254th byte hides only itself", a253 + "\0b"s, a253 + "b"},
      {"the stored text's closing zero and what follows", "end\n\0junk\njunk"s, "end\njunk"},
      {"Ctrl-Z and CR are data", "a\x1a\rb\r\n", "a\x1a\rb\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(dump_reference::piece_rule(r.text), r.printed);  // the reference itself
    // Blocks of 1 and 5 bytes split these short texts inside a piece, so the position and the
    // hidden rest must carry over from block to block.
    for (const std::size_t block : {std::size_t{1}, std::size_t{5}, default_block_bytes}) {
      auto run = std::make_unique<dump_run>();
      run->out = capture_file();
      ASSERT_NE(run->out, nullptr);
      ASSERT_TRUE(start_dump(*run, block));
      const std::string message = stored_message({}, r.text);
      // The stream reads straight from message, which must outlive it; the cast is harmless
      // because mode "rb" never writes.
      std::FILE* in = fmemopen(const_cast<char*>(message.data()), message.size(), "rb");
      ASSERT_NE(in, nullptr);
      convert_message(*run, in, "1.MSG");
      std::fclose(in);
      finish_dump(*run);
      EXPECT_EQ(read_stream(run->out), "S   <  \n\n" + r.printed + "\n/EX\n") << "block " << block;
      std::fclose(run->out);
    }
  }
}

// The text around zeros, the zeros read through copy_text or passed by skip_zeros.
std::string copied_around_zeros(const std::string& before, std::size_t zeros,
                                const std::string& after, bool skipped) {
  auto run = std::make_unique<dump_run>();
  run->out = capture_file();
  EXPECT_TRUE(start_dump(*run));
  // One state serves all three steps, so what the zeros leave in it decides how much of after is
  // hidden.
  text_copy copy{};
  const auto put = [&](const std::string& text) {
    copy_text(*run, copy, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  };
  put(before);
  if (skipped) {
    skip_zeros(copy, zeros);
  } else {
    put(std::string(zeros, '\0'));
  }
  put(after);
  finish_text(*run, copy);
  finish_dump(*run);
  const std::string printed = read_stream(run->out);
  std::fclose(run->out);
  return printed;
}

// A hole passed by skip_zeros prints what reading its zeros prints, and leaves the text
// after it hidden or shown just the same.
TEST(DumpTextCopy, SkippedZerosPrintAsReadZerosDo) {
  using namespace std::string_literals;
  // These stop at different places in a piece: its start, its middle, already hiding, one byte
  // short of its end, and exactly at its end. The last has 605 bytes since its line feed, and 605
  // % 254 = 97.
  const std::string befores[] = {"", "ab", "ab\0c"s, std::string(253, 'a'), std::string(254, 'a'),
                                 "x\n", "line\nlong " + std::string(600, 'b')};
  // After an empty start, 508 zeros fill two pieces exactly and the tail is shown; 255 end one
  // byte into a piece, so the tail is hidden up to its line feed.
  const std::size_t holes[] = {1, 5, 100, 253, 254, 255, 508, 4096, 70000};
  const std::string after = "tail\nmore\n" + std::string(300, 'q') + "\nend";
  for (const std::string& before : befores) {
    for (const std::size_t zeros : holes) {
      SCOPED_TRACE(std::to_string(before.size()) + " bytes, then " + std::to_string(zeros) +
                   " zeros");
      const std::string read = copied_around_zeros(before, zeros, after, false);
      EXPECT_EQ(copied_around_zeros(before, zeros, after, true), read);
      // Checked against the reference as well, since the two ways could agree and both be wrong.
      EXPECT_EQ(read, dump_reference::piece_rule(before + std::string(zeros, '\0') + after));
    }
  }
}

}  // namespace

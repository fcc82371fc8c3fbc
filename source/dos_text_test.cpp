// dos_text_test.cpp - passing over comment lines: every scan against the bytes as read.
#include "source/dos_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace {

// What a reader sees: each run of lines passed over (its count) and the piece read after it.
using trace = std::vector<std::pair<std::size_t, std::string>>;

// Reads path as the line reader does, through a room of room_bytes when not 0, passing
// over lines that begin with first when scan is given, else reading every piece.
trace read_all(const std::string& path, std::size_t room_bytes, unsigned char first,
               std::size_t max_bytes, const dos_text_scan* scan) {
  const auto file = std::make_unique<dos_text_file>();
  std::vector<unsigned char> room(room_bytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  dos_text_attach(*file, fd);
  if (room_bytes != 0) dos_text_read_through(*file, room.data(), room.size());
  trace seen;
  std::vector<char> buffer(max_bytes + 1);
  bool line_start = true;
  for (;;) {
    const std::size_t passed =
        scan != nullptr && line_start ? dos_text_pass_lines_by(*file, first, max_bytes, *scan) : 0;
    const int length = dos_text_gets(*file, buffer.data(), static_cast<int>(buffer.size()));
    seen.emplace_back(passed, std::string(buffer.data(), static_cast<std::size_t>(length)));
    if (length == 0) break;
    line_start = buffer[static_cast<std::size_t>(length) - 1] == '\n';
  }
  dos_text_close(*file);
  return seen;
}

const std::vector<dos_text_scan> every_scan = {dos_text_scan::bytes, dos_text_scan::words,
                                               dos_text_scan::sse2, dos_text_scan::avx2};

// Every scan this machine runs must pass the same lines, and only whole lines beginning
// with first that reading gives as one piece each, the last of each run still read; with
// the file's own block, or through a room of room_bytes.
void check_scans(const std::string& text, std::size_t max_bytes, std::size_t room_bytes = 0) {
  scratch_dir dir;
  write_file(dir / "T.CNF", text);
  const trace plain = read_all(dir / "T.CNF", room_bytes, ';', max_bytes, nullptr);
  const dos_text_scan bytes = dos_text_scan::bytes;
  const trace by_bytes = read_all(dir / "T.CNF", room_bytes, ';', max_bytes, &bytes);

  std::size_t at = 0;
  std::size_t passed_lines = 0;
  for (const auto& [passed, piece] : by_bytes) {
    for (std::size_t k = 0; k < passed; ++k, ++at) {
      ASSERT_LT(at, plain.size());
      const std::string& line = plain[at].second;
      ASSERT_FALSE(line.empty());
      ASSERT_TRUE(line.front() == ';' && line.back() == '\n') << "passed " << line;
    }
    if (passed > 0) {
      ASSERT_LT(at, plain.size());
      EXPECT_EQ(plain[at].second.front(), ';') << "a run must end on a comment line";
    }
    ASSERT_LT(at, plain.size());
    EXPECT_EQ(piece, plain[at].second) << "piece " << at;
    ++at;
    passed_lines += passed;
  }
  EXPECT_EQ(at, plain.size());

  for (const dos_text_scan scan : every_scan) {
    if (!dos_text_scan_runs(scan)) continue;
    SCOPED_TRACE("scan " + std::to_string(static_cast<int>(scan)));
    EXPECT_EQ(read_all(dir / "T.CNF", room_bytes, ';', max_bytes, &scan), by_bytes);
  }
  // A text made to have runs must have some passed, or the checks above saw nothing.
  if (text.find(";x\n;") != std::string::npos) {
    EXPECT_GT(passed_lines, 0u);
  }
}

std::string comment(std::size_t bytes) {  // a comment line of bytes with its LF
  return ";" + std::string(bytes - 2, 'x') + "\n";
}

TEST(DosTextPassLines, TrickyRunsGiveTheSameLinesByEveryScan) {
  const std::string run_of = comment(3) + comment(3);
  std::vector<std::string> texts;
  // Lines of each length around the 64-byte steps and the piece size, CRs counting or not.
  for (const std::size_t bytes : {2,   3,   62,  63,  64,  65,  66,  127, 128, 129,
                                  130, 191, 192, 193, 200, 253, 254, 255, 256, 300}) {
    std::string text = run_of;
    for (int k = 0; k < 40; ++k) text += comment(bytes);
    texts.push_back(text + run_of);
    std::string with_cr = run_of;
    for (int k = 0; k < 40; ++k) with_cr += comment(bytes).insert(bytes / 2, "\r");
    texts.push_back(with_cr + run_of);
    std::string crlf = run_of;
    for (int k = 0; k < 40; ++k) crlf += comment(bytes).insert(bytes - 1, "\r\r");
    texts.push_back(crlf + run_of);
  }
  std::string many;
  for (int k = 0; k < 2000; ++k) many += comment(3);
  texts.push_back(many + "value\n" + many + "\n" + many + "   ;\n" + many + "\r;x\n" + many);
  texts.push_back(many + ";x");                                   // the last line has no LF
  texts.push_back(many + comment(80).insert(40, "\x1a") + many);  // a Ctrl-Z inside a run
  texts.push_back(many + "\x1a" + many);                          // a Ctrl-Z where a line begins
  texts.push_back(many + std::string(3, '\0') + many);
  texts.push_back(many.substr(0, many.size() - 1));  // the file ends in a comment line's LF
  for (const auto& text : texts) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
    for (const std::size_t max_bytes : {254u, 200u, 128u, 100u}) check_scans(text, max_bytes);
    // Blocks that end anywhere in a line or a run.
    for (const std::size_t room : {300u, 4099u}) check_scans(text, 254, room);
  }
}

TEST(DosTextPassLines, RandomTextsAcrossReadBlocksGiveTheSameLinesByEveryScan) {
  std::mt19937 random(28);
  for (int round = 0; round < 6; ++round) {
    std::string text;
    while (text.size() < 3 * dos_text_block_bytes + 5000) {
      const auto kind = random() % 16;
      if (kind < 11) {
        text += comment(2 + random() % (kind == 0 ? 300 : 100));
      } else if (kind < 13) {
        text += comment(250 + random() % 8);
      } else if (kind == 13) {
        text += "value\n";
      } else {
        text += std::string(random() % 3, ' ') + "\n";
      }
      if (random() % 6 == 0) text.insert(text.size() - 1 - random() % 4, "\r");
    }
    if (round % 2 == 1) text.insert(text.size() - random() % 3000, "\x1a");
    SCOPED_TRACE("round " + std::to_string(round));
    check_scans(text, 254);
    check_scans(text, 254, dos_text_large_block_bytes / 3);
  }
}

}  // namespace

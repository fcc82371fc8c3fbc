// dump_holes_test.cpp - zqkdump over sparse messages: holes are passed, not read, and print
// as the zero bytes they read as.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/dump_reference.h"
#include "tests/test_support.h"

namespace {

// Writes bytes at offsets of a file of size bytes; what lies between is left a hole.
// False when the file system cannot make the file or tells nothing of its holes.
bool make_sparse(const std::string& path, std::uint64_t size,
                 const std::vector<std::pair<std::uint64_t, std::string>>& pieces) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool made = ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (const auto& [at, bytes] : pieces) {
    made = made && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) ==
                       static_cast<ssize_t>(bytes.size());
  }
  // A file system that keeps holes finds one before the end of a file that has them.
  made = made && lseek(fd, 0, SEEK_HOLE) < static_cast<off_t>(size);
  close(fd);
  return made;
}

const std::string header =
    stored_message({{msg_field::to, "ALL"}, {msg_field::from, "sysop"}, {msg_field::subject, "S"}});

// From 1 MB on, holes of whole file system blocks at any place a piece may be in.
TEST(DumpHoles, PrintAsTheZerosTheyReadAs) {
  struct layout {
    const char* what;
    std::uint64_t size;
    std::vector<std::pair<std::uint64_t, std::string>> pieces;
    std::vector<std::string> options = {};
  };
  const std::uint64_t mb = 1 << 20;
  const std::string lines = "one\ntwo\r\n\x01kludge\nSEEN-BY: 1/1\n" + std::string(400, 'x');
  const layout layouts[] = {
      {"a hole right after the header", 3 * mb, {{0, header}, {2 * mb, lines}}},
      {"a hole to the end", 3 * mb, {{0, header + lines}}},
      {"text after a hole that starts a piece",
       3 * mb + 254 * 4,
       {{0, header + "a\n"}, {190 + 2 + 254 * 8256, lines}}},
      {"two holes, text in a piece a hole ends in",
       5 * mb,
       {{0, header + "a\n"}, {2 * mb + 17, lines + "\nnext\n"}, {4 * mb - 1, "z\n\n"}}},
      {"the kludges left out across a hole",
       3 * mb,
       {{0, header + "keep\n\x01"}, {2 * mb, "dropped\nkept\n"}},
       {"--strip-kludges"}},
      {"line feeds as CR LF", 3 * mb, {{0, header + "a\n"}, {2 * mb, "\nb\nc"}}, {"--crlf"}},
  };
  scratch_dir dir;
  for (const auto& row : layouts) {
    SCOPED_TRACE(row.what);
    const std::string path = dir / "1.MSG";
    if (!make_sparse(path, row.size, row.pieces)) {
      GTEST_SKIP() << "the file system under TMPDIR keeps no holes";
    }
    std::vector<std::string> args = row.options;
    args.push_back("1.MSG");
    const program_result result = run_program(ZQKDUMP_PATH, args, dir.path());
    const std::string text = read_file(path).substr(header.size());
    std::string printed = dump_reference::piece_rule(text);
    if (!row.options.empty() && row.options[0] == "--strip-kludges") {
      printed = dump_reference::strip_kludges(printed);
    }
    std::string expected = "S  ALL < SYSOP \nS\n" + printed + "\n/EX\n";
    if (!row.options.empty() && row.options[0] == "--crlf")
      expected = dump_reference::crlf(expected);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, expected);
  }
}

// Read byte by byte, 16 TB of hole would take the better part of a day; passed, it takes
// no time. The CPU limit only ends a run that reads the hole after all.
TEST(DumpHoles, SixteenTerabytesOfHoleAreNotRead) {
  scratch_dir dir;
  const std::uint64_t size = 16'000'000'000'000;
  if (!make_sparse(dir / "BIG.MSG", size, {{0, header + "start\n"}, {size - 5, "\nend\n"}})) {
    GTEST_SKIP() << "the file system under TMPDIR cannot keep a 16 TB sparse file";
  }
  const program_result result = run_program(ZQKDUMP_PATH, {"BIG.MSG"}, dir.path(), [] {
    const struct rlimit cpu { 20, 20 };
    setrlimit(RLIMIT_CPU, &cpu);
  });
  EXPECT_EQ(result.status, 0);
  // The zeros before "\nend\n" leave its line feed hidden, and the line after it shown.
  EXPECT_EQ(result.output, "S  ALL < SYSOP \nS\nstart\nend\n\n/EX\n");
}

}  // namespace

// msg_export_test.cpp - header handling, text pieces and read failures of the export.
#include "dump/msg_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace {

// A fresh run writing to a temporary file, and a fresh folder for message files.
class DumpMsgExport : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<dump_run>();
    run_->out = capture_file();
    run_->errors = capture_file();
    ASSERT_TRUE(start_dump(*run_));
  }
  void TearDown() override {
    finish_dump(*run_);
    if (run_->out != nullptr) std::fclose(run_->out);
    if (run_->errors != nullptr) std::fclose(run_->errors);
    EXPECT_TRUE(folder_.remove());
  }
  // Writes name in the folder and returns its path.
  std::string put_file(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    write_file(path, bytes);
    return path;
  }
  // Everything printed so far; the run then prints into a fresh file.
  std::string take_output() {
    flush_output(*run_);
    std::string text = read_stream(run_->out);
    std::fclose(run_->out);
    run_->out = capture_file();
    return text;
  }
  std::string export_bytes(const std::string& bytes) {
    std::string path = put_file("1.MSG", bytes);
    export_message(*run_, path.c_str(), (dir_ + "/").c_str());
    return take_output();
  }

  scratch_dir folder_;
  const std::string dir_ = folder_.path();
  std::unique_ptr<dump_run> run_;
};

TEST_F(DumpMsgExport, PresenceTestsTheFirstByteAsSigned) {
  struct row {
    unsigned char first;
    bool present;
  };
  const row rows[] = {
      {0, false},  {' ', false}, {'\t', false}, {1, false},    {'!', true},
      {'~', true}, {127, true},  {128, false},  {0xC8, false}, {255, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.first));
    // The same leading byte in the at field and in the dollar field; "X1" follows it.
    const std::string lead(1, static_cast<char>(r.first));
    std::string got = export_bytes(stored_message({{from_user, "AB"},
                                                   {dollar_field, lead + "X1"},
                                                   {to_user, "CD"},
                                                   {at_field, lead + "X1"}}));
    std::string line = got.substr(0, got.find('\n'));
    EXPECT_EQ(line, r.present ? "S  CD < AB @ " + lead + "X1 $ " + lead + "X1 " : "S  CD < AB ");
  }
}

TEST_F(DumpMsgExport, UpperCasingRunsToTheFirstZeroByte) {
  struct row {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const std::string full_from = "abcdefghijklmnopqrstuvwxyzabcdefghij";  // 36 bytes, no zero
  const std::string full_to = "zyxwvutsrqponmlkjihgfedcbazyxwvutsrq";
  std::string no_zero_at_all(message_header_bytes, 'q');
  const row rows[] = {
      {"a zero after the name stops the run before the dollar field",
       stored_message({{from_user, "sysop"}, {dollar_field, "msg0001"}, {to_user, "all"}}),
       "S  ALL < SYSOP $ msg0001 \n\n\n/EX\n"},
      {"only a to z change", stored_message({{from_user, "\xe4@[`{z"}, {to_user, "a"}}),
       "S  A < \xe4@[`{Z \n\n\n/EX\n"},
      {"a full from-user name carries the run into the to-user name",
       stored_message({{from_user, full_from}, {to_user, "all"}, {subject, "low"}}),
       "S  ALL < ABCDEF $ XYZABCDEFGHIJ \nlow\n\n/EX\n"},
      {"a full to-user name carries the run into the subject, up to its zero",
       stored_message({{from_user, "x"},
                       {to_user, full_to},
                       {subject, "subject in small letters"},
                       {type_byte, "p"}}),
       "Sp ZYXWVU < X \nSUBJECT IN SMALL LETTERS\n\n/EX\n"},
      {"with no zero the run reaches the type byte and stops at the end of the header",
       no_zero_at_all + "text\n",
       "SQ QQQQQQ < QQQQQQ @ QQQQQQ $ QQQQQQQQQQQQQ \n" + std::string(47, 'Q') + "\ntext\n\n/EX\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(export_bytes(r.bytes), r.expected);
  }
}

TEST_F(DumpMsgExport, ZeroByteHidesOnlyTheRestOfItsPiece) {
  // One 300-byte line: the first piece is bytes 0 to 253, so a zero at byte 10 hides
  // 11 to 253 and printing starts again at byte 254.
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('a' + i % 26);
  std::string text = line;
  text[10] = '\0';
  std::string got = export_bytes(stored_message({{from_user, "A"}, {to_user, "B"}}, text + "\n"));
  EXPECT_EQ(got, "S  B < A \n\n" + line.substr(0, 10) + line.substr(254) + "\n\n/EX\n");
}

TEST_F(DumpMsgExport, TextBytesPassUnchanged) {
  // Binary copy: CR and Ctrl-Z are data, only the end of the file ends the text.
  const std::string text = "one\r\ntwo\x1a\rthree\x01kludge\x7f\xff";
  EXPECT_EQ(export_bytes(stored_message({{to_user, "B"}}, text)),
            "S  B <  \n\n" + text + "\n/EX\n");
}

TEST_F(DumpMsgExport, UnopenableOrShortFileIsBad) {
  // A folder in place of a file opens on Linux but cannot be read, even by root.
  ASSERT_EQ(mkdir((dir_ + "/dir.MSG").c_str(), 0755), 0);
  const std::string folder = dir_ + "/dir.MSG";
  const std::string missing = dir_ + "/missing.MSG";
  const std::string short_file = put_file("short.MSG", std::string(189, 'a'));
  const std::string empty = put_file("empty.MSG", "");
  const std::string folder_of = dir_ + "/";
  for (const std::string& path : {folder, missing, short_file, empty})
    export_message(*run_, path.c_str(), folder_of.c_str());
  EXPECT_EQ(take_output(), "Bad message " + folder + "\nBad message " + missing + "\nBad message " +
                               short_file + "\nBad message " + empty + "\n");
}

// A stream that gives a header and some text, then fails every read, counting them.
struct failing_source {
  std::string bytes;
  std::size_t pos = 0;
  int failed_reads = 0;
};

ssize_t failing_read(void* cookie, char* buf, std::size_t size) {
  auto* src = static_cast<failing_source*>(cookie);
  if (src->pos >= src->bytes.size()) {
    ++src->failed_reads;
    errno = EIO;
    return -1;
  }
  std::size_t n = std::min(size, src->bytes.size() - src->pos);
  std::memcpy(buf, src->bytes.data() + src->pos, n);
  src->pos += n;
  return static_cast<ssize_t>(n);
}

TEST_F(DumpMsgExport, ReadErrorEndsTheCopyOnce) {
  failing_source src;
  src.bytes = stored_message({{from_user, "A"}, {to_user, "B"}}, "first line\nsecond");
  cookie_io_functions_t io{};
  io.read = failing_read;
  std::FILE* in = fopencookie(&src, "rb", io);
  ASSERT_NE(in, nullptr);
  setvbuf(in, nullptr, _IONBF, 0);  // every getc reaches the failing read
  convert_message(*run_, in, "1.MSG");
  std::fclose(in);
  // What was read before the failure is printed, and the message is still closed.
  EXPECT_EQ(take_output(), "S  B < A \n\nfirst line\nsecond\n/EX\n");
  EXPECT_EQ(src.failed_reads, 1);
}

}  // namespace

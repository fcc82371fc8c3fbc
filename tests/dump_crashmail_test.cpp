// dump_crashmail_test.cpp - zqkdump over *.MSG files written by a real tosser, crashmail.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// The program's path on PATH, or "" when it is not installed.
std::string find_on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// The tosser's tools read nothing from standard input.
void stdin_from_null() {
  const int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd < 0 || dup2(null_fd, 0) < 0) _exit(126);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// What crashwrite is given for one message.
struct given {
  std::string from, to, subject, body;  // body lines end with LF
};

// The text of a header field in the tosser's file: up to width bytes or its zero.
std::string field_text(const std::string& file, std::size_t offset, std::size_t width) {
  std::string s = file.substr(offset, width);
  return s.substr(0, s.find('\0'));
}

bool present(const std::string& file, std::size_t offset) {
  return static_cast<signed char>(file[offset]) > 32;
}

// The send line and title expected for a message. Names and subject come from what the
// tosser was given; where a field ended short, the at field, dollar field and type byte
// lie in bytes past its zero, which the tosser leaves as they were, so those are read
// from its file.
std::string expected_head(const given& g, const std::string& file) {
  std::string head = "S";
  const char type = g.subject.size() > 58 ? g.subject[58] : file[130];
  head += type == 0 ? ' ' : type;
  head += " " + upper(g.to).substr(0, 6) + " < " + upper(g.from).substr(0, 6) + " ";
  if (g.subject.size() > 50) {
    if (g.subject[50] > 32) head += "@ " + g.subject.substr(50, 6) + " ";
  } else if (present(file, 122)) {
    head += "@ " + field_text(file, 122, 6) + " ";
  }
  if (g.from.size() > 23) {  // inside the name, so upper-cased with it
    head += "$ " + upper(g.from).substr(23, 13) + " ";
  } else if (present(file, 23)) {
    head += "$ " + field_text(file, 23, 13) + " ";
  }
  return head + "\n" + g.subject.substr(0, 47) + "\n";
}

class DumpCrashmail : public ::testing::Test {
 protected:
  void SetUp() override {
    crashmail_ = find_on_path("crashmail");
    crashwrite_ = find_on_path("crashwrite");
    if (crashmail_.empty() || crashwrite_.empty())
      GTEST_SKIP() << "crashmail and crashwrite are not installed (Debian package crashmail): "
                      "the real-tosser test is skipped";
    for (const char* sub : {"/pkt", "/inb", "/outb", "/tmp", "/net", "/bad", "/echo"})
      ASSERT_EQ(mkdir((dir_ + sub).c_str(), 0755), 0);
    // crashmail wants absolute paths; netmail to our address is tossed into net/.
    const char* const lines[] = {
        "SYSOP \"Test Sysop\"",
        "LOGFILE \"@/crashmail.log\"",
        "DUPEFILE \"@/dupes\" 200",
        "DUPEMODE IGNORE",
        "INBOUND \"@/inb\"",
        "OUTBOUND \"@/outb\"",
        "TEMPDIR \"@/tmp\"",
        "CREATEPKTDIR \"@/tmp\"",
        "PACKETDIR \"@/outb\"",
        "STATSFILE \"@/stats\"",
        "AKA 2:200/108.7",
        "NODE 2:200/100.0 \"\" \"\" AUTOADD",
        "NETMAIL \"NETMAIL\" 2:200/108.7 MSG \"@/net\"",
        "AREA \"BAD\" 2:200/108.7 MSG \"@/bad\"",
        // An echo area keeps its SEEN-BY lines, as a board that shows them would.
        "AREA \"CLUB\" 2:200/108.7 MSG \"@/echo\"",
        "EXPORT 2:200/100.0",
        "IMPORTSEENBY",
    };
    std::string prefs;  // '@' stands for the folder
    for (const char* line : lines) {
      for (const char* c = line; *c != 0; ++c) prefs += *c == '@' ? dir_ : std::string(1, *c);
      prefs += '\n';
    }
    write_file(dir_ + "/crashmail.prefs", prefs);
  }

  // Writes one message into a packet and tosses it, so messages are numbered in order;
  // netmail unless an echo area is named.
  void post(const given& g, const std::string& area = "") {
    write_file(dir_ + "/text.txt", g.body);
    std::vector<std::string> args = {"DIR",      dir_ + "/pkt",     "FROMNAME", g.from,
                                     "FROMADDR", "2:200/100",       "TONAME",   g.to,
                                     "TOADDR",   "2:200/108.7",     "SUBJECT",  g.subject,
                                     "TEXT",     dir_ + "/text.txt"};
    if (area.empty()) {
      args.push_back("NOMSGID");
    } else {
      args.insert(args.end(), {"AREA", area});
    }
    ASSERT_EQ(run_program(crashwrite_, args, dir_, stdin_from_null).status, 0);
    ASSERT_EQ(
        run_program(crashmail_,
                    {"SETTINGS", dir_ + "/crashmail.prefs", "TOSSDIR", dir_ + "/pkt", "NOSECURITY"},
                    dir_, stdin_from_null)
            .status,
        0);
  }

  // The tosser's message files in the order it numbered them.
  std::vector<std::string> tossed() {
    std::vector<std::string> names;
    DIR* d = opendir((dir_ + "/net").c_str());
    if (d == nullptr) return names;
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return std::atoi(a.c_str()) < std::atoi(b.c_str());
    });
    return names;
  }

  scratch_dir folder_;
  const std::string dir_ = folder_.path();
  std::string crashmail_, crashwrite_;
};

TEST_F(DumpCrashmail, TossedMessagesExport) {
  const std::string long_line(320, 'w');
  const std::vector<given> messages = {
      {"sysop", "All", "Meeting on Friday", "Hello all,\nsee you there.\n"},
      {"Bartholomew Featherstonehaugh-Smith", "Maximilian Montgomery-Wolfenbuette",
       "A subject well over forty-seven characters: 0123456789abcdefghijklm", "Short.\n"},
      {"Ann", "Bob", "Fifty bytes of subject text, no more than that!!",
       "One\n" + long_line + "\nthree lines\n"},
      {"Carol Smith", "everybody", "Plain", "Only line without a final feed"},
  };
  for (const given& g : messages) post(g);
  const std::vector<std::string> names = tossed();
  ASSERT_EQ(names.size(), messages.size());

  // Real tossers write lower-case names: the upper-case pattern must still find them.
  const program_result exported = run_program(ZQKDUMP_PATH, {"net/*.MSG"}, dir_, stdin_from_null);
  ASSERT_EQ(exported.status, 0);
  const std::string& out = exported.output;

  std::size_t pos = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const given& g = messages[i];
    SCOPED_TRACE(names[i] + ": " + g.subject);
    EXPECT_NE(names[i], upper(names[i]));
    const std::string file = read_file(dir_ + "/net/" + names[i]);
    ASSERT_GT(file.size(), msg_field::header_bytes);

    const std::string head = expected_head(g, file);
    ASSERT_EQ(out.substr(pos, head.size()), head);
    pos += head.size();

    // The text: kludge lines (byte 1 to CR), then the body with each line ended by CR
    // alone; the zero ending the stored text is not printed, so /EX follows directly.
    std::string body = g.body;
    if (body.empty() || body.back() != '\n') body += '\n';
    std::replace(body.begin(), body.end(), '\n', '\r');
    const std::string tail = body + "\n/EX\n";
    const std::size_t end = out.find(tail, pos);
    ASSERT_NE(end, std::string::npos) << "body not found";
    std::string kludges = out.substr(pos, end - pos);
    for (std::size_t k = 0; k < kludges.size();) {
      EXPECT_EQ(kludges[k], '\x01') << "not a kludge line at " << k;
      std::size_t cr = kludges.find('\r', k);
      ASSERT_NE(cr, std::string::npos);
      k = cr + 1;
    }
    pos = end + tail.size();
  }
  EXPECT_EQ(pos, out.size());
}

}  // namespace

namespace {

// The control lines crashmail writes, the MSGID kludge and the SEEN-BY line of echomail,
// are left out, and nothing else is.
TEST_F(DumpCrashmail, StripKludgesLeavesOutItsControlLines) {
  post({"sysop", "All", "Club news", "The club meets on Friday.\nBring your radios.\n"}, "CLUB");
  post({"Ann", "Bob", "Netmail", "Hello Bob\n"});
  const program_result plain =
      run_program(ZQKDUMP_PATH, {"echo/*.MSG", "net/*.MSG"}, dir_, stdin_from_null);
  const program_result stripped = run_program(
      ZQKDUMP_PATH, {"--strip-kludges", "echo/*.MSG", "net/*.MSG"}, dir_, stdin_from_null);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(stripped.status, 0);
  // The tosser really wrote both kinds.
  EXPECT_NE(plain.output.find("\n\x01MSGID: "), std::string::npos);
  EXPECT_NE(plain.output.find("\rSEEN-BY: "), std::string::npos);

  // crashmail ends every line with CR alone: each control line goes with its CR.
  std::string expected = plain.output;
  for (std::size_t at = 1; at < expected.size();) {
    const bool line_start = expected[at - 1] == '\r' || expected[at - 1] == '\n';
    if (line_start && (expected[at] == '\x01' || expected.compare(at, 8, "SEEN-BY:") == 0)) {
      const std::size_t cr = expected.find('\r', at);
      ASSERT_NE(cr, std::string::npos);
      expected.erase(at, cr + 1 - at);
    } else {
      ++at;
    }
  }
  EXPECT_EQ(stripped.output, expected);
  // No text line starts with a kludge any more. Byte 1 may still stand in the send line:
  // its type byte is whatever the tosser left in an unused subject byte.
  for (const char* kludge : {"\n\x01", "\r\x01", "\nSEEN-BY:", "\rSEEN-BY:"}) {
    EXPECT_EQ(stripped.output.find(kludge), std::string::npos) << kludge;
  }
  EXPECT_NE(stripped.output.find("\nThe club meets on Friday.\rBring your radios.\r"),
            std::string::npos);
  EXPECT_NE(stripped.output.find("\nHello Bob\r"), std::string::npos);
}

}  // namespace

// dump_e2e_test.cpp - runs the built zqkdump in a fresh folder and compares its output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/child_run.h"
#include "tests/test_support.h"

namespace {

using namespace std::string_literals;

using namespace msg_field;

// Runs the built zqkdump as a child process over message files made in scratch folders, and
// compares what it prints byte for byte. The plain conversions are rows of one table, which a
// single test turns into folders, files, links and arguments. The later tests set up what a table
// row cannot hold: permissions, pipes and devices, failing folder reads, full or closed output,
// and large folders. Child-only changes, such as dropping privileges or setting an alarm, go in as
// a callback that runs before the program starts, so the test process keeps its own state.
struct file_entry {
  std::string path;  // relative to the run's folder
  std::string bytes;
};

// One conversion: what to build in an empty folder, the arguments, and the exact standard output.
// Every row expects status 0, and standard error is not compared. The default for links lets rows
// without symbolic links leave the last member off.
struct dump_case {
  const char* name;
  std::vector<std::string> folders;  // made first, in order
  std::vector<file_entry> files;
  std::vector<std::string> args;
  std::string expected;
  std::vector<std::pair<std::string, std::string>> links = {};  // target, link name
};

// The text ends with a line feed of its own and the tool puts another before /EX, which is why the
// expected output shows an empty line there.
const std::string meeting = stored_message({{type, "P"},
                                            {to, "ALL"},
                                            {from, "sysop"},
                                            {at, "HOMEBB"},
                                            {dollar, "MSG0001"},
                                            {subject, "Meeting on Friday"}},
                                           "Hello all,\nsee you there.\n");

// The letters run from a to z and start again, so line_of(28) ends in "zab". A cut, repeated or
// shifted stretch therefore shows in the comparison, which a line of one repeated letter would
// hide, unless the shift is a multiple of 26.
std::string line_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// How the shortest outputs come about: a zero type byte prints as a space, so the line begins "S"
// and two spaces; an empty sender leaves two spaces after "<"; an empty subject still takes its
// line; then comes the line feed before /EX. That gives "S  ONE <  \n\n\n/EX\n". In the zero byte
// row, "shown" loses its line feed along with the hidden part, so "next" follows on the same line.
// In the natural order row 10 comes after 2, where a plain text comparison would put it first.
const dump_case cases[] = {
    {"no argument prints the usage",
     {},
     {},
     {},
     "Use to convert 1 or more OPUS/FIDO messages to text\n"
     "usage ZQKDUMP *.MSG >> outfile.txt\n"
     "or    ZQKDUMP *.MSG\n"
     "Note MUST be in same directory as messages\n"},
    {"full send line with at and dollar fields",
     {},
     {{"1.MSG", meeting}},
     {"*.MSG"},
     "SP ALL < SYSOP @ HOMEBB $ MSG0001 \nMeeting on Friday\nHello all,\nsee you there.\n\n/EX\n"},
    {"zero type byte, at field and dollar field",
     {},
     {{"1.MSG",
       stored_message({{to, "ALL"}, {from, "sysop"}, {subject, "Meeting on Friday"}}, "Hi\n")}},
     {"1.MSG"},
     "S  ALL < SYSOP \nMeeting on Friday\nHi\n\n/EX\n"},
    {"names cut to 6 and subject to 47",
     {},
     {{"1.MSG", stored_message({{type, "B"},
                                {to, "Everybody"},
                                {from, "Operator"},
                                {subject, "A subject line of forty-eight bytes, cut at 47!!"}},
                               "x")}},
     {"1.MSG"},
     "SB EVERYB < OPERAT \nA subject line of forty-eight bytes, cut at 47!\nx\n/EX\n"},
    {"a file of exactly 190 bytes has an empty text",
     {},
     {{"1.MSG", stored_message({{to, "ALL"}, {from, "A"}, {subject, "Empty"}})}},
     {"1.MSG"},
     "S  ALL < A \nEmpty\n\n/EX\n"},
    {"a text without a final line feed ends on the /EX line",
     {},
     {{"1.MSG", stored_message({{to, "B"}, {from, "A"}}, "one\ntwo")}},
     {"1.MSG"},
     "S  B < A \n\none\ntwo\n/EX\n"},
    {"a 300-byte line is copied whole",
     {},
     {{"1.MSG", stored_message({{to, "B"}, {from, "A"}}, line_of(300) + "\nend\n")}},
     {"1.MSG"},
     "S  B < A \n\n" + line_of(300) + "\nend\n\n/EX\n"},
    {"a zero byte hides the rest of its line, and the stored text's end",
     {},
     {{"1.MSG", stored_message({{to, "B"}, {from, "A"}}, "shown\0hidden\nnext\r\0leftover"s)}},
     {"1.MSG"},
     "S  B < A \n\nshownnext\r\n/EX\n"},
    {"short and empty files are bad; the others are still converted",
     {},
     {{"1.MSG", stored_message({{to, "B"}, {from, "A"}}, "first\n")},
      {"2.MSG", std::string(189, 'x')},
      {"3.MSG", ""},
      {"4.MSG", stored_message({{to, "D"}, {from, "C"}}, "last\n")}},
     {"*.MSG"},
     "S  B < A \n\nfirst\n\n/EX\nBad message 2.MSG\nBad message 3.MSG\n"
     "S  D < C \n\nlast\n\n/EX\n"},
    {"natural order, letters without regard to case",
     {},
     {{"10.msg", stored_message({{to, "TEN"}})},
      {"2.MSG", stored_message({{to, "TWO"}})},
      {"1.Msg", stored_message({{to, "ONE"}})}},
     {"*.MSG"},
     "S  ONE <  \n\n\n/EX\nS  TWO <  \n\n\n/EX\nS  TEN <  \n\n\n/EX\n"},
    {"hidden files and folders passed over; a link counts only when it ends at a file",
     {".2.MSG", "3.MSG"},
     {{".1.MSG", stored_message({{to, "HIDDEN"}})},
      {".2.MSG/5.MSG", stored_message({{to, "INSIDE"}})},
      {"4.MSG", stored_message({{to, "SHOWN"}})}},
     {"*.MSG"},
     "S  SHOWN <  \n\n\n/EX\nS  SHOWN <  \n\n\n/EX\n",
     {{"4.MSG", "6.MSG"}, {"3.MSG", "7.MSG"}, {"gone", "8.MSG"}}},
    {"a pattern naming another folder opens the files there",
     {"msgs"},
     {{"1.MSG", stored_message({{to, "WRONG"}})},
      {"msgs/1.MSG", stored_message({{to, "RIGHT"}})},
      {"msgs/2.MSG", "short"}},
     {"msgs/*.MSG"},
     "S  RIGHT <  \n\n\n/EX\nBad message msgs/2.MSG\n"},
    {"several arguments converted in order, one matching nothing",
     {},
     {{"a.MSG", stored_message({{to, "A"}})}, {"b.MSG", stored_message({{to, "B"}})}},
     {"b.MSG", "*.TXT", "a*.msg", "b.MSG"},
     "S  B <  \n\n\n/EX\nNone found\nS  A <  \n\n\n/EX\nS  B <  \n\n\n/EX\n"},
    {"no match", {}, {{"1.TXT", stored_message({{to, "A"}})}}, {"*.MSG"}, "None found\n"},
    {"a name that exists as written is that file alone",
     {},
     {{"10.MSG", stored_message({{to, "UPPER"}})}, {"10.msg", stored_message({{to, "LOWER"}})}},
     {"10.MSG", "10.msg"},
     "S  UPPER <  \n\n\n/EX\nS  LOWER <  \n\n\n/EX\n"},
    {"a name found only in another case, here and in a folder",
     {"msgs"},
     {{"1.msg", stored_message({{to, "HERE"}})},
      {"msgs/2.Msg", stored_message({{to, "THERE"}})},
      {"msgs/2.mSG", "short"}},
     {"1.MSG", "msgs/2.MSG", "3.MSG", "msgs/1.MSG"},
     "S  HERE <  \n\n\n/EX\nS  THERE <  \n\n\n/EX\nBad message msgs/2.mSG\n"
     "None found\nNone found\n"},
    {"a link is a message only when it ends at a file of the same folder",
     {"sub"},
     {{"2.MSG", stored_message({{to, "TWO"}})}, {"sub/4.MSG", stored_message({{to, "SUB"}})}},
     {"*.MSG", "1.MSG", "3.MSG", "5.MSG"},
     "Bad message 1.MSG\nS  TWO <  \n\n\n/EX\nS  TWO <  \n\n\n/EX\nBad message 5.MSG\n"
     "Bad message 1.MSG\nS  TWO <  \n\n\n/EX\nBad message 5.MSG\n",
     {{"/etc/passwd", "1.MSG"}, {"./2.MSG", "3.MSG"}, {"sub/4.MSG", "5.MSG"}}},
};

class DumpE2e : public ::testing::Test {
 protected:
  scratch_dir messages_;  // the folder the tool runs in
  scratch_dir others_;    // anything the run must not see
  // Members are initialised in the order they are declared, so the scratch folders must stay above
  // the paths taken from them.
  const std::string dir_ = messages_.path();
  const std::string out_dir_ = others_.path();
};

TEST_F(DumpE2e, Cases) {
  for (const dump_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets a folder of its own, because most rows use the same names and a *.MSG pattern
    // would pick up files left by the row before.
    const scratch_dir row;
    const std::string dir = row.path();
    // Folders come before files since a file's path may lie inside one, as with msgs/1.MSG. A
    // failed ASSERT here ends the whole test, while the EXPECT checks below let the remaining rows
    // run.
    for (const std::string& f : c.folders) ASSERT_EQ(mkdir((dir + "/" + f).c_str(), 0755), 0);
    for (const file_entry& f : c.files) write_file(dir + "/" + f.path, f.bytes);
    // The target is stored in the link as written and need not exist: "gone" makes a dangling
    // link, and a relative target is resolved from the folder that holds the link.
    for (const auto& [target, link] : c.links)
      ASSERT_EQ(symlink(target.c_str(), (dir + "/" + link).c_str()), 0);

    const program_result r = run_program(ZQKDUMP_PATH, c.args, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, c.expected);
    for (const file_entry& f : c.files) {  // messages are only read
      EXPECT_EQ(read_file(dir + "/" + f.path), f.bytes) << f.path;
    }
  }
}

// Permission bits do not bind root, so as root the run drops to the nobody user.
TEST_F(DumpE2e, ReadOnlyConvertedUnreadableBad) {
  if (!can_drop_privileges()) GTEST_SKIP() << "root cannot become another user here";
  // The build folder may be closed to the unprivileged user: run a copy from the folder.
  const std::string program = place_program(dir_, ZQKDUMP_PATH);
  // The unprivileged run needs search permission to enter the folder and start the copy, and read
  // permission to list it for the *.MSG pattern.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);

  write_file(dir_ + "/1.MSG", stored_message({{to, "RO"}}, "kept\n"));
  write_file(dir_ + "/2.MSG", stored_message({{to, "NONE"}}, "secret\n"));
  // The modes are set after the contents are written, because a test not running as root could not
  // write to these files afterwards.
  ASSERT_EQ(chmod((dir_ + "/1.MSG").c_str(), 0444), 0);
  // Mode 0000 stops the file from being opened but not its name from being listed, so the search
  // still finds 2.MSG and the tool reports it as bad instead of passing over it.
  ASSERT_EQ(chmod((dir_ + "/2.MSG").c_str(), 0000), 0);

  // The callback leaves with _exit so that the child does not run the exit handlers or flush the
  // stream buffers it inherited from the test process.
  const program_result r = run_program(program, {"*.MSG"}, dir_, [] {
    if (!drop_privileges()) _exit(cannot_drop);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "S  RO <  \n\nkept\n\n/EX\nBad message 2.MSG\n");
}

// A folder that may be searched but not listed gives its messages by name, a link to
// another of its messages too, as a path would; only the look for other cases fails.
TEST_F(DumpE2e, SearchableFolderThatCannotBeListed) {
  if (!can_drop_privileges()) GTEST_SKIP() << "root cannot become another user here";
  const std::string program = place_program(dir_, ZQKDUMP_PATH);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/m").c_str(), 0755), 0);
  write_file(dir_ + "/m/1.MSG", stored_message({{to, "ONE"}}, "one\n"));
  // The target is relative to m, not to the folder the tool runs in, so m/2.MSG ends at m/1.MSG
  // and prints the same message.
  ASSERT_EQ(symlink("1.MSG", (dir_ + "/m/2.MSG").c_str()), 0);
  // For other users 0711 leaves search without read: opening m/1.MSG works, while listing m fails
  // with EACCES. It comes last, once the folder's contents are in place.
  ASSERT_EQ(chmod((dir_ + "/m").c_str(), 0711), 0);
  const program_result r = run_program(program, {"m/1.MSG", "m/2.MSG", "m/3.MSG"}, dir_, [] {
    if (!drop_privileges()) _exit(cannot_drop);
  });
  EXPECT_EQ(r.status, 0);
  const std::string one = "S  ONE <  \n\none\n\n/EX\n";
  EXPECT_EQ(r.output, one + one + "None found\n");
  // Three names were given but the note appears once: the first two open directly, and only
  // m/3.MSG, which does not exist, leads to a look through the folder for another case.
  EXPECT_EQ(r.errors, "zqkdump: cannot list m/: "s + std::strerror(EACCES) + "\n");
}

// A FIFO or a device under a message name is refused without blocking; a search passes
// over them as it passes over folders.
TEST_F(DumpE2e, FifoAndDeviceAreBadMessages) {
  write_file(dir_ + "/1.MSG", stored_message({{to, "ONE"}}));
  // Opening a FIFO for reading normally waits until a writer opens it, and none ever does here.
  ASSERT_EQ(mkfifo((dir_ + "/2.MSG").c_str(), 0644), 0);
  // Reading /dev/zero never reaches an end, so a tool that took it for a message could go on
  // without stopping.
  ASSERT_EQ(symlink("/dev/zero", (dir_ + "/3.MSG").c_str()), 0);
  // Making a device node usually needs root. The result decides whether 4.MSG joins the names and
  // the expected output below; the other two cases run either way.
  const bool device = mknod((dir_ + "/4.MSG").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  if (!device) std::fprintf(stderr, "no device node without privileges: that case is skipped\n");
  // A pending alarm survives the exec, so after 20 seconds SIGALRM ends a run that is stuck and
  // the status check fails.
  const auto bounded = [] { alarm(20); };  // a blocked open ends the run, not the suite

  std::vector<std::string> names = {"1.MSG", "2.MSG", "3.MSG"};
  std::string expected = "S  ONE <  \n\n\n/EX\nBad message 2.MSG\nBad message 3.MSG\n";
  if (device) {
    names.push_back("4.MSG");
    expected += "Bad message 4.MSG\n";
  }
  const program_result given = run_program(ZQKDUMP_PATH, names, dir_, bounded);
  EXPECT_EQ(given.status, 0);
  EXPECT_EQ(given.output, expected);

  // The same folder reached by a pattern: no "Bad message" lines are expected now, because the
  // search leaves such entries out before anything is opened.
  const program_result found = run_program(ZQKDUMP_PATH, {"*.MSG"}, dir_, bounded);
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.output, "S  ONE <  \n\n\n/EX\n");
}

// The options, over one message with kludges, mixed line ends and a zero-ended text.
TEST_F(DumpE2e, Options) {
  // Line ends are mixed on purpose. Stripping takes each control line with its own ending, be it
  // CR, CR LF or LF, and keeps SEEN-BYx because the colon does not follow SEEN-BY directly. A hex
  // escape takes in every hex digit after it, so \x01 works here only because M and P are not hex
  // digits; a kludge name starting with A to F would need a split literal.
  const std::string text =
      "\x01MSGID: 2:200/100 1234\r\x01PID: X\r\nHello\r\nSEEN-BYx: kept\n"
      "SEEN-BY: 200/100\rtwo\n\x01PATH: 200/100\n"s;
  // The zero closes the stored text and must not be printed, so the expected strings are built
  // from text without it.
  write_file(dir_ + "/1.MSG", stored_message({{to, "ALL"}, {from, "sysop"}}, text + '\0'));
  const std::string head = "S  ALL < SYSOP \n\n";
  // The rows that use this also give a name that finds nothing, hence the "None found" at its end.
  const std::string plain = head + text + "\n/EX\nNone found\n";
  const std::string stripped = head + "Hello\r\nSEEN-BYx: kept\ntwo\n\n/EX\n";
  // Puts a CR before every LF, even one that already has a CR, so "Hello\r\n" becomes
  // "Hello\r\r\n". After the insert the LF stands at i + 1, and the search goes on from i + 2;
  // starting at i + 1 would find the same LF forever.
  const auto crlf = [](std::string s) {
    for (std::size_t i = s.find('\n'); i != std::string::npos; i = s.find('\n', i + 2))
      s.insert(i, 1, '\r');
    return s;
  };
  struct row {
    std::vector<std::string> args;
    std::string output, errors;
    int status;
  };
  // The rows pin down where "None found" goes: to standard output with status 0 in a plain run, to
  // standard error with status 1 under --strict. In the row ending in two "--", the first ends the
  // options and the second is itself a name that matches nothing. A mistyped option is likewise
  // searched for as a name, so its "None found" stands in the output beside the note.
  const row rows[] = {
      {{"1.MSG", "2.MSG"}, plain, "", 0},
      {{"--crlf", "1.MSG", "2.MSG"}, crlf(plain), "", 0},
      {{"--strict", "1.MSG", "2.MSG"}, head + text + "\n/EX\n", "None found\n", 1},
      {{"--strict", "1.MSG"}, head + text + "\n/EX\n", "", 0},
      {{"--strict", "3.MSG"}, "", "None found\n", 1},
      {{"--strip-kludges", "1.MSG"}, stripped, "", 0},
      {{"--strip-kludges", "--crlf", "--strict", "1.MSG", "2.MSG"},
       crlf(stripped),
       "None found\n",
       1},
      {{"--", "--crlf"}, "None found\n", "", 0},
      // Options anywhere before "--"; after it every argument is a name.
      {{"1.MSG", "--crlf", "2.MSG"}, crlf(plain), "", 0},
      {{"1.MSG", "2.MSG", "--strict"}, head + text + "\n/EX\n", "None found\n", 1},
      {{"1.MSG", "--", "--crlf"}, plain, "", 0},
      {{"--", "1.MSG", "--strip-kludges"}, plain, "", 0},
      {{"1.MSG", "--"}, head + text + "\n/EX\n", "", 0},
      {{"--strict", "1.MSG", "--", "--"}, head + text + "\n/EX\n", "None found\n", 1},
      // A name that begins with '-' and is no option is still a name, with a note.
      {{"1.MSG", "--stirct"}, plain, "zqkdump: no option --stirct; did you mean --strict?\n", 0},
      {{"-1.MSG", "1.MSG"}, "None found\n" + head + text + "\n/EX\n",
       "zqkdump: no option -1.MSG\n", 0},
      {{"--", "-1.MSG"}, "None found\n", "", 0},
      {{"--crlf"},
       crlf("Use to convert 1 or more OPUS/FIDO messages to text\n"
            "usage ZQKDUMP *.MSG >> outfile.txt\nor    ZQKDUMP *.MSG\n"
            "Note MUST be in same directory as messages\n"),
       "",
       0},
  };
  for (const row& r : rows) {
    // The rows have no names, so the joined arguments identify the one that failed.
    std::string trace;
    for (const std::string& a : r.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const program_result got = run_program(ZQKDUMP_PATH, r.args, dir_);
    EXPECT_EQ(got.output, r.output);
    EXPECT_EQ(got.errors, r.errors);
    EXPECT_EQ(got.status, r.status);
  }
}

// A folder that cannot be listed is not an empty one: a note on standard error names it
// and gives the reason, the plain output stays "None found", and --strict fails. A
// readdir that fails after the first entry, as a 32-bit build without large-file
// support fails, yields no names at all rather than part of the folder.
TEST_F(DumpE2e, UnlistableFolderIsAnError) {
  ASSERT_EQ(mkdir((dir_ + "/msgs").c_str(), 0755), 0);
  for (const char* name : {"1.MSG", "2.MSG", "3.MSG"})
    write_file(dir_ + "/msgs/" + name, stored_message({{to, "ALL"}}));
  // Gives back a callback for the child, so the variables are set there only and the row without a
  // callback lists the folder normally. The inner lambda copies error because it runs after this
  // call has returned, when a reference to the parameter would dangle.
  const auto readdir_fails = [](int error) -> std::function<void()> {
    return [error] {
      hold_at("readdir", "", 0)();
      setenv("ZQK_HOLD_ERRNO", std::to_string(error).c_str(), 1);
      setenv("ZQK_HOLD_AFTER", "1", 1);
    };
  };
  // The reason is taken from strerror so that the expected note follows the wording of the C
  // library in use.
  const std::string overflow = "zqkdump: cannot list msgs/: "s + std::strerror(EOVERFLOW) + "\n";
  const std::string gone = "zqkdump: cannot list gone/: "s + std::strerror(ENOENT) + "\n";
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> before_exec;
    std::string output, errors;
    int status;
  };
  // The first row is the control: the same folder without the failure gives its three messages.
  // The rows with msgs/1.msg reach the folder read by another way, since that name exists only in
  // another case and must be looked for. The last row names the absent folder twice, once by
  // pattern and once by plain name, and gets a note for each.
  const row rows[] = {
      {"the folder lists", {"msgs/*.MSG"}, {}, "S  ALL <  \n\n\n/EX\n"s + "S  ALL <  \n\n\n/EX\n" +
       "S  ALL <  \n\n\n/EX\n", "", 0},
      {"pattern", {"msgs/*.MSG"}, readdir_fails(EOVERFLOW), "None found\n", overflow, 0},
      {"pattern, strict", {"--strict", "msgs/*.MSG"}, readdir_fails(EOVERFLOW), "",
       overflow + "None found\n", 1},
      {"other case", {"msgs/1.msg"}, readdir_fails(EOVERFLOW), "None found\n", overflow, 0},
      {"other case, strict", {"--strict", "msgs/1.msg"}, readdir_fails(EIO), "",
       "zqkdump: cannot list msgs/: "s + std::strerror(EIO) + "\nNone found\n", 1},
      {"no such folder", {"gone/*.MSG", "gone/1.MSG"}, {}, "None found\nNone found\n",
       gone + gone, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const program_result got = run_program(ZQKDUMP_PATH, r.args, dir_, r.before_exec);
    EXPECT_EQ(got.output, r.output);
    EXPECT_EQ(got.errors, r.errors);
    EXPECT_EQ(got.status, r.status);
  }
}

// Under --strict an output that cannot be written fails the run; a plain run ends with 0.
TEST_F(DumpE2e, StrictFailsOnFullOrClosedOutput) {
  write_file(dir_ + "/1.MSG", stored_message({{to, "B"}}, line_of(300000) + "\n"));
  // With descriptor 1 closed, writes to it fail, and the next file opened may be given that
  // number, since open hands out the lowest free one.
  const auto closed = [] { close(1); };
  // Only the status is compared in these three runs, as the output does not come back to the test.
  EXPECT_EQ(run_program(ZQKDUMP_PATH, {"--strict", "1.MSG"}, dir_, stdout_to_full).status, 1);
  EXPECT_EQ(run_program(ZQKDUMP_PATH, {"1.MSG"}, dir_, stdout_to_full).status, 0);
  EXPECT_EQ(run_program(ZQKDUMP_PATH, {"--strict", "1.MSG"}, dir_, closed).status, 1);
}

// The shell's expansion of a large folder: one open a name, no search, and the names'
// own order.
TEST_F(DumpE2e, TenThousandNamesAsArguments) {
  std::vector<std::string> names;
  std::string expected;
  // Counting down makes the argument order the reverse of natural order, so a tool that sorted its
  // arguments would fail the comparison.
  for (int i = 10000; i >= 1; --i) {
    const std::string name = std::to_string(i) + ".MSG";
    write_file(dir_ + "/" + name, stored_message({{to, std::to_string(i)}}, "text\r"));
    names.push_back(name);
    // Names are cut to 6 characters, which changes nothing here as 10000 has five. The stored text
    // ends in CR, so the one line feed before /EX is the tool's own.
    expected += "S  " + std::to_string(i).substr(0, 6) + " <  \n\ntext\r\n/EX\n";
  }
  const program_result r = run_program(ZQKDUMP_PATH, names, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, expected);
}

// A full output device must not make the tool loop: it finishes with status 0.
TEST_F(DumpE2e, FullOutputEnds) {
  // Fifty texts of 5001 bytes are about 250 KB, so output is still being produced long after a
  // first write could have failed.
  for (int i = 0; i < 50; ++i)
    write_file(dir_ + "/" + std::to_string(i) + ".MSG",
               stored_message({{to, "B"}}, line_of(5000) + "\n"));
  const program_result r = run_program(ZQKDUMP_PATH, {"*.MSG"}, dir_, stdout_to_full);
  EXPECT_EQ(r.status, 0);
}

}  // namespace

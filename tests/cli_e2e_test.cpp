// cli_e2e_test.cpp - --help and --version of the built programs, and near misses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;
const std::string zqkdump = ZQKDUMP_PATH;
const std::string zqkshow = ZQKSHOW_PATH;

// A board folder holding the sample configuration, so a run that wrongly compiles shows.
void lay_down_example(const scratch_dir& dir, const std::string& main_name = "ZQK.CNF") {
  const std::string examples = std::string(ZQK_SOURCE_DIR) + "/examples/";
  write_file(dir / main_name, read_file(examples + "ZQK.CNF"));
  write_file(dir / "PORTS.CNF", read_file(examples + "PORTS.CNF"));
}

TEST(InfoOption, AnswersAloneAndTouchesNoFile) {
  struct row {
    std::string program, arg, first_line;
    bool only_line;
  };
  const std::vector<row> rows = {
      {zqksetup, "--help",
       "Usage: zqksetup [-C DIR] [--check [--strict] | --explain] [SOURCE [OUTPUT]]\n", false},
      {zqksetup, "-h",
       "Usage: zqksetup [-C DIR] [--check [--strict] | --explain] [SOURCE [OUTPUT]]\n", false},
      {zqksetup, "--version", "zqksetup (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", true},
      {zqkdump, "--help", "Usage: zqkdump PATTERN...\n", false},
      {zqkdump, "--version", "zqkdump (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", true},
      {zqkshow, "--help", "Usage: zqkshow [--source | --budget] [--] [FILE]\n", false},
      {zqkshow, "--version", "zqkshow (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.program + " " + r.arg);
    scratch_dir dir;
    lay_down_example(dir);
    write_file(dir / "1.MSG", std::string(msg_field::header_bytes, 'm'));
    const std::vector<std::string> before = list_dir(dir.path());

    const program_result result = run_program(r.program, {r.arg}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.output.starts_with(r.first_line)) << result.output;
    EXPECT_TRUE(result.output.ends_with("\n"));
    if (r.only_line) {
      EXPECT_EQ(result.output, r.first_line);
    }
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(list_dir(dir.path()), before);  // no ZQKCNF.BIN, no data file
  }
}

TEST(InfoOption, FailsWhenTheTextCannotBeWritten) {
  for (const std::string& program : {zqksetup, zqkdump, zqkshow}) {
    for (const char* arg : {"--help", "--version"}) {
      SCOPED_TRACE(program + " " + arg);
      EXPECT_EQ(run_program(program, {arg}, "/", stdout_to_full).status, 1);
    }
  }
}

// Near misses and options among other arguments are source names, as any first argument is;
// one that begins with '-' gets a note on standard error with the nearest option.
TEST(InfoOption, ZqksetupTakesAnythingElseAsTheSourceName) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"-V", "zqksetup: no option -V; did you mean --version?\n"},
      {"--HELP", "zqksetup: no option --HELP; did you mean --help?\n"},
      {"--help=1", "zqksetup: no option --help=1; did you mean --help?\n"},
      {"--vers", "zqksetup: no option --vers; did you mean --version?\n"},
      {"--chek", "zqksetup: no option --chek; did you mean --check?\n"},
      {"--expalin", "zqksetup: no option --expalin; did you mean --explain?\n"},
      {"-c", "zqksetup: no option -c; did you mean -C?\n"},
      {"-x", "zqksetup: no option -x\n"},  // one letter is near nothing
      {"--ports.cnf", "zqksetup: no option --ports.cnf\n"},
      {"help", ""},
  };
  for (const auto& [arg, note] : rows) {
    SCOPED_TRACE(arg);
    scratch_dir dir;
    lay_down_example(dir);
    const program_result result = run_program(zqksetup, {arg}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error opening file named " + arg +
                                 "\nMajor error in line 0.of file " + arg +
                                 ".Cannot open a file\n");
    EXPECT_EQ(result.errors,
              "zqksetup: error: " + arg + ": No such file or directory\n" + note + arg + ": 1 error\n");
    EXPECT_FALSE(file_exists(dir / "ZQKCNF.BIN"));
  }
}

// The note is for a name that can only be a mistyped option: none where a file of that
// name exists, after "--", for a known option out of its place, or for "-".
TEST(InfoOption, MistypedOptionNoteOnlyWhereNoFileIsMeant) {
  struct row {
    std::string program;
    std::vector<std::string> args;
    std::string note;  // a line of standard error; "" for no note at all
  };
  const std::vector<row> rows = {
      {zqksetup,
       {"--check", "--chek"},
       "zqksetup: no option --chek; did you mean --check?\n--chek: 1 error\n"},
      {zqksetup, {"--", "--chek"}, ""},
      {zqksetup, {"-C", ".", "--chek"}, "zqksetup: no option --chek; did you mean --check?\n"},
      {zqksetup, {"--here.cnf"}, ""},  // laid down below
      {zqksetup, {"--help", "OUT.BIN"}, ""},
      {zqksetup, {"-"}, ""},
      {zqkdump, {"--stirct"}, "zqkdump: no option --stirct; did you mean --strict?\n"},
      {zqkdump,
       {"--crlf", "--strip"},
       "zqkdump: no option --strip; did you mean --strip-kludges?\n"},
      {zqkdump, {"--", "--stirct"}, ""},
      {zqkdump, {"2.MSG", "--stirct"}, "zqkdump: no option --stirct; did you mean --strict?\n"},
      {zqkdump, {"2.MSG", "--", "--stirct"}, ""},
      {zqkdump, {"--st\x1brict"}, "zqkdump: no option --st^[rict; did you mean --strict?\n"},
      {zqkdump, {"--here.cnf"}, ""},
      {zqkdump, {"--crlf", "--crlf"}, ""},
      {zqkdump, {"-*.MSG"}, ""},
      {zqkshow, {"--sorce"}, "zqkshow: no option --sorce; did you mean --source?\nUsage: "},
      {zqkshow,
       {"--diff", "--bugdet"},
       "zqkshow: no option --bugdet; did you mean --budget?\nUsage: "},
      {zqkshow, {"--here.cnf"}, ""},
      {zqkshow, {"--source", "--help"}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.program + " " + r.args.back());
    scratch_dir dir;
    write_file(dir / "--here.cnf", "x\n");
    const program_result result = run_program(r.program, r.args, dir.path());
    if (r.note.empty()) {
      EXPECT_EQ(result.errors.find("no option"), std::string::npos) << result.errors;
    } else {
      EXPECT_NE(result.errors.find(r.note), std::string::npos) << result.errors;
    }
  }
}

// zqksetup and zqkshow take options before the names only; one found after a name was taken
// as a file name, and a note says so. The run itself is what it always was.
TEST(InfoOption, OptionAfterANameIsNoted) {
  const std::string note = ": options go before the names: ";
  struct row {
    std::string program;
    std::vector<std::string> args;
    std::string errors;  // the whole of standard error, or its start when ends with "Usage: "
    int status;
  };
  const std::vector<row> rows = {
      {zqksetup, {"ZQK.CNF", "--check"}, "zqksetup" + note + "--check was taken as a file name\n", 0},
      {zqksetup,
       {"ZQK.CNF", "OUT.BIN", "-C", "--explain"},
       "zqksetup" + note + "-C was taken as a file name\nzqksetup" + note +
           "--explain was taken as a file name\n",
       0},
      {zqksetup,
       {"-C", ".", "ZQK.CNF", "--strict"},
       "zqksetup" + note + "--strict was taken as a file name\n",
       0},
      {zqksetup, {"--", "ZQK.CNF", "--check"}, "", 0},
      {zqksetup, {"ZQK.CNF", "--help"}, "", 0},  // --help goes alone, not first
      {zqkshow,
       {"ZQKCNF.BIN", "--source"},
       "zqkshow: unexpected argument --source\nzqkshow" + note +
           "--source was taken as a file name\nUsage: ",
       1},
      {zqkshow,
       {"--diff", "ZQKCNF.BIN", "--budget"},
       "zqkshow: cannot open --budget\nzqkshow" + note + "--budget was taken as a file name\n",
       2},
      {zqkshow, {"--diff", "--", "ZQKCNF.BIN", "--budget"}, "zqkshow: cannot open --budget\n", 2},
      {zqkshow, {"ZQKCNF.BIN", "--help"}, "zqkshow: unexpected argument --help\nUsage: ", 1},
  };
  for (const row& r : rows) {
    std::string trace = r.program;
    for (const std::string& a : r.args) trace += " " + a;
    SCOPED_TRACE(trace);
    scratch_dir dir;
    lay_down_example(dir);
    ASSERT_EQ(run_program(zqksetup, {}, dir.path()).status, 0);
    const program_result result = run_program(r.program, r.args, dir.path());
    if (r.errors.ends_with("Usage: ")) {
      EXPECT_TRUE(result.errors.starts_with(r.errors)) << result.errors;
    } else {
      EXPECT_EQ(result.errors, r.errors);
    }
    EXPECT_EQ(result.status, r.status) << result.output;
  }
  // The option was a name: zqksetup wrote its output under it.
  scratch_dir dir;
  lay_down_example(dir);
  ASSERT_EQ(run_program(zqksetup, {"ZQK.CNF", "--check"}, dir.path()).status, 0);
  EXPECT_TRUE(file_exists(dir / "--check"));
  EXPECT_FALSE(file_exists(dir / "ZQKCNF.BIN"));
}

TEST(InfoOption, ZqksetupCompilesASourceNamedLikeAnOptionWhenAnOutputFollows) {
  scratch_dir dir;
  lay_down_example(dir, "--help");
  const program_result result = run_program(zqksetup, {"--help", "OUT.BIN"}, dir.path());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(result.output.ends_with(closing_lines)) << result.output;
  EXPECT_TRUE(file_exists(dir / "OUT.BIN"));
}

TEST(InfoOption, ZqkdumpTakesOptionsAmongOtherArgumentsAsPatterns) {
  scratch_dir dir;
  // A message file named like the option, of type P.
  using namespace msg_field;
  write_file(
      dir / "--version",
      stored_message({{from, "sysop"}, {to, "ALL"}, {subject, "Hello"}, {type, "P"}}, "Body\n"));

  const program_result result = run_program(zqkdump, {"--help", "--version"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "None found\nSP ALL < SYSOP \nHello\nBody\n\n/EX\n");
}

// Beside another argument an option is refused like any unknown one, before any file is read.
TEST(InfoOption, ZqkshowRefusesOptionsAmongOtherArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"--source", "--help"}, {"--version", "ZQKCNF.BIN"}, {"ZQKCNF.BIN", "--help"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    scratch_dir dir;
    const program_result result = run_program(zqkshow, args, dir.path());
    EXPECT_EQ(result.status, 1);
    const std::string option =
        args[0].starts_with("--h") || args[0].starts_with("--v") ? args[0] : args[1];
    EXPECT_TRUE(result.errors.starts_with("zqkshow: unexpected argument " + option + "\nUsage: "))
        << result.errors;
    EXPECT_EQ(result.output, "");
  }
}

}  // namespace

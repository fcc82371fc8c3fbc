// check_data_files_e2e_test.cpp - --check foresees the data-file step: a check that passes
// is a run that succeeds, and a run that would fail is told at the file-table line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/compile_support.h"
#include "tests/e2e_folders.h"
#include "tests/test_support.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;

struct data_file_case {
  std::string name;
  std::string source;
  std::function<void(const scratch_dir&)> lay_down;  // what the folder holds besides ZQK.CNF
  int status;          // of the check and of the plain run alike
  std::string errors;  // of the check, echo left out
};

// The diagnostics with their help lines, without the echo and caret.
std::string told(const std::string& errors) {
  std::string kept;
  for (std::size_t at = 0, end = 0; at < errors.size(); at = end) {
    end = errors.find('\n', at) + 1;
    const std::string line = errors.substr(at, end - at);
    if (line[0] != ' ' || line.starts_with("      = help: ")) kept += line;
  }
  return kept;
}

TEST(CheckDataFiles, APassingCheckIsARunThatSucceeds) {
  const auto nothing = [](const scratch_dir&) {};
  const std::vector<data_file_case> cases = {
      {"all made in the board folder", minimal_source(), nothing, 0, "ZQK.CNF: no errors\n"},
      {"a folder that is not there", with_line(15, "data/USERS.DAT"), nothing, 1,
       "ZQK.CNF:15:1: error: the user file data/USERS.DAT cannot be made: there is no folder "
       "data\n"
       "      = help: make the folder first (mkdir data), or name one that exists\n"
       "ZQK.CNF: 1 error\n"},
      {"a folder that is there", with_line(15, "data/USERS.DAT"),
       [](const scratch_dir& dir) { mkdir((dir / "data").c_str(), 0755); }, 0,
       "ZQK.CNF: no errors\n"},
      {"a file where the folder should be", with_line(20, "F1.DAT/TEMP.DAT"),
       [](const scratch_dir& dir) { write_file(dir / "F1.DAT", ""); }, 1,
       "ZQK.CNF:20:1: error: the temp file F1.DAT/TEMP.DAT cannot be made: cannot open F1.DAT: Not "
       "a directory\n"
       "ZQK.CNF: 1 error\n"},
      {"a link where the user file is", minimal_source(),
       [](const scratch_dir& dir) { symlink("ELSEWHERE.DAT", (dir / "F0.DAT").c_str()); }, 1,
       "ZQK.CNF:15:1: error: the user file F0.DAT exists but cannot be opened for reading and "
       "writing: it is a symbolic link\n"
       "ZQK.CNF: 1 error\n"},
      {"a folder where the ident file is", minimal_source(),
       [](const scratch_dir& dir) { mkdir((dir / "F10.DAT").c_str(), 0755); }, 1,
       "ZQK.CNF:25:1: error: the ident file F10.DAT exists but cannot be opened for reading and "
       "writing: it is no regular file\n"
       "ZQK.CNF: 1 error\n"},
      // The DOS copy's user file in capitals: a new, empty one would be made beside it.
      {"a name in another case", with_line(15, "users.dat"),
       [](const scratch_dir& dir) { write_file(dir / "USERS.DAT", std::string(512, 'u')); }, 0,
       "ZQK.CNF:15:1: warning: there is no users.dat, so the run makes a new, empty user file; "
       "did you mean USERS.DAT?\n"
       "ZQK.CNF: 1 warning, no errors\n"},
      // The temp step makes the file, so the ident step finds it and fills nothing.
      {"temp and ident under one new name", with_line(25, "F5.DAT"), nothing, 0,
       "ZQK.CNF: no errors\n"},
      {"temp and ident under one name in a missing folder",
       with_line(25, "no/F5.DAT", with_line(20, "no/F5.DAT")), nothing, 1,
       "ZQK.CNF:20:1: error: the temp file no/F5.DAT cannot be made: there is no folder no\n"
       "      = help: make the folder first (mkdir no), or name one that exists\n"
       "ZQK.CNF: 1 error\n"},
  };
  for (const data_file_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    write_file(dir / "ZQK.CNF", c.source);
    c.lay_down(dir);
    const auto before = list_dir(dir.path());
    const program_result check = run_program(zqksetup, {"--check"}, dir.path());
    EXPECT_EQ(check.status, c.status);
    EXPECT_EQ(told(check.errors), c.errors);
    EXPECT_EQ(list_dir(dir.path()), before);  // nothing made, nothing opened for good

    const program_result run = run_program(zqksetup, {}, dir.path());
    EXPECT_EQ(run.status, check.status) << run.output;
    // The plain run tells it too, before it replaces anything of the board's.
    EXPECT_EQ(run.errors, plain_run_says(check.errors));
    if (c.status == 0) EXPECT_TRUE(run.output.ends_with(closing_lines)) << run.output;
  }
}

}  // namespace

// data_files_test.cpp - the data-file step on hand-made headers, in a scratch folder.
#include "datafiles/data_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "io/dos_handles.h"
#include "io/path_trust.h"
#include "datafiles/user_record.h"
#include "source/string_area.h"
#include "tests/compile_support.h"

namespace {

const std::string five_lines =
    "Creating a NEW temp file..TEMP.DAT\n"
    "Creating a NEW ident file. (AND FILLING PLEASE WAIT).IDENT.DAT\n"
    "..OK filled ident\n"
    ")\n"
    "Creating a NEW user file..USERS.DAT\n";

// Runs body in a child, so a file size limit or a dropped privilege stays there.
// Returns the child's exit status.
int in_child(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int status = body();
    std::fflush(nullptr);
    _exit(status);
  }
  return wait_program(child);
}

std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// The 128 bytes of an initial user record, its clock bytes taken from actual.
std::string expected_record(const std::string& call, char level, const std::string& actual) {
  std::string record(128, '\0');
  record.replace(4, call.size(), call);
  record.replace(10, 6, "?_name");
  record.replace(32, 4, actual.substr(32, 4));
  record[75] = level;
  return record;
}

class DataFiles : public ::testing::Test {
 protected:
  DataFiles() : here_(dir_.path()) {}

  void name_files(const char* user, const char* temp, const char* ident,
                  std::int16_t kilobytes = 100) {
    setup_run& r = *run_;
    r.header.file_table[0].name_offset = area_append(r, user);
    r.header.file_table[5].name_offset = area_append(r, temp);
    r.header.file_table[10].name_offset = area_append(r, ident);
    r.header.ident_file_kilobytes = kilobytes;
  }

  // The step as the driver runs it: a stop takes back the step's own unfinished file.
  int make(foreseen_data_files* foreseen = nullptr) {
    try {
      make_data_files(*run_, foreseen);
    } catch (const fatal_stop& stop) {
      return stop.status;
    }
    return 0;
  }

  scratch_dir dir_;
  enter_dir here_;
  run_holder run_;
};

TEST_F(DataFiles, NewFilesGetTheirInitialContents) {
  name_files("USERS.DAT", "TEMP.DAT", "IDENT.DAT");
  const std::uint32_t before = now();
  ASSERT_EQ(make(), 0);
  const std::uint32_t after = now();
  EXPECT_EQ(run_.output(), five_lines);

  EXPECT_EQ(read_file("TEMP.DAT"), "");
  EXPECT_EQ(read_file("IDENT.DAT"), std::string(100000, '\0'));

  const std::string users = read_file("USERS.DAT");
  ASSERT_EQ(users.size(), 512u);
  for (std::size_t at : {160u, 288u, 416u}) {  // created_time of each user
    EXPECT_GE(u32_at(users, at), before);
    EXPECT_LE(u32_at(users, at), after);
  }
  std::string expected(128, '\0');
  expected[0] = 3;  // users that follow, u16
  expected[2] = 6;
  expected += expected_record("SYSOP", 10, users.substr(128, 128));
  expected += expected_record("TMPUSR", 0, users.substr(256, 128));
  expected += expected_record("ZQKSYS", 0, users.substr(384, 128));
  EXPECT_EQ(users, expected);
  EXPECT_EQ(run_->data_files.handle, -1);
  EXPECT_EQ(run_->data_files.created_name[0], '\0');
}

TEST_F(DataFiles, LargerIdentFileIsExactlyThatManyZeros) {
  name_files("USERS.DAT", "TEMP.DAT", "IDENT.DAT", 5000);
  ASSERT_EQ(make(), 0);
  EXPECT_EQ(read_file("IDENT.DAT"), std::string(5000000, '\0'));
  struct stat st {};
  ASSERT_EQ(stat("IDENT.DAT", &st), 0);
  EXPECT_GE(st.st_blocks * 512, 5000000);  // the space is really held, not a hole
}

TEST(MakeUserRecord, ClearsTheBufferAndBoundsTheCall) {
  const struct {
    const char* call;
    std::uint8_t level;
    std::string field;  // the six bytes at offset 4
  } rows[] = {
      {"SYSOP", 10, std::string("SYSOP\0", 6)},
      {"TMPUSR", 0, "TMPUSR"},                  // six characters, no terminating zero
      {"LONGCALL", 255, "LONGCA"},              // cut at six
      {"", 1, std::string(6, '\0')},
  };
  run_holder run;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    std::memset(run->user_record, 0xFF, user_record_bytes);  // left from an earlier user
    const std::uint32_t before = now();
    make_user_record(*run, row.call, row.level);
    const std::uint32_t after = now();
    const std::string record(reinterpret_cast<const char*>(run->user_record), user_record_bytes);
    EXPECT_GE(u32_at(record, 32), before);
    EXPECT_LE(u32_at(record, 32), after);
    std::string expected(128, '\0');
    expected.replace(4, 6, row.field);
    expected.replace(10, 6, "?_name");
    expected.replace(32, 4, record.substr(32, 4));
    expected[75] = static_cast<char>(row.level);
    EXPECT_EQ(record, expected);
  }
}

TEST_F(DataFiles, ExistingFilesAreLeftAsTheyAre) {
  const std::string big(300000, 'x');  // larger than the configured 100000
  const std::string* none = nullptr;
  const std::string empty, temp_data = "temp data", short_ident = "short";
  // Contents of each file before the run; none for a missing file. Empty, short and
  // oversized files alike are neither cut, filled nor rewritten.
  const struct {
    const std::string *temp, *ident, *user;
    std::string output;
  } rows[] = {
      {&temp_data, &short_ident, &empty, ""},
      {&empty, &big, &temp_data, ""},
      {none, &big, &empty, "Creating a NEW temp file..TEMP.DAT\n"},
      {&temp_data, none, &empty,
       "Creating a NEW ident file. (AND FILLING PLEASE WAIT).IDENT.DAT\n..OK filled ident\n)"},
      {&empty, &short_ident, none, "\nCreating a NEW user file..USERS.DAT\n"},
  };
  int case_number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(case_number);
    const std::string folder = "case" + std::to_string(case_number++);
    mkdir(folder.c_str(), 0755);
    enter_dir inside(folder);
    if (row.temp) write_file("TEMP.DAT", *row.temp);
    if (row.ident) write_file("IDENT.DAT", *row.ident);
    if (row.user) write_file("USERS.DAT", *row.user);

    run_holder run;
    setup_run& r = *run;
    r.header.file_table[0].name_offset = area_append(r, "USERS.DAT");
    r.header.file_table[5].name_offset = area_append(r, "TEMP.DAT");
    r.header.file_table[10].name_offset = area_append(r, "IDENT.DAT");
    r.header.ident_file_kilobytes = 100;
    EXPECT_NO_THROW(make_data_files(r));
    EXPECT_EQ(run.output(), row.output);
    EXPECT_EQ(read_file("TEMP.DAT"), row.temp ? *row.temp : "");
    EXPECT_EQ(read_file("IDENT.DAT"), row.ident ? *row.ident : std::string(100000, '\0'));
    EXPECT_EQ(read_file("USERS.DAT").size(), row.user ? row.user->size() : 512u);
    if (row.user) {
      EXPECT_EQ(read_file("USERS.DAT"), *row.user);
    }
  }
}

TEST_F(DataFiles, TempAndIdentOfTheSameNameStayEmpty) {
  name_files("USERS.DAT", "SAME.DAT", "SAME.DAT");
  ASSERT_EQ(make(), 0);
  EXPECT_EQ(run_.output(),
            "Creating a NEW temp file..SAME.DAT\n\nCreating a NEW user file..USERS.DAT\n");
  EXPECT_EQ(read_file("SAME.DAT"), "");
  EXPECT_EQ(list_dir("."), (std::vector<std::string>{"SAME.DAT", "USERS.DAT"}));
}

// What a check found for names other than the step's says nothing of the step's own.
TEST_F(DataFiles, AWalkOfAnotherNameIsNotTaken) {
  name_files("USERS.DAT", "TEMP.DAT", "IDENT.DAT");
  write_file("OTHER.DAT", "other");
  trust_run trust;
  ASSERT_TRUE(start_trust(trust, "zqksetup", stderr));
  run_->trust = &trust;
  foreseen_data_files found;
  for (foreseen_data_file& file : found.file) {
    ASSERT_TRUE(walk_path(trust.cwd, "OTHER.DAT", file.walk, nullptr, false));
    file.name = "OTHER.DAT";
    note_rule_state(file, trust);
    file.walked = file.opens = true;
  }
  const int status = make(&found);
  run_->trust = nullptr;
  ASSERT_EQ(status, 0);
  EXPECT_EQ(run_.output(), five_lines);
  EXPECT_EQ(read_file("OTHER.DAT"), "other");
}

// Names that no open can take, for root too; nothing is made in their place.
TEST_F(DataFiles, FileThatCannotBeOpenedStopsTheRun) {
  const struct {
    const char* user;
    const char* temp;
    const char* ident;
    std::string output;
    std::vector<std::string> after;  // the folder once the run has stopped
  } rows[] = {
      {"USERS.DAT", "ADIR", "IDENT.DAT", "failed to open file ADIR\n", {"ADIR", "LINK", "PLAIN"}},
      {"USERS.DAT", "TEMP.DAT", "PLAIN/IDENT.DAT",
       "Creating a NEW temp file..TEMP.DAT\nfailed to open ident PLAIN/IDENT.DAT\n",
       {"ADIR", "LINK", "PLAIN", "TEMP.DAT"}},
      {"LINK", "TEMP.DAT", "IDENT.DAT", five_lines.substr(0, five_lines.find("\n)") + 2) +
       "failed to open file LINK\n", {"ADIR", "IDENT.DAT", "LINK", "PLAIN", "TEMP.DAT"}},
      {"", "TEMP.DAT", "IDENT.DAT", five_lines.substr(0, five_lines.find("\n)") + 2) +
       "failed to open file \n", {"ADIR", "IDENT.DAT", "LINK", "PLAIN", "TEMP.DAT"}},
  };
  int case_number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(case_number);
    const std::string folder = dir_ / ("case" + std::to_string(case_number++));
    mkdir(folder.c_str(), 0755);
    enter_dir inside(folder);
    mkdir("ADIR", 0755);
    write_file("PLAIN", "keep");
    ASSERT_EQ(symlink("NOWHERE", "LINK"), 0);  // dangling: an exclusive create must not follow it

    run_holder run;
    setup_run& r = *run;
    r.header.file_table[0].name_offset = row.user[0] ? area_append(r, row.user) : 0;
    r.header.file_table[5].name_offset = area_append(r, row.temp);
    r.header.file_table[10].name_offset = area_append(r, row.ident);
    r.header.ident_file_kilobytes = 100;
    int status = 0;
    try {
      make_data_files(r);
    } catch (const fatal_stop& stop) {
      status = stop.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.output(), row.output);
    EXPECT_EQ(list_dir("."), row.after);
    EXPECT_EQ(read_file("PLAIN"), "keep");
    EXPECT_TRUE(list_dir("ADIR").empty());
  }
}

TEST_F(DataFiles, ReadOnlyFileIsNotReplaced) {
  if (!can_drop_privileges()) GTEST_SKIP() << "root cannot become another user here";
  name_files("USERS.DAT", "TEMP.DAT", "IDENT.DAT");
  write_file("TEMP.DAT", "old temp");
  chmod("TEMP.DAT", 0444);
  chmod(dir_.path().c_str(), 0777);
  const int status = in_child([this] {
    // Root opens a read-only file anyway, so the child gives up root first.
    if (!drop_privileges()) return cannot_drop;
    return make();
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run_.output(), "failed to open file TEMP.DAT\n");
  EXPECT_EQ(read_file("TEMP.DAT"), "old temp");
  EXPECT_EQ(list_dir("."), std::vector<std::string>{"TEMP.DAT"});
}

TEST_F(DataFiles, FailedIdentFillLeavesNoIdentFile) {
  name_files("USERS.DAT", "TEMP.DAT", "IDENT.DAT");
  const int status = in_child([this] {
    limit_file_size(50000)();
    return make();
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run_.output(),
            "Creating a NEW temp file..TEMP.DAT\n"
            "Creating a NEW ident file. (AND FILLING PLEASE WAIT).IDENT.DAT\n"
            "Major error in line 0.of file ZQK.CNF.Sorry couldnt fill ident file\n");
  EXPECT_EQ(list_dir("."), std::vector<std::string>{"TEMP.DAT"});

  // The next run finds no short file to keep and makes it whole.
  run_holder next;
  setup_run& r = *next;
  r.header = run_->header;
  std::memcpy(r.string_area, run_->string_area, string_area_bytes);
  ASSERT_NO_THROW(make_data_files(r));
  EXPECT_EQ(next.output(), five_lines.substr(five_lines.find('\n') + 1));
  EXPECT_EQ(read_file("IDENT.DAT"), std::string(100000, '\0'));
}

TEST_F(DataFiles, FailedUserWriteLeavesNoUserFile) {
  name_files("USERS.DAT", "TEMP.DAT", "IDENT.DAT");
  write_file("TEMP.DAT", "");
  write_file("IDENT.DAT", "");
  // No file may grow past the limit: the header alone, part of a record, all but the last
  // byte. (The report is a file too, and needs its hundred bytes.)
  for (const rlim_t limit : {128, 300, 511}) {
    SCOPED_TRACE(limit);
    run_holder run;
    setup_run& r = *run;
    r.header = run_->header;
    std::memcpy(r.string_area, run_->string_area, string_area_bytes);
    const int status = in_child([&r, limit] {
      limit_file_size(limit)();
      try {
        make_data_files(r);
      } catch (const fatal_stop& stop) {
        return stop.status;
      }
      return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.output(),
              "\nCreating a NEW user file..USERS.DAT\n"
              "Major error in line 0.of file ZQK.CNF.Cannot write user file\n");
    EXPECT_EQ(list_dir("."), (std::vector<std::string>{"IDENT.DAT", "TEMP.DAT"}));
  }
}

// The path taken where the file system cannot reserve space.
TEST_F(DataFiles, ZeroBlocksFillExactlyOrFail) {
  const std::uint64_t count = (std::uint64_t{5} << 19) + 7;  // 2.5 MiB and a few bytes
  const int fd = dos_create("BLOCKS", dos_normal_file);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(dos_write_zero_blocks_at(fd, 0, count));
  EXPECT_TRUE(dos_close(fd));
  EXPECT_EQ(read_file("BLOCKS"), std::string(count, '\0'));

  const int status = in_child([count] {
    limit_file_size(1000000)();
    const int limited = dos_create("LIMITED", dos_normal_file);
    return limited >= 0 && !dos_write_zero_blocks_at(limited, 0, count) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(DataFiles, CreateNeverReplaces) {
  write_file("OLD", "old");
  EXPECT_EQ(dos_create("OLD", dos_normal_file), -1);
  EXPECT_EQ(read_file("OLD"), "old");
  EXPECT_EQ(dos_open("MISSING", dos_read_write), -1);
  EXPECT_FALSE(file_exists("MISSING"));
}

}  // namespace

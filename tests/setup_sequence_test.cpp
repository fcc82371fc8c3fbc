// setup_sequence_test.cpp - random sequences of good, failing and parallel zqksetup runs
// in one board folder, and a load of parallel runs under a reader: after every step
// ZQKCNF.BIN is whole, no temporary file is left and no data file is short.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "layout/config_header.h"
#include "tests/child_run.h"
#include "tests/compile_support.h"

namespace {

const std::string zqksetup = ZQKSETUP_PATH;

class BoardFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    sources_ = {minimal_source("1 alpha\n------\n"), minimal_source("2 beta\n------\n")};
    for (std::size_t s = 0; s < sources_.size(); ++s) {
      write_file(dir_ / "ZQK.CNF", sources_[s]);
      EXPECT_EQ(run_program(zqksetup, {"ZQK.CNF", "REF.BIN"}, dir_.path()).status, 0);
      compiled_.push_back(without_file_ids(read_file(dir_ / "REF.BIN")));
    }
    for (const std::string& name : list_dir(dir_.path())) unlink((dir_ / name).c_str());
  }
  // Every file in the folder is one the board knows, and each data file is whole.
  void expect_nothing_half_made() {
    const std::set<std::string> known = {"ZQK.CNF", "ZQKCNF.BIN", "F0.DAT", "F5.DAT", "F10.DAT"};
    for (const std::string& name : list_dir(dir_.path())) {
      EXPECT_TRUE(known.count(name) == 1 || name.starts_with("F")) << "left over: " << name;
    }
    const struct {
      const char* name;
      std::size_t size;
    } whole[] = {{"F0.DAT", 512}, {"F5.DAT", 0}, {"F10.DAT", 100000}};
    for (const auto& file : whole) {
      if (file_exists(dir_ / file.name)) {
        EXPECT_EQ(read_file(dir_ / file.name).size(), file.size) << file.name;
      }
    }
  }
  // Index of the source the output was compiled from, or -1.
  int output_source() {
    if (!file_exists(dir_ / "ZQKCNF.BIN")) return -1;
    const std::string now = without_file_ids(read_file(dir_ / "ZQKCNF.BIN"));
    for (std::size_t s = 0; s < compiled_.size(); ++s) {
      if (now == compiled_[s]) return static_cast<int>(s);
    }
    return -2;  // neither: damaged
  }
  scratch_dir dir_;
  std::vector<std::string> sources_;
  std::vector<std::string> compiled_;
};

TEST_F(BoardFolder, RandomSequencesOfRunsLeaveEveryFileWhole) {
  for (int k = 0; k < 11; ++k) write_file(dir_ / ("F" + std::to_string(k) + ".DAT"), "");
  for (const char* made : {"F0.DAT", "F5.DAT", "F10.DAT"}) unlink((dir_ / made).c_str());
  std::mt19937 random(20261220);
  int previous = -1;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int step = 0; step < 60; ++step) {
    const int source = static_cast<int>(random() % 2);
    write_file(dir_ / "ZQK.CNF", sources_[static_cast<std::size_t>(source)]);
    if (random() % 3 == 0) {
      for (const char* made : {"F0.DAT", "F5.DAT", "F10.DAT"}) unlink((dir_ / made).c_str());
    }
    const int kind = static_cast<int>(random() % 6);
    const int signal_number = signals[random() % 3];
    SCOPED_TRACE("step " + std::to_string(step) + " kind " + std::to_string(kind));
    std::set<int> allowed = {previous};
    switch (kind) {
      case 0:  // a good run
        EXPECT_EQ(run_program(zqksetup, {}, dir_.path()).status, 0);
        allowed = {source};
        break;
      case 1:  // a file size limit in the header or in the area
        EXPECT_EQ(run_program(zqksetup, {}, dir_.path(), limit_file_size(random() % 2 ? 500 : 1200))
                      .status,
                  1);
        break;
      case 2: {  // a signal in the write or in the ident fill
        const bool in_fill = random() % 2 == 0;
        // Only a run with the ident file to make reaches the fill.
        const bool reached = !in_fill || !file_exists(dir_ / "F10.DAT");
        EXPECT_EQ(wait_program(
                      start_program(zqksetup, {}, dir_.path(), -1,
                                    hold_at(in_fill ? "fallocate" : "fsync", "", signal_number))),
                  reached ? 128 + signal_number : 0);
        if (in_fill) allowed = {source};
        break;
      }
      case 3: {  // a report pipe whose reader goes after a few bytes
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child =
            start_program(zqksetup, {}, dir_.path(), report[1], [&] { close(report[0]); });
        close(report[1]);
        char some[16];
        if (random() % 2) {
          EXPECT_GE(read(report[0], some, sizeof some), 0);
        }
        close(report[0]);
        const int status = wait_program(child);
        EXPECT_TRUE(status == 0 || status == 1) << status;
        allowed.insert(source);
        break;
      }
      default: {  // runs at once, of either source
        std::vector<pid_t> children;
        for (int k = 0; k < 4; ++k) {
          const int each = static_cast<int>(random() % 2);
          const std::string name = "S" + std::to_string(k) + ".CNF";
          write_file(dir_ / name, sources_[static_cast<std::size_t>(each)]);
          children.push_back(start_program(zqksetup, {name}, dir_.path()));
          allowed.insert(each);
        }
        for (const pid_t child : children) EXPECT_EQ(wait_program(child), 0);
        for (int k = 0; k < 4; ++k) unlink((dir_ / ("S" + std::to_string(k) + ".CNF")).c_str());
        break;
      }
    }
    const int now = output_source();
    EXPECT_TRUE(allowed.count(now) == 1) << "output from source " << now;
    expect_nothing_half_made();
    previous = now;
  }
}

TEST_F(BoardFolder, ParallelRunsUnderAReaderAlwaysShowAWholeFile) {
  write_file(dir_ / "ZQK.CNF", sources_[0]);
  for (int k = 0; k < 11; ++k) write_file(dir_ / ("F" + std::to_string(k) + ".DAT"), "");
  for (const char* made : {"F0.DAT", "F5.DAT", "F10.DAT"}) unlink((dir_ / made).c_str());
  ASSERT_EQ(run_program(zqksetup, {}, dir_.path()).status, 0);
  for (const char* made : {"F0.DAT", "F5.DAT", "F10.DAT"}) unlink((dir_ / made).c_str());

  std::atomic<bool> done{false};
  long reads = 0, torn = 0;
  std::thread reader([&] {
    while (!done) {
      std::string bytes;
      if (!file_exists(dir_ / "ZQKCNF.BIN")) {
        ++torn;
        continue;
      }
      bytes = read_file(dir_ / "ZQKCNF.BIN");
      ++reads;
      if (without_file_ids(bytes) != compiled_[0]) ++torn;
    }
  });
  std::vector<pid_t> children;
  for (int k = 0; k < 24; ++k) children.push_back(start_program(zqksetup, {}, dir_.path()));
  int failed = 0;
  for (const pid_t child : children) failed += wait_program(child) != 0;
  done = true;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(read_file(dir_ / "F10.DAT"), std::string(100000, '\0'));
  EXPECT_EQ(read_file(dir_ / "F0.DAT").size(), 512u);
  expect_nothing_half_made();
  EXPECT_EQ(list_dir(dir_.path()).size(), 13u);
}

}  // namespace

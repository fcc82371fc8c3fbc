// test_support.h - scratch folders, files and child runs for the tests.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/setup_run.h"

// A fresh temporary folder, removed with everything in it when the value goes.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Enters a folder for the life of the value and returns to the previous one after.
class enter_dir {
 public:
  explicit enter_dir(const std::string& path);
  ~enter_dir();
  enter_dir(const enter_dir&) = delete;
  enter_dir& operator=(const enter_dir&) = delete;

 private:
  std::string previous_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
std::vector<std::string> list_dir(const std::string& path);

struct program_result {
  int status;          // exit status, or 128 + signal
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs program with args in folder cwd. before_exec runs in the child just before exec
// (to set a resource limit or drop privileges, say).
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd,
                           const std::function<void()>& before_exec = {});

// Limits the size of any file the child writes; SIGXFSZ is ignored so writes fail instead.
std::function<void()> limit_file_size(rlim_t bytes);

// A fresh run with its buffers allocated and reports going to a temporary file.
struct run_holder {
  run_holder();
  ~run_holder();
  setup_run& operator*() { return *run; }
  setup_run* operator->() { return run.get(); }
  std::string output();  // everything printed so far
  // Compiles main_name from the current folder; 0, or the status of the fatal stop.
  int compile(const std::string& main_name);
  std::unique_ptr<setup_run> run;
};

// The 1078 + area bytes of a compiled file, as read back.
struct compiled_file {
  std::string bytes;
  unsigned u8(std::size_t at) const { return static_cast<unsigned char>(bytes.at(at)); }
  unsigned u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
  unsigned long u32(std::size_t at) const {
    return static_cast<unsigned long>(u16(at)) | static_cast<unsigned long>(u16(at + 2)) << 16;
  }
  // The text at an area offset, up to its NUL.
  std::string text(unsigned area_offset) const;
};

// test_support.h - scratch folders, files and child runs for the tests.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/setup_run.h"

// The smallest source that compiles, messages last (by default none, just their end mark).
// Its data files are named F0.DAT to F10.DAT, so a folder holding those has nothing to make.
std::string minimal_source(const std::string& messages = "------\n");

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

// Permission bits do not bind root, so a test of them run as root gives root up first.
// The user taken; nobody on Debian.
inline constexpr uid_t unprivileged_uid = 65534;

// True unless this process is root and cannot become another user (a container that
// maps a single uid); a test that needs it skips then.
bool can_drop_privileges();

// For a child (before exec or in-process): as root, becomes unprivileged_uid with no
// supplementary groups; as anyone else, does nothing. False if root could not be given up.
bool drop_privileges();

// Copies program into dir, mode 0755, and returns the name to run it by: relative to
// dir, so a child that gave up root reaches it even where the clone or TMPDIR is private.
std::string place_program(const std::string& dir, const std::string& program);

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

// A fresh folder entered for the test, a fresh run, and one source file opened in it.
struct source_fixture {
  source_fixture() : enter(dir.path()) {}
  // Writes name and opens it as the driver does: its first byte is the comment character.
  void open_main(const std::string& name, const std::string& text);
  // Writes name and opens it without taking a byte, so its first line is line 1.
  void open_plain(const std::string& name, const std::string& text, char comment_char);
  // 0 when step returns, else the status of the fatal stop it raised.
  template <class F>
  int attempt(F&& step) {
    try {
      step();
    } catch (const fatal_stop& stop) {
      return stop.status;
    }
    return 0;
  }
  // The text stored at an area offset, up to its NUL.
  std::string text_at(std::uint16_t offset);

  scratch_dir dir;
  enter_dir enter;
  run_holder run;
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

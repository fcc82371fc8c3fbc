// test_support.h - scratch folders, files, child runs and byte fixtures for every suite.
// What builds a compiler run in-process is in compile_support.h.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fresh folder under TMPDIR, removed with everything in it when the value goes.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Removes the folder now; true once it is gone.
  bool remove();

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

// Whole files; a failure throws, which fails the test.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
std::vector<std::string> list_dir(const std::string& path);

// A temporary file under TMPDIR for a run to print into, gone once closed.
std::FILE* capture_file();
// Everything written to f so far; f is left at its end, ready for more writes.
std::string read_stream(std::FILE* f);

// Little-endian fields of a byte string; a u32 is its low u16, then its high u16.
unsigned u8_at(const std::string& bytes, std::size_t at);
unsigned u16_at(const std::string& bytes, std::size_t at);
unsigned long u32_at(const std::string& bytes, std::size_t at);
void set_u16(std::string& bytes, std::size_t at, unsigned value);
void set_u32(std::string& bytes, std::size_t at, unsigned long value);

// What zqksetup prints last after a good run.
inline const std::string closing_lines =
    "\nFile successfully converted to be used with ZQKNET BBS\n"
    "Remember this project will only succeed with your support/comments\n"
    "\nBest 73's Tamsel\n";

// Offsets in a stored message's header, named as a tosser's author would know them.
namespace msg_field {
inline constexpr std::size_t header_bytes = 190;
inline constexpr std::size_t from = 0, dollar = 23, to = 36, subject = 72, at = 122, type = 130;
}  // namespace msg_field

// A stored message: a zeroed header with texts placed at offsets (later ones overwrite
// earlier ones, and no terminator is added), then the text.
std::string stored_message(const std::vector<std::pair<std::size_t, std::string>>& fields,
                           const std::string& text = "");

struct program_result {
  int status;          // exit status, or 128 + signal
  std::string output;  // standard output
  std::string errors;  // standard error
};

// What a plain run of zqksetup says on standard error, given what --check said over the
// same folder: the same, without the summary of a check that found nothing.
inline std::string plain_run_says(const std::string& check_errors) {
  const std::size_t last = check_errors.rfind('\n', check_errors.size() - 2);
  const std::string summary = check_errors.substr(last == std::string::npos ? 0 : last + 1);
  return summary.ends_with(": no errors\n") && summary.find("warning") == std::string::npos
             ? std::string()
             : check_errors;
}

// Status a child exits with when it could not enter its folder, or give up root.
inline constexpr int cannot_enter = 126;
inline constexpr int cannot_drop = 125;

// Runs program with args in folder cwd. before_exec runs in the child just before exec
// (to set a resource limit or drop privileges, say).
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd,
                           const std::function<void()>& before_exec = {});

// A pseudo-terminal in raw mode (no CR added to a line feed, no echo), so that what is
// read from master is what was written to terminal; both -1 where none can be had.
class raw_terminal {
 public:
  raw_terminal();
  ~raw_terminal();
  raw_terminal(const raw_terminal&) = delete;
  raw_terminal& operator=(const raw_terminal&) = delete;
  int master = -1;
  int terminal = -1;
  // Closes this end, so that a child is the terminal's last holder.
  void close_terminal();
};

// As run_program, with standard output on a pseudo-terminal in raw mode, so that the bytes
// read from it are the bytes written. Nullopt where no pseudo-terminal can be had.
std::optional<program_result> run_on_terminal(const std::string& program,
                                              const std::vector<std::string>& args,
                                              const std::string& cwd);

// Starts program with args in cwd, standard output on out_fd (or /dev/null), standard
// error on /dev/null. before_exec runs in the child. Returns the child's pid.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, int out_fd = -1,
                    const std::function<void()>& before_exec = {});

// Waits for the child: its exit status, or 128 + the signal that ended it.
int wait_program(pid_t child);

// Limits the size of any file the child writes; SIGXFSZ is ignored so writes fail instead.
std::function<void()> limit_file_size(rlim_t bytes);

// For a child: standard output on /dev/full, where every write fails with ENOSPC.
void stdout_to_full();

// Permission bits do not bind root, so a test of them run as root gives root up first.
// The user taken; nobody on Debian.
inline constexpr uid_t unprivileged_uid = 65534;
inline constexpr gid_t unprivileged_gid = 65534;

// True unless this process is root and cannot become another user (a container that
// maps a single uid); a test that needs it skips then.
bool can_drop_privileges();

// For a child (before exec or in-process): as root, becomes unprivileged_uid with only
// the given supplementary groups, for good; as anyone else, does nothing. False if root
// could not be given up.
bool drop_privileges(std::initializer_list<gid_t> groups = {});

// Copies program into dir, mode 0755, and returns the name to run it by: relative to
// dir, so a child that gave up root reaches it even where the clone or TMPDIR is private.
std::string place_program(const std::string& dir, const std::string& program);

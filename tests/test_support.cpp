// test_support.cpp - scratch folders, files, child runs and byte fixtures for every suite.
#include "tests/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Gives the test suites temporary folders and files, byte access to binary fixtures, and child
// processes whose output can be examined. Temporary files that capture output lose their name as
// soon as they are open, so they vanish with their last descriptor. Child runs share one path:
// spawn forks and redirects, drain or the pseudo-terminal loop collects the output, and
// wait_program turns the wait status into one number. A before_exec callback runs in the child
// between fork and exec, so the limits or user it changes there stay as they were in the test
// process.
static std::string temp_folder() { return std::filesystem::temp_directory_path().string(); }

scratch_dir::scratch_dir() {
  // mkdtemp writes the chosen name over the six X characters, so it needs a writable string, which
  // then becomes the path.
  std::string pattern = temp_folder() + "/zqk-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_dir::~scratch_dir() { remove(); }

// The result comes from looking for the folder afterwards, not from the error codes, so a second
// call, such as the destructor's after an explicit one, is harmless and returns true.
bool scratch_dir::remove() {
  std::error_code ignored;
  // Give back write permission first, so a test that took it away cannot leave litter.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator opens a subfolder only when it is advanced, so this chmod comes in time to let
    // it in.
    chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path_, ignored);
  return !file_exists(path_);
}

// The old folder is recorded before the change. The working folder belongs to the whole process,
// so nested values must end in reverse order, as scopes do.
enter_dir::enter_dir(const std::string& path) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

enter_dir::~enter_dir() {
  std::error_code ignored;
  // The error_code overload does not throw for a folder that has gone; an exception leaving a
  // destructor would end the program.
  std::filesystem::current_path(previous_, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream all;
  // For an empty file this sets the fail state of all, not of in, and str() still returns the
  // empty string.
  all << in.rdbuf();
  return all.str();
}

bool file_exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets two listings be compared directly.
  std::sort(names.begin(), names.end());
  return names;
}

// An open file under TMPDIR that has no name any more.
static int nameless_file(const char* stem) {
  std::string name = temp_folder() + "/" + stem + "-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name.c_str());
  return fd;
}

std::FILE* capture_file() {
  std::FILE* f = fdopen(nameless_file("zqk-capture"), "w+b");
  if (f == nullptr) throw std::runtime_error("fdopen failed");
  return f;
}

std::string read_stream(std::FILE* f) {
  std::fflush(f);
  // A stream open for both needs a repositioning call between writing and reading, and again
  // before the next write, hence the fseek at the end.
  std::rewind(f);
  std::string all;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, got);
  std::fseek(f, 0, SEEK_END);
  return all;
}

unsigned u8_at(const std::string& bytes, std::size_t at) {
  // Without the cast a byte such as 0x9B could come out negative where char is signed. at() throws
  // when the offset is outside the string.
  return static_cast<unsigned char>(bytes.at(at));
}

unsigned u16_at(const std::string& bytes, std::size_t at) {
  // The bytes 36 04 give 0x36 + 0x04 * 256 = 54 + 1024 = 1078.
  return u8_at(bytes, at) | u8_at(bytes, at + 1) << 8;
}

unsigned long u32_at(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned long>(u16_at(bytes, at)) |
         static_cast<unsigned long>(u16_at(bytes, at + 2)) << 16;
}

void set_u16(std::string& bytes, std::size_t at, unsigned value) {
  // 60000 is 0xEA60 and is stored as 60 EA; bits above the low sixteen are dropped.
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8 & 0xFF);
}

void set_u32(std::string& bytes, std::size_t at, unsigned long value) {
  set_u16(bytes, at, static_cast<unsigned>(value & 0xFFFF));
  set_u16(bytes, at + 2, static_cast<unsigned>(value >> 16 & 0xFFFF));
}

std::string stored_message(const std::vector<std::pair<std::size_t, std::string>>& fields,
                           const std::string& text) {
  std::string bytes(msg_field::header_bytes, '\0');
  // Replacing as many bytes as the value has keeps the header at 190. A value that ran past byte
  // 190 would lengthen it and shift the text: five characters at offset 188 make it 193.
  for (const auto& [offset, value] : fields) bytes.replace(offset, value.size(), value);
  return bytes + text;
}

static std::string drain(int fd) {
  std::string all;
  char buffer[65536];
  // The child wrote through the same open file and left the shared offset at the end of its
  // output.
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      all.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  return all;
}

// Forks program with standard output and error on the given descriptors.
static pid_t spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::string& cwd, int out_fd, int err_fd,
                   const std::function<void()>& before_exec) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Empties the stdio buffers first, so the child does not inherit a copy of pending output.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = out_fd < 0 || err_fd < 0 ? open("/dev/null", O_RDWR) : -1;
    dup2(out_fd >= 0 ? out_fd : null, 1);
    dup2(err_fd >= 0 ? err_fd : null, 2);
    // If a standard descriptor was closed in the parent, open may have returned its number, which
    // must then stay open.
    if (null > 2) close(null);
    // Entering the folder comes before program is opened, so a relative name like the one from
    // place_program is resolved in cwd.
    if (chdir(cwd.c_str()) != 0) _exit(cannot_enter);
    // Held open across the drop: under a private TMPDIR the user a test becomes cannot
    // reach the program by its name.
    const int held = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    // Runs after the redirection and the chdir, so it can replace descriptor 1 or give up the
    // rights that were needed to enter cwd.
    if (before_exec) before_exec();
    execv(program.c_str(), argv.data());
    const std::string by_fd = "/proc/self/fd/" + std::to_string(held);
    if (errno == EACCES && held >= 0) execv(by_fd.c_str(), argv.data());
#ifdef ZQK_TEST_EMULATOR
    // A suite built for another machine runs its programs through the same emulator,
    // where the kernel cannot start them itself; host tools still start directly.
    if (errno == ENOEXEC) {
      std::vector<std::string> words;
      std::istringstream emulator(ZQK_TEST_EMULATOR);
      for (std::string word; emulator >> word;) words.push_back(word);
      std::vector<char*> emulated;
      // Pointers are taken only once words is complete, because a growing vector may move its
      // strings.
      for (auto& word : words) emulated.push_back(word.data());
      if (held >= 0 && access(program.c_str(), R_OK) != 0) {
        fcntl(held, F_SETFD, 0);  // the emulator opens it after the exec
        argv[0] = const_cast<char*>(by_fd.c_str());
      }
      // argv brings its closing null along: two emulator words and a program with one argument
      // make five entries.
      emulated.insert(emulated.end(), argv.begin(), argv.end());
      execv(emulated[0], emulated.data());
    }
#endif
    _exit(127);
  }
  return child;
}

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd, const std::function<void()>& before_exec) {
  const int out_fd = nameless_file("zqk-out");
  const int err_fd = nameless_file("zqk-err");
  program_result result{};
  // Output goes to files, not pipes, so the child cannot block on a full pipe and can be waited
  // for before anything is read.
  result.status = wait_program(spawn(program, args, cwd, out_fd, err_fd, before_exec));
  result.output = drain(out_fd);
  result.errors = drain(err_fd);
  close(out_fd);
  close(err_fd);
  return result;
}

raw_terminal::raw_terminal() {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return;
  const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  terminal = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  struct termios raw {};
  if (terminal < 0 || tcgetattr(terminal, &raw) != 0) {
    // Leaves both descriptors at -1, so callers need to test only one of them.
    close_terminal();
    close(master);
    master = -1;
    return;
  }
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
}

raw_terminal::~raw_terminal() {
  close_terminal();
  if (master >= 0) close(master);
}

void raw_terminal::close_terminal() {
  if (terminal >= 0) close(terminal);
  // The reset makes a second call do nothing, so the destructor cannot close a number that has
  // since been reused.
  terminal = -1;
}

std::optional<program_result> run_on_terminal(const std::string& program,
                                              const std::vector<std::string>& args,
                                              const std::string& cwd) {
  raw_terminal pty;
  if (pty.terminal < 0) return std::nullopt;
  const int err_fd = nameless_file("zqk-err");
  program_result result{};
  const pid_t child = spawn(program, args, cwd, pty.terminal, err_fd, {});
  pty.close_terminal();
  // Read while the child writes, so that it never waits on a full terminal; the end is EIO
  // once the child, the last holder of the terminal, has gone.
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pty.master, buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  result.status = wait_program(child);
  result.errors = drain(err_fd);
  close(err_fd);
  return result;
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, int out_fd, const std::function<void()>& before_exec) {
  return spawn(program, args, cwd, out_fd, -1, before_exec);
}

int wait_program(pid_t child) {
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 128 + 9 = 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

std::function<void()> limit_file_size(rlim_t bytes) {
  return [bytes] {
    // An ignored signal stays ignored across exec, and the limit is inherited too. Output that
    // run_program captures is also a file, so it falls under the same limit.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      bytes, bytes
    };
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}

void stdout_to_full() {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0 || dup2(full, 1) < 0) _exit(cannot_enter);
}

bool drop_privileges(std::initializer_list<gid_t> groups) {
  if (geteuid() != 0) return true;
  // setuid has to come last, since the two calls before it need root.
  if (setgroups(groups.size(), groups.begin()) != 0 || setgid(unprivileged_gid) != 0 ||
      setuid(unprivileged_uid) != 0 || geteuid() != unprivileged_uid) {
    return false;
  }
  // A user who could take root back would pass every permission test.
  return setuid(0) != 0;
}

bool can_drop_privileges() {
  if (geteuid() != 0) return true;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  // Dropping root cannot be undone, so it is tried in a child and reported through the exit
  // status.
  if (child == 0) _exit(drop_privileges() ? 0 : 1);
  return wait_program(child) == 0;
}

std::string place_program(const std::string& dir, const std::string& program) {
  const std::string name = std::filesystem::path(program).filename().string();
  write_file(dir + "/" + name, read_file(program));
  if (chmod((dir + "/" + name).c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
  // For /build/zqkshow this is "./zqkshow", which works with cwd set to dir.
  return "./" + name;
}

// test_support.cpp - scratch folders, files and child runs for the tests.
#include "tests/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "setup/driver.h"
#include "source/dos_text.h"
#include "source/line_reader.h"
#include "source/string_area.h"

std::string minimal_source(const std::string& messages) {
  std::string s = ";;\n1 1 9600 N 0 A 0\nConsole\n------\nA\n";
  s += "w1\nw2\nw3\n";
  for (int i = 1; i <= 6; ++i) s += "text " + std::to_string(i) + "\n";
  for (int k = 0; k < 11; ++k) s += "F" + std::to_string(k) + ".DAT\n";
  s += "100\n2\n2\n2\n0\n300\n300\n300\n0\nafter numbers\nGBR\n";
  return s + "------\n------\n------\n------\n" + messages;
}

scratch_dir::scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zqk-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  // Give back write permission first, so a test that took it away cannot leave litter.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path_, ignored);
}

enter_dir::enter_dir(const std::string& path) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

enter_dir::~enter_dir() {
  std::error_code ignored;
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
  all << in.rdbuf();
  return all.str();
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

static std::string drain(int fd) {
  std::string all;
  char buffer[65536];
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

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd, const std::function<void()>& before_exec) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  std::string out_name = folder + "/zqk-out-XXXXXX";
  std::string err_name = folder + "/zqk-err-XXXXXX";
  const int out_fd = mkstemp(out_name.data());
  const int err_fd = mkstemp(err_name.data());
  if (out_fd < 0 || err_fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(out_name.c_str());
  unlink(err_name.c_str());

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (before_exec) before_exec();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  program_result result{};
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  lseek(out_fd, 0, SEEK_SET);
  lseek(err_fd, 0, SEEK_SET);
  result.output = drain(out_fd);
  result.errors = drain(err_fd);
  close(out_fd);
  close(err_fd);
  return result;
}

std::function<void()> limit_file_size(rlim_t bytes) {
  return [bytes] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      bytes, bytes
    };
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}

bool drop_privileges() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(unprivileged_uid) == 0 &&
         setuid(unprivileged_uid) == 0 && geteuid() == unprivileged_uid;
}

bool can_drop_privileges() {
  if (geteuid() != 0) return true;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(drop_privileges() ? 0 : 1);
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

std::string place_program(const std::string& dir, const std::string& program) {
  const std::string name = std::filesystem::path(program).filename().string();
  write_file(dir + "/" + name, read_file(program));
  if (chmod((dir + "/" + name).c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
  return "./" + name;
}

run_holder::run_holder() : run(std::make_unique<setup_run>()) {
  run->out = std::tmpfile();
  if (run->out == nullptr) throw std::runtime_error("tmpfile failed");
  start_run(*run);
}

run_holder::~run_holder() {
  finish_run(*run);
  std::fclose(run->out);
}

std::string run_holder::output() {
  std::fflush(run->out);
  const long end = std::ftell(run->out);
  std::string all(static_cast<std::size_t>(end), '\0');
  std::rewind(run->out);
  const std::size_t got = std::fread(all.data(), 1, all.size(), run->out);
  all.resize(got);
  std::fseek(run->out, 0, SEEK_END);
  return all;
}

int run_holder::compile(const std::string& main_name) {
  std::snprintf(run->source_name, sizeof run->source_name, "%s", main_name.c_str());
  try {
    compile_source(*run, run->source_name);
  } catch (const fatal_stop& stop) {
    return stop.status;
  }
  return 0;
}

static void open_file(run_holder& run, const std::string& name, const std::string& text) {
  write_file(name, text);
  std::snprintf(run->source_name, sizeof run->source_name, "%s", name.c_str());
  open_source(*run, run->source_name);
}

void source_fixture::open_main(const std::string& name, const std::string& text) {
  open_file(run, name, text);
  run->comment_char = static_cast<unsigned char>(dos_text_getc(run->include_stack[0].file));
}

void source_fixture::open_plain(const std::string& name, const std::string& text,
                                char comment_char) {
  open_file(run, name, text);
  run->comment_char = static_cast<unsigned char>(comment_char);
}

std::string source_fixture::text_at(std::uint16_t offset) {
  return reinterpret_cast<const char*>(area_at(*run, offset));
}

std::string compiled_file::text(unsigned area_offset) const {
  const std::size_t at = 1078 + area_offset;
  const std::size_t end = bytes.find('\0', at);
  return bytes.substr(at, end - at);
}

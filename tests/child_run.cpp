// child_run.cpp - zqksetup runs started in the background, held at a call, or as another user.
#include "tests/child_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

std::function<void()> hold_at(const std::string& call, const std::string& match, int signal_number,
                              int notify_fd) {
  return [=] {
    setenv("LD_PRELOAD", ZQK_HOLD_SHIM_PATH, 1);
    // A sanitizer runtime insists on coming first; the shim only wraps three calls.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    setenv("ZQK_HOLD", call.c_str(), 1);
    if (!match.empty()) setenv("ZQK_HOLD_MATCH", match.c_str(), 1);
    if (signal_number > 0) setenv("ZQK_HOLD_SIGNAL", std::to_string(signal_number).c_str(), 1);
    if (notify_fd >= 0) setenv("ZQK_HOLD_FD", std::to_string(notify_fd).c_str(), 1);
    // A shell's background job ignores SIGINT; the program keeps an ignored signal ignored.
    for (const int each : {SIGTERM, SIGINT, SIGHUP}) signal(each, SIG_DFL);
  };
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, int out_fd, const std::function<void()>& before_exec) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(out_fd >= 0 ? out_fd : null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(cannot_enter);
    if (before_exec) before_exec();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

int wait_program(pid_t child) {
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

void become_sysop() {
  const gid_t groups[] = {board_gid};
  if (setgroups(1, groups) != 0 || setgid(sysop_gid) != 0 || setuid(sysop_uid) != 0) {
    _exit(cannot_drop);
  }
  // A user who could take root back would pass every permission test.
  if (setuid(0) == 0) _exit(cannot_drop);
}

std::string copy_program(const std::string& path, const std::string& folder) {
  const std::string copy = folder + "/" + std::filesystem::path(path).filename().string();
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);
  return copy;
}

// child_run.cpp - zqksetup runs held at a call by the test shim.
#include "tests/child_run.h"

#include <signal.h>

#include <cstdlib>

std::function<void()> hold_at(const std::string& call, const std::string& match, int signal_number,
                              int notify_fd, int resume_fd) {
  return [=] {
    setenv("LD_PRELOAD", ZQK_HOLD_SHIM_PATH, 1);
    // A sanitizer runtime insists on coming first; the shim only wraps a few calls.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    setenv("ZQK_HOLD", call.c_str(), 1);
    if (!match.empty()) setenv("ZQK_HOLD_MATCH", match.c_str(), 1);
    if (signal_number > 0) setenv("ZQK_HOLD_SIGNAL", std::to_string(signal_number).c_str(), 1);
    if (notify_fd >= 0) setenv("ZQK_HOLD_FD", std::to_string(notify_fd).c_str(), 1);
    if (resume_fd >= 0) setenv("ZQK_HOLD_RESUME_FD", std::to_string(resume_fd).c_str(), 1);
    // A shell's background job ignores SIGINT; the program keeps an ignored signal ignored.
    for (const int each : {SIGTERM, SIGINT, SIGHUP}) signal(each, SIG_DFL);
  };
}

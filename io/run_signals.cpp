// run_signals.cpp - SIGTERM, SIGINT and SIGHUP end a run without leaving half-made files.
#include "io/run_signals.h"

#include <fcntl.h>
#include <unistd.h>

static constexpr int cleanup_signals[] = {SIGTERM, SIGINT, SIGHUP};

// A handler sees no arguments but the signal, so the names of the one run a signal may end
// are kept here; only main sets them, and in-process runs (tests, fuzzers) never do.
static const char* signalled_names[2] = {nullptr, nullptr};
static const int* signalled_folders[2] = {nullptr, nullptr};

void set_signal_disposition(int signal_number, void (*disposition)(int)) {
  struct sigaction action {};
  action.sa_handler = disposition;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// Only unlink and signal calls: nothing here may take a lock the run could hold.
static void take_back_and_die(int signal_number) {
  for (int i = 0; i < 2; ++i) {
    const char* name = signalled_names[i];
    if (name != nullptr && name[0] != '\0') unlinkat(*signalled_folders[i], name, 0);
  }
  set_signal_disposition(signal_number, SIG_DFL);
  raise(signal_number);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

void install_cleanup_handlers(const int* temp_folder, const char* temp_output_name,
                              const int* created_folder, const char* created_name) {
  signalled_names[0] = temp_output_name;
  signalled_names[1] = created_name;
  signalled_folders[0] = temp_folder;
  signalled_folders[1] = created_folder;
  struct sigaction action {};
  action.sa_handler = take_back_and_die;
  sigemptyset(&action.sa_mask);
  for (const int other : cleanup_signals) sigaddset(&action.sa_mask, other);
  for (const int signal_number : cleanup_signals) {
    struct sigaction before {};
    // nohup and a shell's background jobs ignore some of these; leave that as it was.
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

sigset_t hold_signals() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : cleanup_signals) sigaddset(&held, signal_number);
  sigset_t saved;
  sigprocmask(SIG_BLOCK, &held, &saved);
  return saved;
}

void release_signals(const sigset_t& saved) { sigprocmask(SIG_SETMASK, &saved, nullptr); }

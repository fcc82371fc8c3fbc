// child_run.h - zqksetup runs started in the background, held at a call, or as another user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Environment for a child held by the test shim at call (see tests/hold_shim.cpp):
// with signal_number > 0 the shim raises it there, else it tells notify_fd and waits
// until standard output's reader has gone.
std::function<void()> hold_at(const std::string& call, const std::string& match, int signal_number,
                              int notify_fd = -1);

// Starts program with args in cwd, standard output on out_fd (or /dev/null), standard
// error on /dev/null. before_exec runs in the child. Returns the child's pid.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, int out_fd = -1,
                    const std::function<void()>& before_exec = {});

// Waits for the child: its exit status, or 128 + the signal that ended it.
int wait_program(pid_t child);

// A user and group the test may become, and the board's group to be a member of.
inline constexpr uid_t sysop_uid = 65534;
inline constexpr gid_t sysop_gid = 65534;
inline constexpr uid_t board_uid = 65533;
inline constexpr gid_t board_gid = 65533;

// Becomes the sysop, a member of the board's group; exits 125 if that is not allowed.
void become_sysop();

// Status a child exits with when become_sysop failed or cwd could not be entered.
inline constexpr int cannot_drop = 125;
inline constexpr int cannot_enter = 126;

// A copy of path in folder, executable by anyone; returns the copy's path.
std::string copy_program(const std::string& path, const std::string& folder);

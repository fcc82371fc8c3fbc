// child_run.h - zqksetup runs held at a call by the test shim.
#pragma once

#include <functional>
#include <string>

#include "tests/test_support.h"

// Environment for a child held by the test shim at call (see tests/hold_shim.cpp):
// with signal_number > 0 the shim raises it there, else it tells notify_fd and waits
// until standard output's reader has gone, or with resume_fd given until a byte comes there.
std::function<void()> hold_at(const std::string& call, const std::string& match, int signal_number,
                              int notify_fd = -1, int resume_fd = -1);

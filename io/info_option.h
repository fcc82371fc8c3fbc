// info_option.h - --help and --version, given alone, as all three programs answer them.
#pragma once

#include <cstdio>
#include <optional>

// True when the only argument is --help, --version or also_help (a second name for
// --help, or null for none).
bool asks_info_option(int argc, const char* const* argv, const char* also_help = nullptr);

// Answers such a command line on out: help for --help, "PROGRAM (PROJECT) VERSION" for
// --version. Returns the exit status (1 when out could not be written), or nothing for
// any other command line.
std::optional<int> info_option(int argc, const char* const* argv, const char* program,
                               const char* help, std::FILE* out,
                               const char* also_help = nullptr);

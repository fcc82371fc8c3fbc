// cli.h - the informational options of zqkdump: --help and --version.
#pragma once

#include <cstdio>
#include <optional>

// Answers --help or --version when it is the only argument, printing to out. Returns the
// exit status (1 when out could not be written), or nothing for patterns to convert.
std::optional<int> dump_info_option(int argc, const char* const* argv, std::FILE* out);

// cli.h - the informational options of zqksetup: --help and --version.
#pragma once

#include <cstdio>
#include <optional>

// Answers --help or --version when it is the only argument, printing to out. Returns the
// exit status (1 when out could not be written), or nothing for arguments of a compile.
std::optional<int> setup_info_option(int argc, const char* const* argv, std::FILE* out);

// cli.h - the informational options of zqkdump: --help and --version.
#pragma once

#include <cstdio>
#include <optional>

// Answers --help or --version when it is the only argument, printing to out. Returns the
// exit status (1 when out could not be written), or nothing for patterns to convert.
std::optional<int> dump_info_option(int argc, const char* const* argv, std::FILE* out);

// After the export: a first name that begins with '-', is no pattern and names no file
// was most likely an option; says so on err, with the nearest option.
void note_unknown_option(int argc, const char* const* argv, int first, std::FILE* err);

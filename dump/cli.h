// cli.h - the informational options of zqkdump, --help and --version, and its notes on
// mistyped options.
#pragma once

#include <cstdio>
#include <optional>

// Answers --help or --version when it is the only argument, printing to out. Returns the
// exit status (1 when out could not be written), or nothing for patterns to convert.
std::optional<int> dump_info_option(int argc, const char* const* argv, std::FILE* out);

// After the export: a name that begins with '-', is no pattern and names no file was
// most likely a mistyped option; says so on err, with the nearest option, for each of the
// count names given.
void note_unknown_options(const char* const* names, int count, std::FILE* err);

// cli.h - the options of zqksetup: --help, --version, -C, --check and --explain.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

// Answers --help or --version when it is the only argument, printing to out. Returns the
// exit status (1 when out could not be written), or nothing for arguments of a compile.
std::optional<int> setup_info_option(int argc, const char* const* argv, std::FILE* out);

// The options that stand before the names. Everything from the first argument that is no
// option (or after "--") is a name, so every older command line means what it did.
struct setup_options {
  std::vector<const char*> folders;  // -C DIR, entered in the order given
  bool check = false;                // compile and write nothing
  bool explain = false;              // also print what every line is read as
  std::vector<char*> names;          // SOURCE and OUTPUT, and any ignored after them
};

// Parses argv into options. False, after a line on err, for a command line that asks
// for two things at once.
bool parse_setup_options(int argc, char** argv, setup_options& options, std::FILE* err);

// Enters the -C folders in turn; false, after a line on err, when one cannot be entered.
bool enter_folders(const setup_options& options, std::FILE* err);

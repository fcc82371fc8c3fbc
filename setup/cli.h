// cli.h - the options of zqksetup: --help, --version, -C, --check, --strict and --explain.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct controller_set;

// Answers --help or --version when it is the only argument, printing to out. Returns the
// exit status (1 when out could not be written), or nothing for arguments of a compile.
std::optional<int> setup_info_option(int argc, const char* const* argv, std::FILE* out);

// The options that stand before the names. Everything from the first argument that is no
// option (or after "--") is a name, so every older command line means what it did.
struct setup_options {
  std::vector<const char*> folders;  // -C DIR, entered in the order given
  bool check = false;                // compile and write nothing
  bool strict = false;               // with check: a warning fails it too
  bool explain = false;              // also print what every line is read as
  bool names_after_dashes = false;   // "--" ended the options: the names are meant as such
  std::vector<char*> names;          // SOURCE and OUTPUT, and any ignored after them
};

// Parses argv into options. False, after a line on err, for a command line that asks
// for two things at once, or for --strict without --check.
bool parse_setup_options(int argc, char** argv, setup_options& options, std::FILE* err);

// Enters the -C folders in turn, each walked by the trust rule; who controls the way into
// them goes into steered. False, after a line on err, when one cannot be entered.
bool enter_folders(const setup_options& options, std::FILE* err, controller_set& steered);

// The -C folders as a prefix of the names the run reads ("board/"), so that a diagnostic
// names a file where the caller's editor finds it; empty without -C.
std::string folder_prefix(const setup_options& options);

// After a failed run: a source name that begins with '-' and names no file was most
// likely an option; says so on err, with the nearest option.
void note_unknown_option(const setup_options& options, std::FILE* err);

// Options go before the names: an option that zqksetup knows, found after the first name,
// was taken as a file name; says so on err. Nothing after "--".
void note_misplaced_options(const setup_options& options, std::FILE* err);

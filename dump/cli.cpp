// cli.cpp - the informational options of zqkdump: --help and --version.
#include "dump/cli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

std::optional<int> dump_info_option(int argc, const char* const* argv, std::FILE* out) {
  // Only alone: among other arguments "--help" stays a pattern, as every argument is.
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(
        "Usage: zqkdump PATTERN...\n"
        "  or:  zqkdump [OPTION]... [--] NAME...\n"
        "Exports FidoNet stored messages (*.MSG) as ZQKNET BBS message-import text on\n"
        "standard output. A NAME without * or ? is one file (1.MSG finds 1.msg when\n"
        "there is no 1.MSG); with them it is a pattern, quoted, that zqkdump matches in\n"
        "its folder, letters in either case, in natural order (2.MSG before 10.MSG).\n"
        "\n"
        "  --crlf            write every line end as CR LF, as a DOS board reads it\n"
        "  --strict          None found and Bad message to standard error, and exit\n"
        "                    status 1 after any of them or a failed write\n"
        "  --strip-kludges   leave out text lines that begin with byte 1 or SEEN-BY:\n"
        "  --                end the options\n"
        "  --help            print this help and exit\n"
        "  --version         print the version and exit\n"
        "\n"
        "Options come before the first NAME; --help and --version only alone.\n"
        "Example: zqkdump --strict 'msgs/*.MSG' > import.txt\n"
        "Exit status: 0; with --strict, 1 after a fault.\n",
        out);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs("zqkdump (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", out);
  } else {
    return std::nullopt;
  }
  // A help text that never reached its reader is a failure, not a quiet success.
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

// The known option nearest to given, or null when none is near. zqkdump builds on
// nothing of zqksetup's, so it keeps its own copy of zqksetup's rule: an option as
// compared has no leading dashes, no value after '=' and small letters; it is near
// when the same, when given is a start of it, or one edit away in a name of three letters
// or more (two in one of five or more). The first of equally near options wins.
static std::string compared_form(const char* option) {
  while (*option == '-') ++option;
  std::string form;
  for (; *option != '\0' && *option != '='; ++option) {
    const char c = *option;
    form += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return form;
}

// Insertions, deletions, changes and swaps of two neighbours from a to b.
static std::size_t edits(const std::string& a, const std::string& b) {
  const std::size_t columns = b.size() + 1;
  const std::size_t rows = a.size() + 1;
  std::vector<std::size_t> d(rows * columns, 0);
  for (std::size_t i = 0; i < rows; ++i) d[i * columns] = i;
  for (std::size_t j = 0; j < columns; ++j) d[j] = j;
  for (std::size_t i = 1; i < rows; ++i) {
    for (std::size_t j = 1; j < columns; ++j) {
      std::size_t best = d[(i - 1) * columns + j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      if (d[(i - 1) * columns + j] + 1 < best) best = d[(i - 1) * columns + j] + 1;
      if (d[i * columns + j - 1] + 1 < best) best = d[i * columns + j - 1] + 1;
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1] &&
          d[(i - 2) * columns + j - 2] + 1 < best) {
        best = d[(i - 2) * columns + j - 2] + 1;
      }
      d[i * columns + j] = best;
    }
  }
  return d.back();
}

static const char* nearest_option(const char* given, std::initializer_list<const char*> known) {
  const std::string typed = compared_form(given);
  if (typed.empty()) return nullptr;
  const char* nearest = nullptr;
  std::size_t nearest_score = 0;
  for (const char* option : known) {
    const std::string name = compared_form(option);
    std::size_t score = 0;
    if (name == typed) {
      score = 0;
    } else if (name.compare(0, typed.size(), typed) == 0) {
      score = 1;
    } else {
      const std::size_t slips = edits(typed, name);
      if (slips > (name.size() >= 5 ? 2u : name.size() >= 3 ? 1u : 0u)) continue;
      score = 1 + slips;
    }
    if (nearest == nullptr || score < nearest_score) {
      nearest = option;
      nearest_score = score;
    }
  }
  return nearest;
}

void note_unknown_option(int argc, const char* const* argv, int first, std::FILE* err) {
  if (first >= argc || std::strcmp(argv[first - 1], "--") == 0) return;
  const char* name = argv[first];
  struct stat st {};
  if (name[0] != '-' || name[1] == '\0' || std::strpbrk(name, "*?") != nullptr) return;
  if (lstat(name, &st) == 0 || errno != ENOENT) return;
  const std::initializer_list<const char*> known = {"--crlf", "--strict", "--strip-kludges",
                                                    "--help", "--version"};
  // A known option here is in the wrong place rather than mistyped.
  for (const char* option : known) {
    if (std::strcmp(option, name) == 0) return;
  }
  std::fprintf(err, "zqkdump: no option %s", name);
  const char* nearest = nearest_option(name, known);
  if (nearest != nullptr) std::fprintf(err, "; did you mean %s?", nearest);
  std::fputc('\n', err);
}

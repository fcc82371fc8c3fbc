// cli.cpp - the informational options of zqksetup: --help and --version.
#include "setup/cli.h"

#include <cstring>

std::optional<int> setup_info_option(int argc, const char* const* argv, std::FILE* out) {
  // Only alone: with more arguments "--help" stays a source name, as any first argument is.
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(
        "Usage: zqksetup [SOURCE [OUTPUT]]\n"
        "Compiles the ZQKNET BBS configuration SOURCE (default ZQK.CNF) into OUTPUT\n"
        "(default ZQKCNF.BIN), then creates the board's temp, ident and user files\n"
        "where they are missing. Relative names start from the current folder.\n"
        "\n"
        "  --help     print this help and exit\n"
        "  --version  print the version and exit\n"
        "\n"
        "Exit status: 0 after a complete run, 1 after any error.\n"
        "The configuration language is described in zqksetup(1).\n",
        out);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs("zqksetup (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", out);
  } else {
    return std::nullopt;
  }
  // A help text that never reached its reader is a failure, not a quiet success.
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

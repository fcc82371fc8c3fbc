// cli.cpp - the informational options of zqkdump: --help and --version.
#include "dump/cli.h"

#include <cstring>

std::optional<int> dump_info_option(int argc, const char* const* argv, std::FILE* out) {
  // Only alone: among other arguments "--help" stays a pattern, as every argument is.
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(
        "Usage: zqkdump PATTERN...\n"
        "Exports every FidoNet stored message (*.MSG) that each PATTERN finds as\n"
        "ZQKNET BBS message-import text on standard output. A pattern may name a\n"
        "folder and use * and ?, letters in either case; quoted, its names come in\n"
        "natural order (2.MSG before 10.MSG).\n"
        "\n"
        "  --help     print this help and exit\n"
        "  --version  print the version and exit\n"
        "\n"
        "Example: zqkdump 'msgs/*.MSG' > import.txt\n"
        "Exit status: 0.\n",
        out);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs("zqkdump (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", out);
  } else {
    return std::nullopt;
  }
  // A help text that never reached its reader is a failure, not a quiet success.
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

// cli.cpp - the informational options of zqkdump: --help and --version.
#include "dump/cli.h"

#include <cstring>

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

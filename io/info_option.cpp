// info_option.cpp - --help and --version, given alone, as all three programs answer them.
#include "io/info_option.h"

#include <cstring>

bool asks_info_option(int argc, const char* const* argv, const char* also_help) {
  // Only alone: among other arguments each is a name or an option out of place.
  if (argc != 2) return false;
  const char* arg = argv[1];
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0 ||
         (also_help != nullptr && std::strcmp(arg, also_help) == 0);
}

std::optional<int> info_option(int argc, const char* const* argv, const char* program,
                               const char* help, std::FILE* out, const char* also_help) {
  if (!asks_info_option(argc, argv, also_help)) return std::nullopt;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "%s (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", program);
  } else {
    std::fputs(help, out);
  }
  // A help text that never reached its reader is a failure, not a quiet success.
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

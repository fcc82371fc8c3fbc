// main.cpp - zqkshow: lists, decompiles, compares or budgets compiled configurations.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "setup/option_hint.h"
#include "show/area_budget.h"
#include "show/config_diff.h"
#include "show/config_file.h"
#include "show/listing.h"
#include "show/source_writer.h"

static void usage(std::FILE* out) {
  std::fputs(
      "Usage: zqkshow [--source | --budget] [--] [FILE]\n"
      "       zqkshow --diff [--] OLD NEW\n"
      "Lists the compiled ZQKNET BBS configuration FILE (default ZQKCNF.BIN) section\n"
      "by section, or prints its source, shows where its string area goes, or\n"
      "compares two compiled configurations item by item.\n"
      "\n"
      "  --source   print the configuration source instead of the listing\n"
      "  --budget   print the bytes each section and working table takes of the\n"
      "             string area, the limit and the bytes left\n"
      "  --diff     print each item that differs between OLD and NEW; the file ids\n"
      "             are stamps of the compile and are not compared\n"
      "  --         end the options: what follows is a name\n"
      "  --help     print this help and exit\n"
      "  --version  print the version and exit\n"
      "\n"
      "Options are recognised only before the names. Errors go to standard error.\n"
      "Exit status: 0; 1 for a damaged or foreign file, or when a stored value\n"
      "cannot come from any source line. With --diff: 0 when the configurations are\n"
      "the same, 1 when they differ, 2 when a file cannot be read or is damaged.\n",
      out);
}

enum class mode { listing, source, budget, diff };

// Flushes standard output; a failed write is an error of its own.
static int finish(std::FILE* out, int status, int failure) {
  if (std::fflush(out) == 0 && !std::ferror(out)) return status;
  std::fputs("zqkshow: cannot write standard output\n", stderr);
  return failure;
}

// zqkshow [--source | --budget] [--] [FILE], zqkshow --diff [--] OLD NEW.
static int run_zqkshow(int argc, char** argv, std::FILE* out, std::FILE* errors) {
  // Only alone, as in the other two programs; among other arguments each is refused.
  if (argc == 2 &&
      (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    if (argv[1][2] == 'h') {
      usage(out);
    } else {
      std::fputs("zqkshow (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", out);
    }
    return finish(out, 0, 1);
  }
  mode chosen = mode::listing;
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    const mode asked = std::strcmp(arg, "--source") == 0   ? mode::source
                       : std::strcmp(arg, "--budget") == 0 ? mode::budget
                       : std::strcmp(arg, "--diff") == 0   ? mode::diff
                                                           : mode::listing;
    if (std::strcmp(arg, "--") == 0) {
      ++i;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;
    if (asked == mode::listing || chosen != mode::listing) {
      std::fprintf(errors, "zqkshow: unexpected argument %s\n", arg);
      // An option mistyped, rather than a name that wanted "--" before it.
      struct stat st {};
      const std::string hint =
          option_hint(arg, {"--source", "--budget", "--diff", "--help", "--version"});
      if (!hint.empty() && lstat(arg, &st) != 0 && errno == ENOENT) {
        std::fprintf(errors, "zqkshow: %s\n", hint.c_str());
      }
      usage(errors);
      return chosen == mode::diff ? diff_trouble : 1;
    }
    chosen = asked;
  }
  const int names = argc - i;
  const int wanted = chosen == mode::diff ? 2 : 1;
  if (names > wanted || (chosen == mode::diff && names < 2)) {
    if (names > wanted) {
      std::fprintf(errors, "zqkshow: unexpected argument %s\n", argv[i + wanted]);
    } else {
      std::fputs("zqkshow: --diff needs two files, OLD and NEW\n", errors);
    }
    usage(errors);
    return chosen == mode::diff ? diff_trouble : 1;
  }
  if (chosen == mode::diff) {
    const int status = diff_config_files(argv[i], argv[i + 1], out, errors);
    return finish(out, status, diff_trouble);
  }

  auto loaded = std::make_unique<loaded_config>();
  if (!load_config_file(names == 1 ? argv[i] : "ZQKCNF.BIN", *loaded, out, errors)) return 1;
  int status = 0;
  if (chosen == mode::source) {
    status = write_config_source(loaded->run) == 0 ? 0 : 1;
  } else if (chosen == mode::budget) {
    print_area_budget(loaded->run);
  } else {
    status = list_config_file(loaded->run) == 0 ? 0 : 1;
  }
  return finish(out, status, 1);
}

int main(int argc, char** argv) { return run_zqkshow(argc, argv, stdout, stderr); }

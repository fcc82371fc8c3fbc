// main.cpp - zqkshow: lists, decompiles, compares or budgets compiled configurations.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "io/info_option.h"
#include "io/option_hint.h"
#include "io/terminal_text.h"
#include "io/path_trust.h"
#include "show/area_budget.h"
#include "show/config_diff.h"
#include "show/config_file.h"
#include "show/listing.h"
#include "show/decompiler.h"

static constexpr char help[] =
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
    "the same, 1 when they differ, 2 when a file cannot be read or is damaged.\n";

static void usage(std::FILE* out) { std::fputs(help, out); }

enum class mode { listing, source, budget, diff };

// Flushes standard output; a failed write is an error of its own.
static int finish(std::FILE* out, int status, int failure) {
  if (std::fflush(out) == 0 && !std::ferror(out)) return status;
  std::fputs("zqkshow: cannot write standard output\n", stderr);
  return failure;
}

static int status_of(mode chosen) { return chosen == mode::diff ? diff_trouble : 1; }

// The options zqkshow knows, for the notes on standard error: those that go before the
// names, and all of them with the two that go alone.
static const std::initializer_list<const char*> placed_options = {"--source", "--budget",
                                                                  "--diff"};
static const std::initializer_list<const char*> known_options = {
    "--source", "--budget", "--diff", "--help", "--version"};

static int refuse_option(const char* arg, mode chosen, std::FILE* errors) {
  std::fprintf(errors, "zqkshow: unexpected argument %s\n", arg);
  // An option mistyped, rather than a name that wanted "--" before it.
  struct stat st {};
  const std::string hint = option_hint(arg, known_options);
  if (!hint.empty() && lstat(arg, &st) != 0 && errno == ENOENT) {
    std::fprintf(errors, "zqkshow: %s\n", hint.c_str());
  }
  usage(errors);
  return status_of(chosen);
}

// What the options ask for, and where the names begin; stop is the status of a refusal.
struct request {
  mode chosen = mode::listing;
  int first_name = 1;
  int stop = -1;  // -1 to go on
};

static request read_options(int argc, char** argv, std::FILE* errors) {
  request asked_for;
  int& i = asked_for.first_name;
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
    if (asked == mode::listing || asked_for.chosen != mode::listing) {
      asked_for.stop = refuse_option(arg, asked_for.chosen, errors);
      return asked_for;
    }
    asked_for.chosen = asked;
  }
  return asked_for;
}

// An option after the first name was taken as a name; says so, unless "--" came first.
static void note_misplaced_options(const request& asked, int argc, char** argv,
                                   std::FILE* errors) {
  if (asked.first_name > 1 && std::strcmp(argv[asked.first_name - 1], "--") == 0) return;
  note_options_after_names("zqkshow", argv + asked.first_name, argc - asked.first_name,
                           placed_options, errors);
}

// One name, or two for --diff; the status of a refusal, or -1 when the count is right.
static int refuse_names(const request& asked, int argc, char** argv, std::FILE* errors) {
  const int names = argc - asked.first_name;
  const int wanted = asked.chosen == mode::diff ? 2 : 1;
  if (names <= wanted && (asked.chosen != mode::diff || names == 2)) return -1;
  if (names > wanted) {
    std::fprintf(errors, "zqkshow: unexpected argument %s\n", argv[asked.first_name + wanted]);
    note_misplaced_options(asked, argc, argv, errors);
  } else {
    std::fputs("zqkshow: --diff needs two files, OLD and NEW\n", errors);
  }
  usage(errors);
  return status_of(asked.chosen);
}

// The listing, the source or the budget of one file.
static int show_file(mode chosen, const char* name, bool typed, std::FILE* out,
                     std::FILE* errors) {
  auto loaded = std::make_unique<loaded_config>();
  if (!load_config_file(name, *loaded, out, errors, typed)) return 1;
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

// zqkshow [--source | --budget] [--] [FILE], zqkshow --diff [--] OLD NEW.
static int run_zqkshow(int argc, char** argv, std::FILE* out, std::FILE* errors) {
  // --help or --version, only alone as in the other two programs; among other arguments
  // each is refused.
  if (const auto status = info_option(argc, argv, "zqkshow", help, out)) {
    return finish(out, *status, 1);
  }
  const request asked = read_options(argc, argv, errors);
  if (asked.stop >= 0) return asked.stop;
  const int refused = refuse_names(asked, argc, argv, errors);
  if (refused >= 0) return refused;
  char** names = argv + asked.first_name;
  if (asked.chosen == mode::diff) {
    const int status = finish(out, diff_config_files(names[0], names[1], out, errors), diff_trouble);
    note_misplaced_options(asked, argc, argv, errors);
    return status;
  }
  const bool typed = asked.first_name < argc;
  return show_file(asked.chosen, typed ? names[0] : "ZQKCNF.BIN", typed, out, errors);
}

int main(int argc, char** argv) {
  // A closed standard stream would lend its number to the file read; park it on /dev/null.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDONLY) != fd) return 1;
  }
  // Each file is read as the one user who controls it, never as root for another's.
  static trust_run trust;
  if (!asks_info_option(argc, argv)) {
    if (!start_trust(trust, "zqkshow", stderr)) return 1;
    judge_reads_by(&trust);
  }
  // Listings and sources carry the board's texts; on a terminal their control bytes are shown.
  std::FILE* const out = terminal_stream(stdout);
  if (out == nullptr) {
    std::fputs("zqkshow: not enough memory\n", stderr);
    return 1;
  }
  const int status = run_zqkshow(argc, argv, out, stderr);
  if (end_terminal_stream(out, stdout)) return status;
  std::fputs("zqkshow: cannot write standard output\n", stderr);
  return status == 0 ? 1 : status;
}

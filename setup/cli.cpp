// cli.cpp - the options of zqksetup: --help, --version, -C, --check, --strict and --explain.
#include "setup/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "io/info_option.h"
#include "io/option_hint.h"
#include "io/path_trust.h"

// An option added to the loop in parse_setup_options needs its lines here too, and its place in
// the two option lists further down.
static constexpr char help[] =
    "Usage: zqksetup [-C DIR] [--check [--strict] | --explain] [SOURCE [OUTPUT]]\n"
    "Compiles the ZQKNET BBS configuration SOURCE (default ZQK.CNF) into OUTPUT\n"
    "(default ZQKCNF.BIN), then creates the board's temp, ident and user files\n"
    "where they are missing. Relative names start from the current folder.\n"
    "\n"
    "  -C DIR     run in DIR: the source, its includes, the output and the\n"
    "             data files are all found there\n"
    "  --check    compile the whole source and write nothing; errors and\n"
    "             warnings as FILE:LINE: on standard error, then a count\n"
    "  --strict   with --check: a warning fails the check too\n"
    "  --explain  as --check, and print every line of the source with what\n"
    "             it is read as, FILE:LINE: ITEM: TEXT\n"
    "  --         ends the options\n"
    "  --help     print this help and exit; -h too\n"
    "  --version  print the version and exit\n"
    "\n"
    "Options come before the names. Exit status: 0 after a complete run\n"
    "(with --check: the source compiles), 1 after any error (with --strict,\n"
    "any warning too).\n"
    "The configuration language is described in zqksetup(1).\n";

std::optional<int> setup_info_option(int argc, const char* const* argv, std::FILE* out) {
  // Only alone: with more arguments "--help" stays a source name, as any first argument is.
  return info_option(argc, argv, "zqksetup", help, out, "-h");
}

static constexpr char try_help[] = "Try 'zqksetup --help' for more information.\n";

// The result is always false, so a caller can report and fail in one return statement.
static bool usage_error(std::FILE* err, const std::string& text) {
  std::fprintf(err, "zqksetup: %s\n%s", text.c_str(), try_help);
  return false;
}

bool parse_setup_options(int argc, char** argv, setup_options& options, std::FILE* err) {
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) {
      ++i;
      options.names_after_dashes = true;
      break;
    }
    if (std::strcmp(arg, "-C") == 0) {
      // Whatever follows -C is taken as its folder, even "--check"; only a -C at the very end is
      // refused here.
      if (i + 1 == argc) return usage_error(err, "-C needs a folder");
      options.folders.push_back(argv[++i]);
    } else if (std::strcmp(arg, "--check") == 0) {
      options.check = true;
    } else if (std::strcmp(arg, "--strict") == 0) {
      options.strict = true;
    } else if (std::strcmp(arg, "--explain") == 0) {
      options.explain = true;
    } else {
      break;  // the first name
    }
  }
  for (; i < argc; ++i) options.names.push_back(argv[i]);
  // Pairs are tested after the loop, so that the order typed does not matter: "--strict --check"
  // passes.
  if (options.check && options.explain) {
    std::fputs("zqksetup: --check and --explain exclude each other\n", err);
    return false;
  }
  if (options.strict && !options.check) {
    std::fputs("zqksetup: --strict goes only with --check\n", err);
    return false;
  }
  return true;
}

// Each folder is walked from the one entered before it, so "-C a -C b" ends in a/b. The current
// folder is therefore judged anew on each pass. A failure leaves the process in the last folder it
// entered.
bool enter_folders(const setup_options& options, std::FILE* err, controller_set& steered) {
  for (const char* folder : options.folders) {
    // Walked as any path the run touches and entered through the walk: whoever controls
    // the way there controls the folder the run works in, too.
    path_walk cwd, walk;
    int error = 0;
    if (!judge_current_folder(cwd, nullptr)) {
      error = cwd.error;
    } else if (!walk_path(cwd, folder, walk, nullptr)) {
      // A walk can succeed with nothing at its end, so existence and kind are tested separately.
      error = walk.error;
    } else if (!walk.exists) {
      error = ENOENT;
    } else if (!S_ISDIR(walk.st.st_mode)) {
      // Entered by the walk's descriptor, not by name: a name changed since the walk cannot lead
      // elsewhere.
      error = ENOTDIR;
    } else if (fchdir(walk.target) != 0) {
      error = errno;
    }
    if (error != 0) {
      return usage_error(err, std::string("cannot enter ") + folder + ": " + std::strerror(error));
    }
    steered.merge(walk.controllers);
  }
  return true;
}

// Joins the folders as enter_folders goes through them: "a" and "b/" give "a/b/", "a" and "/x"
// give "/x/", and no folder gives an empty prefix.
std::string folder_prefix(const setup_options& options) {
  std::string prefix;
  for (const char* folder : options.folders) {
    if (folder[0] == '/') prefix.clear();
    prefix += folder;
    // An empty prefix gets no slash, which would turn it into the root folder.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  }
  return prefix;
}

// The options zqksetup knows, for the notes on standard error: those that go before the
// names, and all of them with the two that go alone.
static const std::initializer_list<const char*> placed_options = {"--check", "--strict",
                                                                  "--explain", "-C"};
static const std::initializer_list<const char*> known_options = {
    "--check", "--strict", "--explain", "-C", "--help", "--version"};

// Looks only at the first name, where parsing stopped. It is looked up from the current folder, so
// with -C this belongs after enter_folders.
void note_unknown_option(const setup_options& options, std::FILE* err) {
  if (options.names.empty() || options.names_after_dashes) return;
  const char* name = options.names[0];
  struct stat st {};
  // A lone "-" counts as a plain name. A dangling link counts as existing, as links are not
  // followed. errno is read only once fstatat has failed, and only ENOENT shows that the name is
  // absent.
  if (name[0] != '-' || name[1] == '\0' || fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ||
      errno != ENOENT)
    return;
  const std::string hint = option_hint(name, known_options);
  if (!hint.empty()) std::fprintf(err, "zqksetup: %s\n", hint.c_str());
}

// After "--" a name such as "--check" is meant literally, so nothing is noted.
void note_misplaced_options(const setup_options& options, std::FILE* err) {
  if (options.names_after_dashes) return;
  note_options_after_names("zqksetup", options.names.data(),
                           static_cast<int>(options.names.size()), placed_options, err);
}

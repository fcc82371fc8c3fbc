// cli.cpp - the informational options of zqkdump, and its notes on mistyped options.
#include "dump/cli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "io/info_option.h"
#include "io/option_hint.h"

// Answers a lone --help or --version through info_option, and prints hints on err for names that
// look like options. Both functions keep no state, and the hints change no exit status, as that
// function returns nothing. The help text and the list given to option_hint spell the options
// separately, so a new option has to be added to both.
static constexpr char help[] =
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
    "Options may stand anywhere before --; every argument after -- is a NAME.\n"
    "--help and --version only alone.\n"
    "Example: zqkdump --strict 'msgs/*.MSG' > import.txt\n"
    "Exit status: 0; with --strict, 1 after a fault.\n";

std::optional<int> dump_info_option(int argc, const char* const* argv, std::FILE* out) {
  // Only alone: among other arguments "--help" is a name, as it always was.
  return info_option(argc, argv, "zqkdump", help, out);
}

void note_unknown_options(const char* const* names, int count, std::FILE* err) {
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    struct stat st {};
    // A lone "-" is passed over, and so is a pattern: "-*.MSG" names no single file to look for.
    if (name[0] != '-' || name[1] == '\0' || std::strpbrk(name, "*?") != nullptr) continue;
    // lstat rather than stat, so a link whose target is gone still counts as a name that exists.
    // Only ENOENT shows that nothing is there; after another error, such as EACCES, the name may
    // exist and gets no note.
    if (lstat(name, &st) == 0 || errno != ENOENT) continue;
    // --help and --version among other names are names, and known: no note for them.
    const std::string hint = option_hint(
        name, {"--crlf", "--strict", "--strip-kludges", "--help", "--version"});
    if (!hint.empty()) std::fprintf(err, "zqkdump: %s\n", hint.c_str());
  }
}

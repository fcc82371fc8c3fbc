// main.cpp - zqkshow: lists a compiled configuration or prints its source.
#include <cstdio>
#include <cstring>
#include <memory>

#include "show/config_check.h"
#include "show/listing.h"
#include "show/source_writer.h"

static void usage(std::FILE* out) {
  std::fputs(
      "Usage: zqkshow [--source] [FILE]\n"
      "Lists the compiled ZQKNET BBS configuration FILE (default ZQKCNF.BIN) section\n"
      "by section, or with --source prints a ZQK.CNF that compiles back to it.\n"
      "\n"
      "  --source   print the configuration source instead of the listing\n"
      "  --help     print this help and exit\n"
      "  --version  print the version and exit\n"
      "\n"
      "Exit status: 0; 1 for a damaged or foreign file, or when a stored value\n"
      "cannot come from any source line.\n",
      out);
}

// zqkshow [--source] [FILE]. Returns the exit status.
static int run_zqkshow(int argc, char** argv, std::FILE* out) {
  // Only alone, as in the other two programs; among other arguments each is refused.
  if (argc == 2 &&
      (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    if (argv[1][2] == 'h') {
      usage(out);
    } else {
      std::fputs("zqkshow (" ZQK_PROJECT_NAME ") " ZQK_VERSION "\n", out);
    }
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
  }
  bool source = false;
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--source") == 0 && !source) {
      source = true;
    } else if (name == nullptr && (arg[0] != '-' || arg[1] == '\0')) {
      name = arg;
    } else {
      std::fprintf(out, "zqkshow: unexpected argument %s\n", arg);
      usage(out);
      return 1;
    }
  }
  if (name == nullptr) name = "ZQKCNF.BIN";

  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) {
    std::fprintf(out, "zqkshow: cannot open %s\n", name);
    return 1;
  }
  // One byte more than any valid file can hold, so an overlong file is seen as such.
  const std::size_t room = max_config_file_bytes + 1;
  auto bytes = std::make_unique<unsigned char[]>(room);
  const std::size_t size = std::fread(bytes.get(), 1, room, in);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(out, "zqkshow: cannot read %s\n", name);
    return 1;
  }

  auto run = std::make_unique<show_run>();
  run->name = name;
  run->out = out;
  if (!check_config_file(*run, bytes.get(), size)) {
    std::fprintf(out, "zqkshow: %s\n", run->why);
    return 1;
  }
  int status = 0;
  if (source) {
    status = write_config_source(*run) == 0 ? 0 : 1;
  } else {
    list_config_file(*run);
  }
  if (std::fflush(out) != 0 || std::ferror(out)) status = 1;
  return status;
}

int main(int argc, char** argv) { return run_zqkshow(argc, argv, stdout); }

// main.cpp - zqkdump: exports the stored messages that names and patterns give to standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "dump/cli.h"
#include "dump/msg_export.h"
#include "io/terminal_text.h"

int main(int argc, char** argv) {
  // A closed standard stream would lend its number to the first message opened; park
  // it on /dev/null, read-only, so the export's writes fail instead of going astray.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDONLY) != fd) return 0;
  }
  if (const auto status = dump_info_option(argc, argv, stdout)) return *status;
  auto run = std::make_unique<dump_run>();
  // The export carries the messages' own bytes; on a terminal their control bytes are shown.
  run->out = terminal_stream(stdout);
  run->errors = stderr;
  struct stat out_stat;
  const bool to_file = fstat(STDOUT_FILENO, &out_stat) == 0 && S_ISREG(out_stat.st_mode);
  if (run->out == nullptr || !start_dump(*run, to_file ? file_block_bytes : default_block_bytes)) {
    std::fputs("zqkdump: not enough memory\n", stderr);
    return 1;
  }
  const dump_names_given names = parse_dump_options(*run, argc, argv);
  int status = dump_names(*run, names.count, argv + 1);
  finish_dump(*run);
  if (run->out != nullptr && !end_terminal_stream(run->out, stdout) && run->options.strict) {
    status = 1;
  }
  note_unknown_options(argv + 1, names.before_dashes, stderr);
  return status;
}

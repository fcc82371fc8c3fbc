// main.cpp - zqkdump: exports stored messages named by patterns to standard output.
#include <cstdio>
#include <memory>

#include "dump/cli.h"
#include "dump/msg_export.h"

int main(int argc, char** argv) {
  if (const auto status = dump_info_option(argc, argv, stdout)) return *status;
  auto run = std::make_unique<dump_run>();
  run->out = stdout;
  return dump_patterns(*run, argc - 1, argv + 1);
}

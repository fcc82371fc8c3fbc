// main.cpp - zqkdump: exports stored messages named by patterns to standard output.
#include <cstdio>
#include <memory>

#include "dump/msg_export.h"

int main(int argc, char** argv) {
  auto run = std::make_unique<dump_run>();
  run->out = stdout;
  return dump_patterns(*run, argc - 1, argv + 1);
}

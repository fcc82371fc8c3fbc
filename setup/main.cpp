// main.cpp - zqksetup: compiles ZQK.CNF into ZQKCNF.BIN and makes the board's data files.
#include <cstdio>
#include <memory>

#include "setup/cli.h"
#include "setup/driver.h"
#include "setup/setup_run.h"

int main(int argc, char** argv) {
  if (const auto status = setup_info_option(argc, argv, stdout)) return *status;
  auto run = std::make_unique<setup_run>();
  run->out = stdout;
  return run_zqksetup(*run, argc, argv);
}

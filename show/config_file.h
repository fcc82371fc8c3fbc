// config_file.h - reads a compiled configuration into memory and checks its structure.
#pragma once

#include <cstdio>
#include <memory>

#include "show/config_check.h"

// One file read and checked; run.file points into bytes.
struct loaded_config {
  std::unique_ptr<unsigned char[]> bytes;
  show_run run;
};

// Reads and checks the file name. False, with one "zqkshow: ..." line on errors, when it
// cannot be opened or read, or is damaged or foreign. Output then goes to out.
bool load_config_file(const char* name, loaded_config& loaded, std::FILE* out, std::FILE* errors);

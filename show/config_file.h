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

struct trust_run;

// The run's rule of whom it acts as, given before the first read: every file is walked
// from the current folder, judged, and read as its one controller (see io/path_trust.h).
void judge_reads_by(trust_run* run);

// Reads and checks the file name. False, with one "zqkshow: ..." line on errors, when it
// cannot be opened or read, or is damaged or foreign. Output then goes to out. typed: the
// sysop named it, so a FIFO or a device may stand for it.
bool load_config_file(const char* name, loaded_config& loaded, std::FILE* out, std::FILE* errors,
                      bool typed = true);

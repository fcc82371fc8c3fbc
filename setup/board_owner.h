// board_owner.h - whom a run of zqksetup acts as: the one user, if any, who controls what it
// reads and where it writes.
#pragma once

#include <sys/stat.h>

#include <cstdio>

#include "io/path_trust.h"

struct setup_run;

// What the decision walked, kept for the opens that follow: nothing is looked up twice.
struct setup_trust {
  controller_set entered;  // who controls the way into the folders -C entered
  trust_run trust;
  path_walk source;  // the main source, as named or ZQK.CNF
  path_walk output;  // the output, unless it is the run's standard output or /dev/null
};

// Walks the source, the current folder and the output, and decides:
// root stays root, becomes a user before reading or before writing, or the run is refused;
// another user's run is bounded by what the folder's user could do. stdout_st is fstat of
// fd 1 as the run began. Sets the run's trust, its main source and its output. False, after
// lines on err, when the run must stop.
bool decide_whom_to_act_as(setup_trust& decided, setup_run& run, const char* source_name,
                           bool source_typed, const char* output_name, bool output_typed,
                           const struct stat* stdout_st, std::FILE* err);

// decompiler.h - the ZQK.CNF that compiles back to a compiled configuration.
#pragma once

#include <cstdio>

#include "show/config_check.h"

// The source that compiles back to the file. Returns how many stored values no source
// line can give (each is also named in a comment line); 0 when the source is exact.
// Needs a file that passed the check.
unsigned write_config_source(show_run& run);

// The values no source line can give, each named on a line of out under a heading; nothing
// when there is none. Returns how many. Needs a file that passed the check.
unsigned name_unsourceable_values(show_run& run, std::FILE* out);

// data_files.h - makes sure the board's temp, ident and user files exist.
#pragma once

#include "compile/compile_run.h"

inline constexpr std::size_t user_record_bytes = 128;

// Creates whichever of the temp, ident and user files is missing. Never returns on failure:
// throws fatal_stop.
void make_data_files(compile_run& run);

// Closes and removes an unfinished file of this run; files that existed are never touched.
void abandon_data_files(compile_run& run);

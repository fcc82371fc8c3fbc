// data_files.h - makes sure the board's temp, ident and user files exist.
#pragma once

#include "sections/compile_run.h"

inline constexpr std::size_t user_record_bytes = 128;

// Creates whichever of the temp, ident and user files is missing. Never returns on failure:
// throws fatal_stop, after closing and removing the file it was making; files that existed
// are never touched.
void make_data_files(compile_run& run);

// data_files.h - makes sure the board's temp, ident and user files exist.
#pragma once

#include "sections/compile_run.h"

inline constexpr std::size_t user_record_bytes = 128;

// Creates whichever of the temp, ident and user files is missing. Never returns on failure:
// throws fatal_stop, after closing and removing the file it was making; files that existed
// are never touched.
void make_data_files(compile_run& run);

// Notes that name was just made whole, or renamed into place, in its folder: the folder is
// synced by sync_new_names, once for every name noted in it. Never returns on failure:
// throws fatal_stop with failure.
void note_new_name(compile_run& run, const char* name, const char* failure);

// Syncs the folder of each name noted, so that they all survive a power cut. Never
// returns on failure: throws fatal_stop with the failure line of the folder's first name.
void sync_new_names(compile_run& run);

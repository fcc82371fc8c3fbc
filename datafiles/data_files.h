// data_files.h - makes sure the board's temp, ident and user files exist.
#pragma once

#include "sections/compile_run.h"

inline constexpr std::size_t user_record_bytes = 128;

// Creates whichever of the temp, ident and user files is missing. Never returns on failure:
// throws fatal_stop, after closing and removing the file it was making; files that existed
// are never touched.
void make_data_files(compile_run& run);

// Notes that a name was just made whole, or renamed into place, in the folder open as
// folder_fd (O_PATH will do; AT_FDCWD for the current one): the folder is synced by
// sync_new_names, once for every name noted in it, and failure is the line a failed sync
// stops the run with. False when the folder cannot be told, or had to be synced now and
// could not be.
bool note_new_name(compile_run& run, int folder_fd, const char* failure);

// Syncs each folder noted, so that the names made in them all survive a power cut. Never
// returns on failure: throws fatal_stop with the failure line of the folder's first name.
void sync_new_names(compile_run& run);

// Lets go of the folders noted and not synced, as a run that stopped early leaves them.
void forget_new_names(compile_run& run);

// data_files.h - makes sure the board's temp, ident and user files exist.
#pragma once

#include <sys/types.h>

#include <string>

#include "io/path_trust.h"
#include "sections/compile_run.h"

inline constexpr std::size_t user_record_bytes = 128;

// What the check just before the step found for one data file, so that the step need not
// walk its name and open it again. Kept only for a walk that succeeded.
struct foreseen_data_file {
  std::string name;                  // the name walked
  bool walked = false;               // walk holds what walking name found
  const user_ids* judged = nullptr;  // whose search rights the walk was judged by, if anyone's
  // The rule's state when it was walked: once it has changed, what was opened as root is no
  // longer what the run may open.
  bool have_user = false, dropped = false, limited = false;
  uid_t user = 0;
  path_walk walk;
  bool opens = false;  // a regular file that opened for reading and writing, as the run is
};

// The step's three files in its order: temp, ident, user.
struct foreseen_data_files {
  foreseen_data_file file[3];
};

// Notes in file what the rule is now, for the step to compare with its own.
void note_rule_state(foreseen_data_file& file, const trust_run& trust);

// Creates whichever of the temp, ident and user files is missing. Never returns on failure:
// throws fatal_stop, after closing and removing the file it was making; files that existed
// are never touched. With foreseen, a name walked just before as the step would walk it is
// not walked again.
void make_data_files(compile_run& run, foreseen_data_files* foreseen = nullptr);

// Notes that a name was just made whole, or renamed into place, in the folder open as
// folder_fd (O_PATH will do; AT_FDCWD for the current one): the folder is synced by
// sync_new_names, once for every name noted in it, and failure is the line a failed sync
// stops the run with. False when the folder cannot be told, or had to be synced now and
// could not be.
bool note_new_name(compile_run& run, int folder_fd, const char* failure);

// The same for a folder whose identity is known (from its walk), so it need not be looked up.
bool note_new_name(compile_run& run, int folder_fd, const file_id& folder, const char* failure);

// Syncs each folder noted, so that the names made in them all survive a power cut. Never
// returns on failure: throws fatal_stop with the failure line of the folder's first name.
void sync_new_names(compile_run& run);

// Lets go of the folders noted and not synced, as a run that stopped early leaves them.
void forget_new_names(compile_run& run);

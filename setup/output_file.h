// output_file.h - writes ZQKCNF.BIN so that readers, owners and links see no harm.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

#include "source/line_reader.h"

struct setup_run;

// The output as it stands now, by an O_PATH descriptor (no link followed) in the folder
// the run judged; -1 when it is not there or is no walked file.
int look_at_output(setup_run& run, struct stat& st);

// The output as the run's walk found it a moment before: the walk's own descriptor, not
// to be closed, or -1 when the walk found no file.
int walked_output(setup_run& run, struct stat& st);

// The real open of the output looked at as path_fd (st), by its judged place.
int open_output(setup_run& run, int path_fd, const struct stat& st, int flags);

// Records which file the output name stands for now (links followed).
void note_output_identity(setup_run& run);

// The trust rule's word on the output's place, asked before its first write: a run as root
// becomes the place's user here (a check only learns whom it would become). False, after
// the refusal is told, when the output may not be written.
bool output_allowed(setup_run& run);

// Writes the header and the used area to the output. A plain file that is ours to replace
// gets a complete new file renamed over it; one with other links, another owner or a
// locked folder is rewritten in place with its space reserved and its old bytes kept to
// put back; a device or FIFO is written directly. Never returns on failure: throws
// fatal_stop.
void write_config_file(setup_run& run);

// Closes and removes the temporary file that would have replaced the output, if there is one.
void drop_temp_output(setup_run& run);

// What a write of the output would meet, told by a check that writes nothing.
struct output_told {
  const char* refused = nullptr;  // the run's "not writing" reason, when it refuses
  std::string why;                // when the write fails without one: what is in the way
  std::string replaced_by;        // root's file, replaced by one of this user
};

// The write's own rule asked of the output as it stands, as the user the run will write
// as; nothing is opened for writing or made. False when the write would fail.
bool foresee_output(setup_run& run, output_told& told);

// output_file.h - writes ZQKCNF.BIN so that readers, owners and links see no harm.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

#include "source/line_reader.h"

struct setup_run;

// The output as it stands now, by an O_PATH descriptor (no link followed) in the folder
// the run judged; -1 when it is not there or is no walked file.
int look_at_output(setup_run& run, struct stat& st);

// Records which file the output name stands for now (links followed).
void note_output_identity(setup_run& run);

// Writes the header and the used area to the output. A plain file that is ours to replace
// gets a complete new file renamed over it; one with other links, another owner or a
// locked folder is rewritten in place with its space reserved and its old bytes kept to
// put back; a device or FIFO is written directly. Never returns on failure: throws
// fatal_stop.
void write_config_file(setup_run& run);

// Closes and removes the temporary file that would have replaced the output, if there is one.
void drop_temp_output(setup_run& run);

// output_file.h - writes ZQKCNF.BIN so that readers, owners and links see no harm.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include "source/line_reader.h"

struct setup_run;

// The path a write by name reaches, following symbolic links one at a time, so that a
// dangling link gives the file it would create. A link is followed only when the running
// user or root owns it; another's is named on tell (when given) and gives false, as does
// a path too long. follow_last is set when path is a link that only the kernel can follow.
bool resolve_output(const char* name, char (&path)[path_bytes], bool& follow_last,
                    std::FILE* tell);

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

// output_file.h - writes ZQKCNF.BIN so that readers, owners and links see no harm.
#pragma once

#include <sys/types.h>

struct setup_run;

// The file the output name stands for when the run began, to refuse reading it as a source.
struct file_identity {
  bool known;  // false when the output did not exist
  dev_t device;
  ino_t inode;
};

// Records which file the output name stands for now (links followed).
void note_output_identity(setup_run& run);

// True when name is the file the output name stood for.
bool is_output_file(const setup_run& run, const char* name);

// Writes the header and the used area to the output. A plain file that is ours to replace
// gets a complete new file renamed over it; one with other links, another owner or a
// locked folder is rewritten in place with its space reserved and its old bytes kept to
// put back; a device or FIFO is written directly. Never returns on failure.
void write_config_file(setup_run& run);

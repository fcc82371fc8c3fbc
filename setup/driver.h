// driver.h - one run of zqksetup, from the command line to the closing lines.
#pragma once

struct setup_run;

// The whole run: arguments are argv[1] (source) and argv[2] (output), both optional.
// Returns the exit status: 0 after the closing lines, 1 after any failure.
int run_zqksetup(setup_run& run, int argc, char** argv);

// Allocates the two zero-filled buffers and sets the run's starting values.
// Never returns on failure: throws fatal_stop.
void start_run(setup_run& run);

// The two halves of start_run: the starting values, then the buffers.
void set_run_defaults(setup_run& run);
void allocate_run_buffers(setup_run& run);

// Closes what is still open and releases the buffers; safe to call twice.
void finish_run(setup_run& run);

// check.h - a run that compiles and writes nothing: --check and --explain.
#pragma once

struct setup_run;

// Turns the run into a check: diagnostics on standard error, nothing written. With
// explain the map goes to standard output and the compiler's own report nowhere.
// False, after a line on standard error, when that cannot be set up.
bool start_checking(setup_run& run, bool explain);

// Ends a --check with its count on standard error, "ZQK.CNF: 2 warnings, no errors";
// returns the exit status, which with strict a warning makes 1.
int finish_check(setup_run& run, const char* source_name, int status, bool strict);

// Releases what start_checking took.
void stop_checking(setup_run& run);

// Warns about an existing data file that this source would size otherwise.
void check_data_files(setup_run& run);

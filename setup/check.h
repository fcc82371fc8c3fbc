// check.h - a run that compiles and writes nothing: --check and --explain.
#pragma once

struct foreseen_data_files;
struct setup_run;
struct trust_run;

// Makes trust a check's: what the run would refuse is told as an error, at the file-table
// line of the data file at fault or of no file, with the way out as a help line.
void foresee_refusals(setup_run& run, trust_run& trust);

// Tells what writing the compiled file would meet, writing nothing: a refusal of the trust
// rule or of the write itself, or root's old file replaced (a note). False when the write
// would fail.
bool check_output(setup_run& run);

// Gives the run its diagnostics on standard error. With check_only it becomes a check that
// writes nothing; with explain the map goes to standard output and the compiler's own
// report nowhere. False, after a line on standard error, when that cannot be set up.
bool start_checking(setup_run& run, bool check_only, bool explain);

// Ends a run with its count on standard error, "ZQK.CNF: 2 warnings, no errors": always
// after a --check, after a plain run only when it told something. Returns the exit
// status, which with strict a warning makes 1.
int finish_check(setup_run& run, const char* source_name, int status, bool check, bool strict);

// Releases what start_checking took.
void stop_checking(setup_run& run);

// Says at the file-table lines what the data-file step will meet, creating nothing: a
// folder missing or not writable, a file that will not open, a name in another case than
// the file beside it, an ident file of another size. False when the step would fail. With
// found, what each name's walk found is kept there for the step.
bool check_data_files(setup_run& run, foreseen_data_files* found = nullptr);

// run_signals.h - what SIGTERM, SIGINT and SIGHUP take back before they end a run.
#pragma once

#include <signal.h>

// From now on SIGTERM, SIGINT and SIGHUP remove the files named in the two buffers (the
// run's temporary output and the data file it has created and not finished; an empty name
// is none), each in the folder its descriptor holds, then end the program by the same
// signal. The buffers must outlive the program's run. A signal that was ignored when the
// program started stays ignored.
void install_cleanup_handlers(const int* temp_folder, const char* temp_output_name,
                              const int* created_folder, const char* created_name);

// Sets what a signal does to the system's default or to nothing (SIG_DFL, SIG_IGN); one
// call for both, as the handlers above need sigaction anyway.
void set_signal_disposition(int signal_number, void (*disposition)(int));

// Holds those signals while a file and the name that records it change together.
// Returns the mask to give back to release_signals.
sigset_t hold_signals();
void release_signals(const sigset_t& saved);

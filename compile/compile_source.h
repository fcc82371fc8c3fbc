// compile_source.h - one source compiled into the header and the string area.
#pragma once

struct compile_run;

// Opens the source, runs every section and reserves the working tables.
// Never returns unless the whole source compiled: a refusal throws fatal_stop.
void compile_source(compile_run& run, char* source_name);

// Appends the five zero-filled working tables and records their offsets.
void reserve_working_tables(compile_run& run);

// Sets the fixed header values and the area size once the source has compiled.
void complete_header(compile_run& run);

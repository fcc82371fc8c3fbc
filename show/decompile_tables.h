// decompile_tables.h - the device types and messages of a recovered source, and the checks that
// close it.
#pragma once

#include "show/decompile_lines.h"

void write_devices(source_state& st);
void write_messages(source_state& st);

// The working tables close the area in a fixed order, all zero.
void note_table_problems(source_state& st);

// Header values that no section sets, and bytes that nothing writes.
void check_header(source_state& st);

// swop_table.h - the swop table: flag byte and one or two six-byte fields per line.
#pragma once

#include "layout/swop_items.h"

struct compile_run;

// Compiles the swop lines up to the end mark and closes the table with a zero byte.
void parse_swop_table(compile_run& run);

// area_budget.h - where the bytes of a compiled configuration's string area go.
#pragma once

#include "show/config_check.h"

// Each section's texts and records, each working table, then the area size, the compiler's
// limit and the bytes left, on run.out. Every area byte is counted once, so the parts add up
// to the area size. Needs a file that passed the check.
void print_area_budget(const show_run& run);

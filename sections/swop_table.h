// swop_table.h - the swop table: flag byte and one or two six-byte fields per line.
#pragma once

struct setup_run;

void parse_swop_table(setup_run& run);

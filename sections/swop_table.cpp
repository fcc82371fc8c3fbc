// swop_table.cpp - placeholder until the section parser lands.
#include "sections/swop_table.h"

#include "setup/setup_run.h"

void parse_swop_table(setup_run&) {}

// time_events.cpp - placeholder until the section parser lands.
#include "sections/time_events.h"

#include "setup/setup_run.h"

void parse_time_events(setup_run&) {}

// time_events.h - the timed events section.
#pragma once

struct setup_run;

void parse_time_events(setup_run& run);

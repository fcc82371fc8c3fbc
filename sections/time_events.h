// time_events.h - the timed events section.
#pragma once

#include "layout/event_items.h"

struct compile_run;

void parse_time_events(compile_run& run);

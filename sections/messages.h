// messages.h - the numbered message table, the last section.
#pragma once

struct setup_run;

void parse_messages(setup_run& run);

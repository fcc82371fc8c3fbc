// messages.h - the numbered message table, the last section.
#pragma once

struct compile_run;

void parse_messages(compile_run& run);

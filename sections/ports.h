// ports.h - the port section: port records, modem blocks and the default port.
#pragma once

#include "layout/port_items.h"

struct compile_run;

// Compiles the ports up to the end mark and the default-port line after it.
void parse_ports(compile_run& run);

// Appends a modem block and fills it from the next seven lines.
void read_modem_block(compile_run& run);

// Baud code 0 to 7 from a token's first two characters; -1 when none matches.
int baud_code(const char* token);

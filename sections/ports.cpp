// ports.cpp - placeholder until the section parser lands.
#include "sections/ports.h"

#include "setup/setup_run.h"

void parse_ports(setup_run&) {}
void read_modem_block(setup_run&) {}
int baud_code(const char*) { return -1; }

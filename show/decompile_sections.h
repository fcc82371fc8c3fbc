// decompile_sections.h - the port, general settings, time event and swop sections of a recovered
// source, in the compiler's order.
#pragma once

#include "show/decompile_lines.h"

void write_ports(source_state& st);
void write_general(source_state& st);
void write_events(source_state& st);
void write_swop_table(source_state& st);

// source_sections.h - the sections of a recovered source, in the compiler's order.
#pragma once

#include "show/source_lines.h"

void write_ports(source_state& st);
void write_general(source_state& st);
void write_events(source_state& st);
void write_swop_table(source_state& st);
void write_devices(source_state& st);
void write_messages(source_state& st);

// The working tables close the area in a fixed order, all zero.
void note_table_problems(source_state& st);

// Header values that no section sets, and bytes that nothing writes.
void check_header(source_state& st);

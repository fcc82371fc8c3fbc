// ports.h - the port section: port records, modem blocks and the default port.
#pragma once

#include <cstdint>

#include "layout/area_records.h"

struct compile_run;

// What a port line may give.
inline constexpr int max_comms_port = 26;
inline constexpr unsigned char first_port_letter = 'A';
inline constexpr unsigned char last_port_letter = 'L';

// Parity letters in BIOS code order; code 2 ("mark") has no letter of its own,
// so the second N is never the first match.
inline constexpr char parity_letters[] = "NONE";
inline constexpr unsigned mark_parity_code = 2;

// Compiles the ports up to the end mark and the default-port line after it.
void parse_ports(compile_run& run);

// Appends a modem block and fills it from the next seven lines.
void read_modem_block(compile_run& run);

// Baud code 0 to 7 from a token's first two characters; -1 when none matches.
int baud_code(const char* token);

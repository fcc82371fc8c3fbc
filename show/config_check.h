// config_check.h - the structure check of a compiled configuration, and what it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "layout/area_records.h"
#include "layout/config_header.h"

inline constexpr std::size_t max_area_bytes = 65535;  // area_size is a u16
inline constexpr std::size_t max_config_file_bytes = config_header_bytes + max_area_bytes;
inline constexpr std::size_t why_bytes = 256;

// One file being shown: the bytes are the caller's and are only read.
struct show_run {
  const char* name;  // the file's name, for the refusal line
  const unsigned char* file;
  std::size_t file_size;
  config_header header;
  const unsigned char* area;  // file + config_header_bytes, area_size bytes
  std::size_t area_size;
  char why[why_bytes];  // the structural fault, once check_config_file has refused
  std::FILE* out;
};

// Checks that every length, offset, record, table and text of the file lies inside it.
// False, with run.why naming the first fault, for a damaged or foreign file.
// Reads nothing outside file[0, size).
bool check_config_file(show_run& run, const unsigned char* file, std::size_t size);

// Number of device types the file holds: records after the last nonzero one are unused.
std::size_t device_type_count(const config_header& header);

// The text at an area offset, or nullptr when it is not terminated inside the area.
// Offset 0 gives the empty text.
const char* area_text(const show_run& run, std::uint16_t offset);

// Printed name of a port type, or nullptr above 6.
const char* port_type_name(unsigned port_type);

// Rate of a baud code 0 to 7.
unsigned baud_rate(unsigned code);

// Stop bits (1 or 2) and parity code (0 to 3) of a port's line_setting.
unsigned stop_bits_of(unsigned setting);
unsigned parity_code_of(unsigned setting);

// same_file.h - whether a finished compile gives back a file byte for byte, file ids apart.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "layout/config_header.h"
#include "setup/setup_run.h"

// The ids are stamps of each compile, so they are taken from the file before comparing.
inline bool compiles_to(const setup_run& run, const unsigned char* file, std::size_t size) {
  if (size != config_header_bytes + run.area_used || run.header.area_size != run.area_used) {
    return false;
  }
  std::vector<unsigned char> again(size);
  encode_config_file(run.header, run.string_area, again.data());
  for (std::size_t k = 0; k < file_table_entries; ++k) {
    const std::size_t id = file_id_offset(k);
    std::memcpy(again.data() + id, file + id, file_id_bytes);
  }
  return std::memcmp(again.data(), file, size) == 0;
}

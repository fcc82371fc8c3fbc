// file_table.h - what the entries of the file table are: the files zqksetup makes itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/config_header.h"

// The user, temp and ident files are the three the data-file step creates when missing;
// the other eight names are only stored for the board program.
enum class file_role : std::uint8_t { none, user_file, temp_file, ident_file };

inline constexpr std::size_t user_file_entry = 0;
inline constexpr std::size_t temp_file_entry = 5;
inline constexpr std::size_t ident_file_entry = 10;

constexpr file_role role_of_entry(std::size_t entry) {
  return entry == user_file_entry    ? file_role::user_file
         : entry == temp_file_entry  ? file_role::temp_file
         : entry == ident_file_entry ? file_role::ident_file
                                     : file_role::none;
}

// " (user file)", " (temp file)", " (ident file)", or "" for a name only the board opens.
constexpr const char* file_role_words(file_role role) {
  switch (role) {
    case file_role::none:
      break;
    case file_role::user_file:
      return " (user file)";
    case file_role::temp_file:
      return " (temp file)";
    case file_role::ident_file:
      return " (ident file)";
  }
  return "";
}

// The ident file's size is given in units of 1000 bytes; a size below 1 makes it empty.
inline constexpr std::uint64_t ident_bytes_per_kilobyte = 1000;
constexpr std::uint64_t ident_file_bytes(std::int16_t kilobytes) {
  return kilobytes > 0 ? static_cast<std::uint64_t>(kilobytes) * ident_bytes_per_kilobyte : 0;
}

// The users of a new user file, after its header record, in this order.
struct initial_user {
  const char* call;
  std::uint8_t level;
};
inline constexpr initial_user initial_users[] = {{"SYSOP", 10}, {"TMPUSR", 0}, {"ZQKSYS", 0}};
inline constexpr std::uint16_t initial_user_count = sizeof initial_users / sizeof initial_users[0];

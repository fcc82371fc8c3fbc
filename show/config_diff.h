// config_diff.h - compares two compiled configurations item by item.
#pragma once

#include <cstdio>

inline constexpr int diff_same = 0;
inline constexpr int diff_differ = 1;
inline constexpr int diff_trouble = 2;  // a file cannot be read or is damaged

// One line on out per changed item, old value then new, and per record or item that only
// one file holds; the file ids, which each compile stamps anew, in one note line.
// Errors go to errors. Returns diff_same, diff_differ or diff_trouble.
int diff_config_files(const char* old_name, const char* new_name, std::FILE* out,
                      std::FILE* errors);

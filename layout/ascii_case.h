// ascii_case.h - letter case as the board reads names and words: a to z alone, so a
// comparison comes out the same under any locale.
#pragma once

#include <cstddef>

inline unsigned char fold_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

inline bool is_letter(unsigned char c) {
  const unsigned char upper = fold_letter(c);
  return upper >= 'A' && upper <= 'Z';
}

// The first n bytes of a and b are equal but for case; a NUL in either ends a difference.
inline bool same_but_case(const char* a, const char* b, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned char x = fold_letter(static_cast<unsigned char>(a[k]));
    if (x != fold_letter(static_cast<unsigned char>(b[k]))) return false;
    if (x == 0) return true;
  }
  return true;
}

// Whole NUL-ended texts, equal but for case.
inline bool same_but_case(const char* a, const char* b) {
  return same_but_case(a, b, static_cast<std::size_t>(-1));
}

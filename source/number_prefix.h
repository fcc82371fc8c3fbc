// number_prefix.h - how a number is read off the front of a text, for the readers and
// the warnings alike.
#pragma once

#include <cstdint>

// White space, one sign, then decimal digits; what follows them is not looked at.
struct number_prefix {
  std::uint16_t value;  // wraps modulo 65536, as the board's own reader does
  long long exact;      // as written, held near 10^8 once that large, so it cannot overflow
  bool has_digits;      // false when no digit follows the sign: the value is 0
  const char* end;      // the byte after the last digit, or after the sign
};

inline number_prefix read_number_prefix(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= 9 && *p <= 13)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const unsigned char* digits = p;
  number_prefix number{0, 0, false, nullptr};
  for (; *p >= '0' && *p <= '9'; ++p) {
    number.value = static_cast<std::uint16_t>(number.value * 10u + (*p - '0'));
    if (number.exact < 10000000) number.exact = number.exact * 10 + (*p - '0');
  }
  if (negative) {
    number.value = static_cast<std::uint16_t>(0u - number.value);
    number.exact = -number.exact;
  }
  number.has_digits = p != digits;
  number.end = reinterpret_cast<const char*>(p);
  return number;
}

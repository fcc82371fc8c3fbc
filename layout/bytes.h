// bytes.h - little-endian field writers and readers for fixed-layout records.
#pragma once

#include <cstdint>

// A u32 goes as its low u16, then its high u16.
inline void put_u8(unsigned char* out, std::uint8_t value) { out[0] = value; }
inline void put_u16(unsigned char* out, std::uint16_t value) {
  out[0] = static_cast<unsigned char>(value & 0xFF);
  out[1] = static_cast<unsigned char>(value >> 8);
}
inline void put_u32(unsigned char* out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(out + 2, static_cast<std::uint16_t>(value >> 16));
}
inline std::uint8_t get_u8(const unsigned char* in) { return in[0]; }
inline std::uint16_t get_u16(const unsigned char* in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}
inline std::uint32_t get_u32(const unsigned char* in) {
  return static_cast<std::uint32_t>(get_u16(in)) |
         (static_cast<std::uint32_t>(get_u16(in + 2)) << 16);
}

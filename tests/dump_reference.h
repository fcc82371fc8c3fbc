// dump_reference.h - the export text of a message read the plain way, to check the block copy.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace dump_reference {

// The piece rule read literally: pieces of at most 254 bytes, each ending after a line
// feed, each printed up to its first zero byte.
inline std::string piece_rule(const std::string& text) {
  std::string printed;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && end - at < 254 && text[end] != '\n') ++end;
    if (end < text.size() && text[end] == '\n' && end - at < 254) ++end;
    const std::string piece = text.substr(at, end - at);
    printed += piece.substr(0, std::strlen(piece.c_str()));
    at = end;
  }
  return printed;
}

// Drops every line that begins with byte 1 or "SEEN-BY:", with its CR, LF or CR LF.
inline std::string strip_kludges(const std::string& text) {
  std::string kept;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      end = text.size();
    } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      end += 2;
    } else {
      end += 1;
    }
    const std::string line = text.substr(at, end - at);
    if (line[0] != '\x01' && line.compare(0, 8, "SEEN-BY:") != 0) kept += line;
    at = end;
  }
  return kept;
}

inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace dump_reference

// msg_export.h - converts FidoNet stored messages (*.MSG) to the board's import text.
#pragma once

#include <cstddef>
#include <cstdio>

// The stored message header; offsets and widths of the bytes the export uses.
constexpr std::size_t message_header_bytes = 190;
constexpr std::size_t from_user = 0;      // 36 bytes, upper-cased, 6 printed
constexpr std::size_t dollar_field = 23;  // last 13 bytes of the from-user name
constexpr std::size_t to_user = 36;       // 36 bytes, upper-cased, 6 printed
constexpr std::size_t subject = 72;       // 72 bytes, 47 printed
constexpr std::size_t at_field = 122;     // subject bytes 50 to 55
constexpr std::size_t type_byte = 130;    // subject byte 58

// One piece of text holds at most 254 bytes; the buffer keeps room for the terminator.
constexpr std::size_t piece_bytes = 256;
constexpr std::size_t max_piece = 254;

// Working storage of one run, reused for every message.
struct dump_run {
  unsigned char header[message_header_bytes];
  char piece[piece_bytes];
  std::FILE* out;
};

// Prints the four usage lines.
void print_usage(dump_run& run);

// Converts the message read from in, which stays open; "Bad message name" when it
// holds less than a header. A read error in the text ends the copy; "/EX" still follows.
void convert_message(dump_run& run, std::FILE* in, const char* name);

// Opens and converts the message at path; name is what "Bad message" reports when the file
// cannot be opened for reading or is shorter than a header.
void export_message(dump_run& run, const char* path, const char* name);

// Converts every file each pattern finds, pattern by pattern; "None found" for a
// pattern that finds nothing, the usage when there is none. A file is opened, and named
// in "Bad message", by the pattern's folder and the name found ("msgs/2.MSG"), so the
// line says which file failed. Returns the exit status: 0.
int dump_patterns(dump_run& run, int pattern_count, const char* const* patterns);

// dump_run.h - one run of zqkdump: its buffers, its options and the export text's output.
#pragma once

#include <cstddef>
#include <cstdio>

#include "dump/dir_search.h"

// The stored message header; offsets and widths of the bytes the export uses.
constexpr std::size_t message_header_bytes = 190;
constexpr std::size_t from_user = 0;      // 36 bytes, upper-cased, 6 printed
constexpr std::size_t dollar_field = 23;  // last 13 bytes of the from-user name
constexpr std::size_t to_user = 36;       // 36 bytes, upper-cased, 6 printed
constexpr std::size_t subject = 72;       // 72 bytes, 47 printed
constexpr std::size_t at_field = 122;     // subject bytes 50 to 55
constexpr std::size_t type_byte = 130;    // subject byte 58

// The text is printed as if read in pieces of at most 254 bytes, each ending after a
// line feed, and each printed up to its first zero byte.
constexpr std::size_t max_piece = 254;

// Reads and writes go in blocks of this size, like cat's.
constexpr std::size_t default_block_bytes = 128 * 1024;

// Writing a regular file costs the file system work per call, so there fewer and larger
// writes pay; to a pipe or a device such blocks would only fall out of the cache.
constexpr std::size_t file_block_bytes = 1024 * 1024;

// What the options before the names ask for; all off in a plain run.
struct dump_options {
  bool crlf = false;           // every line feed written as CR LF
  bool strict = false;         // faults to the error stream, and exit status 1
  bool strip_kludges = false;  // text lines beginning with byte 1 or "SEEN-BY:" left out
};

// Working storage of one run, reused for every message. The two blocks start small and
// grow, the input block with the largest message read and the output block as output
// waits, each up to block_bytes; finish_dump releases them.
struct dump_run {
  unsigned char header[message_header_bytes];
  std::FILE* out;     // the export text
  std::FILE* errors;  // "None found" and "Bad message" under --strict
  dump_options options;
  std::size_t block_bytes;   // the largest read, and the largest output block
  unsigned char* in_block;   // a header and one block of text
  std::size_t in_bytes;      // the text it holds after the header
  unsigned char* out_block;  // output waiting to be written
  std::size_t out_bytes;     // its size
  std::size_t out_used;
  bool out_failed;         // a write to out failed; nothing more is tried
  bool faulted;            // a "None found" or "Bad message" was reported
  folder_cache folders;    // the folder open for names, and what was read of each
};

// Allocates the blocks, page-aligned, for reads and output blocks of up to block_bytes;
// false when memory is short.
bool start_dump(dump_run& run, std::size_t block_bytes = default_block_bytes);

// Grows the input block towards text_bytes of text after the header, up to block_bytes.
// A block that cannot grow stays as it is, and the text is read in more pieces.
void size_input(dump_run& run, std::size_t text_bytes);

// Writes what is still waiting and releases the blocks.
void finish_dump(dump_run& run);

// Writes the output waiting in the run's block to out.
void flush_output(dump_run& run);

// Writes bytes of the export text, each line feed as CR LF under --crlf.
void put_text(dump_run& run, const unsigned char* bytes, std::size_t count);

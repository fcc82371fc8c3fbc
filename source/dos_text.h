// dos_text.h - reads a file the way DOS text mode did: CR dropped, Ctrl-Z ends it.
#pragma once

#include <sys/stat.h>

#include <cstddef>

inline constexpr int ctrl_z = 26;  // ends a DOS text file
inline constexpr std::size_t dos_text_block_bytes = 65536;
// What a large source is read in at once where it is given the room: reads of 1 MiB
// cost a sixteenth of the system calls of 64 KiB, and were measured the fastest, larger
// ones no longer fitting a core's cache while they are looked through.
inline constexpr std::size_t dos_text_large_block_bytes = 1 << 20;

// The room a large source is read through: one huge page where the system gives them,
// so the first read faults it in at once, not 4 KiB at a time (a fault was measured to
// cost about what a read of 64 KiB does).
inline constexpr std::size_t dos_text_room_bytes = 2 << 20;
struct alignas(dos_text_room_bytes) dos_text_room {
  unsigned char bytes[dos_text_room_bytes];
};
// A main source is given the room only when it is larger than this: the huge page's fault
// costs more than the fewer reads save on a smaller one (measured: 1 MiB read 6% slower
// through the room than through its own block, 8 MiB even, 60 MB 13% faster).
inline constexpr unsigned long long dos_text_room_source_bytes = 8ull << 20;

// The file is read a block at a time; the rules apply to the bytes as they are taken.
struct dos_text_file {
  int fd;
  bool open;
  unsigned long long left;  // bytes still to be read: a source is read up to a cap
  bool ended;               // Ctrl-Z, end of file or a read error: nothing more is read
  bool cut;                 // a Ctrl-Z ended it with more bytes behind it
  std::size_t at;           // next byte of block to take
  std::size_t end;          // bytes of block filled by the last read
  // The next CR and Ctrl-Z at or after at, or the end of the look that found none; looked
  // for again once at has passed them or reached a look's end, or after a read.
  std::size_t cr_at;
  std::size_t ctrl_z_at;
  unsigned char* block;  // own_block, or the room given to read through; set when attached
  std::size_t block_bytes;
  unsigned char own_block[dos_text_block_bytes];
};

// The most of one source file that is read: a file growing under the reader, or a sparse
// one of terabytes, ends there.
inline constexpr unsigned long long dos_text_max_bytes = 64ull << 20;

// Opens name for reading; false when it cannot be opened or is a folder. What the open
// file is goes into opened.
bool dos_text_open(dos_text_file& file, const char* name, struct stat& opened);

// Reads from fd, already open for reading; the file owns it from now on.
void dos_text_attach(dos_text_file& file, int fd);

// Reads the file from now on through room, of bytes, in place of its own block; before
// its first read.
void dos_text_read_through(dos_text_file& file, unsigned char* room, std::size_t bytes);

// The same in reads of dos_text_large_block_bytes through a room asked for in a huge page.
void dos_text_read_through(dos_text_file& file, dos_text_room& room);

// Next byte with every CR passed over; -1 once the file has ended.
int dos_text_getc(dos_text_file& file);

// Reads at most size - 1 bytes into buffer, stopping after a LF, and adds a NUL. Gives
// the count of bytes read, NULs among them; 0, with buffer empty, when the file had ended
// before anything was read.
int dos_text_gets(dos_text_file& file, char* buffer, int size);

// Passes over whole lines at the read point that begin with first and are followed in the
// block by another that does, each at most max_bytes with its LF once its CRs are dropped:
// what dos_text_gets would read of them, without the copy. Gives their count; the line
// after them, first or not, is left to be read.
std::size_t dos_text_pass_lines(dos_text_file& file, unsigned char first, std::size_t max_bytes);

// How dos_text_pass_lines looks at the bytes: one at a time, or 64 at a time in 64-bit
// words or in the vectors of an x86 machine. It takes the widest the machine runs; every
// way gives the same answer, and the tests hold them to it.
enum class dos_text_scan { bytes, words, sse2, avx2 };

// Whether this build on this machine runs scan.
bool dos_text_scan_runs(dos_text_scan scan);

// dos_text_pass_lines by scan, which must run here.
std::size_t dos_text_pass_lines_by(dos_text_file& file, unsigned char first, std::size_t max_bytes,
                                   dos_text_scan scan);

void dos_text_close(dos_text_file& file);

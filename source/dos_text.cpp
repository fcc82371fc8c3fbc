// dos_text.cpp - DOS text reading over a file descriptor, a block at a time.
#include "source/dos_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Past any end: no look has been made in the block.
constexpr std::size_t not_looked = static_cast<std::size_t>(-1);

bool dos_text_open(dos_text_file& file, const char* name, struct stat& opened) {
  file.open = false;
  file.ended = true;
  file.at = file.end = 0;
  const int fd = ::openat(AT_FDCWD, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A folder opens for reading here but never did under DOS; it is no source file.
  opened = {};
  if (fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode)) {
    ::close(fd);
    return false;
  }
  dos_text_attach(file, fd);
  return true;
}

void dos_text_attach(dos_text_file& file, int fd) {
  file.at = file.end = 0;
  file.fd = fd;
  file.open = true;
  file.ended = false;
  file.cut = false;
  file.left = dos_text_max_bytes;
  file.cr_at = file.ctrl_z_at = not_looked;
}

// Takes the next block; false, with the file ended, at its end or on a read error.
static bool refill(dos_text_file& file) {
  if (file.ended || file.left == 0) {
    file.ended = true;
    return false;
  }
  const std::size_t want =
      static_cast<std::size_t>(std::min<unsigned long long>(sizeof file.block, file.left));
  ssize_t got;
  do {
    got = ::read(file.fd, file.block, want);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {  // a read error ends the file like its end does
    file.ended = true;
    return false;
  }
  file.at = 0;
  file.end = static_cast<std::size_t>(got);
  file.left -= static_cast<unsigned long long>(got);
  file.cr_at = file.ctrl_z_at = not_looked;
  return true;
}

// Where the next byte c stands at or after file.at: the look of cached, or a new one.
static std::size_t next_of(dos_text_file& file, std::size_t& cached, unsigned char c) {
  if (cached < file.at || cached > file.end) {
    const void* found = std::memchr(file.block + file.at, c, file.end - file.at);
    cached = found != nullptr
                 ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - file.block)
                 : file.end;
  }
  return cached;
}

// Whether the file has bytes behind the Ctrl-Z just taken: in the block, or on the disk.
static bool bytes_behind(const dos_text_file& file) {
  if (file.at < file.end) return true;
  struct stat st {};
  const off_t read_to = lseek(file.fd, 0, SEEK_CUR);
  return read_to >= 0 && fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) && read_to < st.st_size;
}

int dos_text_getc(dos_text_file& file) {
  while (file.at < file.end || refill(file)) {
    const unsigned char c = file.block[file.at++];
    if (c == ctrl_z) {
      file.ended = true;
      file.cut = bytes_behind(file);
      file.at = file.end;  // nothing behind it is read
      break;
    }
    if (c != '\r') return c;
  }
  return -1;
}

int dos_text_gets(dos_text_file& file, char* buffer, int size) {
  int length = 0;
  while (length < size - 1 && (file.at < file.end || refill(file))) {
    // Copy up to the LF, or as much as fits, at once; only a CR or a Ctrl-Z on the way
    // needs a look of its own, and they are looked for once a block where there are none.
    const unsigned char* const from = file.block + file.at;
    std::size_t span = std::min(file.end - file.at, static_cast<std::size_t>(size - 1 - length));
    const void* const lf = std::memchr(from, '\n', span);
    if (lf != nullptr)
      span = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - from) + 1;
    const std::size_t stop =
        std::min(next_of(file, file.cr_at, '\r'), next_of(file, file.ctrl_z_at, ctrl_z));
    const std::size_t plain = std::min(span, stop - file.at);
    std::memcpy(buffer + length, from, plain);
    length += static_cast<int>(plain);
    file.at += plain;
    if (plain == span) {
      if (lf != nullptr) break;
      continue;
    }
    ++file.at;
    if (from[plain] == ctrl_z) {
      file.ended = true;
      file.cut = bytes_behind(file);
      file.at = file.end;
      break;
    }
    // A CR is dropped wherever it stands.
  }
  buffer[length] = '\0';
  return length;
}

#if defined(__SSE2__)
// A bit for each LF of the 64 bytes at from, the first byte's lowest.
static std::uint64_t lf_bits(const unsigned char* from) {
  const __m128i lf = _mm_set1_epi8('\n');
  const auto bits_at = [&](unsigned k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    return static_cast<std::uint64_t>(found) << (16 * k);
  };
  return bits_at(0) | bits_at(1) | bits_at(2) | bits_at(3);
}
#endif

std::size_t dos_text_pass_lines(dos_text_file& file, unsigned char first, std::size_t max_bytes) {
  std::size_t passed = 0;
#if defined(__SSE2__)
  // Before any Ctrl-Z the LFs of 64 bytes are found at once: a call to memchr a line costs
  // more than the look. A CR only makes a piece shorter, so a line of max_bytes with its
  // CRs is one piece whatever they are. What is left is looked at below.
  const std::size_t clean = next_of(file, file.ctrl_z_at, ctrl_z);
  std::size_t line = file.at;
  bool going = line < clean && file.block[line] == first;
  for (std::size_t base = line; going && base + 64 <= clean && line + max_bytes >= base;
       base += 64) {
    for (std::uint64_t lfs = lf_bits(file.block + base); lfs != 0; lfs &= lfs - 1) {
      const std::size_t next = base + static_cast<std::size_t>(__builtin_ctzll(lfs)) + 1;
      if (next - line > max_bytes || next >= file.end || file.block[next] != first) {
        going = false;
        break;
      }
      line = next;
      ++passed;
    }
  }
  file.at = line;
#endif
  while (file.at < file.end && file.block[file.at] == first) {
    const unsigned char* const from = file.block + file.at;
    // One byte more than a piece holds, for a CR that is dropped.
    const void* const lf = std::memchr(from, '\n', std::min(file.end - file.at, max_bytes + 1));
    if (lf == nullptr) break;
    const std::size_t next =
        static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - file.block) + 1;
    if (next >= file.end || file.block[next] != first) break;
    if (next_of(file, file.ctrl_z_at, ctrl_z) < next) break;
    std::size_t bytes = next - file.at;
    // With a CR in it the piece is a byte shorter at least.
    if (next_of(file, file.cr_at, '\r') < next) --bytes;
    if (bytes > max_bytes) break;
    file.at = next;
    ++passed;
  }
  return passed;
}

void dos_text_close(dos_text_file& file) {
  if (file.open) ::close(file.fd);
  file.open = false;
  file.ended = true;
  file.at = file.end = 0;
}

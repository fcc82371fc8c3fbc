// dos_text.cpp - DOS text reading over a file descriptor, a block at a time.
#include "source/dos_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The C library tells what the processor runs from what it learnt at load. The compiler's
// own test would ask the processor again at every start, and each such question leaves a
// virtual machine: tens of microseconds a run, wide scan or not.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    __has_include(<sys/platform/x86.h>)
#include <immintrin.h>
// The header is written for C, whose _Bool a C++ compiler need not know.
#if !defined(_Bool)
#define _Bool bool
#define DOS_TEXT_BOOL_FOR_HEADER 1
#endif
#include <sys/platform/x86.h>
#if defined(DOS_TEXT_BOOL_FOR_HEADER)
#undef _Bool
#undef DOS_TEXT_BOOL_FOR_HEADER
#endif
#if defined(CPU_FEATURE_ACTIVE)
#define DOS_TEXT_WIDE_SCANS 1
#endif
#endif

// Past any end: no look has been made in the block.
constexpr std::size_t not_looked = static_cast<std::size_t>(-1);

// The most bytes one look for a CR or a Ctrl-Z goes through: a block that is mostly
// passed over as comment lines is not looked through for them.
constexpr std::size_t look_bytes = 4096;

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
  file.block = file.own_block;
  file.block_bytes = sizeof file.own_block;
}

void dos_text_read_through(dos_text_file& file, unsigned char* room, std::size_t bytes) {
  file.block = room;
  file.block_bytes = bytes;
}

void dos_text_read_through(dos_text_file& file, dos_text_room& room) {
#if defined(MADV_HUGEPAGE)
  // Only a hint: refused, the room is faulted in a small page at a time, as without it.
  (void)madvise(room.bytes, sizeof room.bytes, MADV_HUGEPAGE);
#endif
  dos_text_read_through(file, room.bytes, dos_text_large_block_bytes);
}

// Takes the next block; false, with the file ended, at its end or on a read error.
static bool refill(dos_text_file& file) {
  if (file.ended || file.left == 0) {
    file.ended = true;
    return false;
  }
  const std::size_t want =
      static_cast<std::size_t>(std::min<unsigned long long>(file.block_bytes, file.left));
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

// Looks for c from file.at, through look_bytes at most: where it stands, or the end of the look.
static std::size_t look_for(const dos_text_file& file, unsigned char c) {
  const std::size_t span = std::min(file.end - file.at, look_bytes);
  const void* found = std::memchr(file.block + file.at, c, span);
  return found != nullptr
             ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - file.block)
             : file.at + span;
}

// Where the next byte c stands at or after file.at, or a place before it up to which
// there is none (the end of a look). cached keeps the answer until at passes it, or
// reaches a place that holds no c.
static inline std::size_t next_of(dos_text_file& file, std::size_t& cached, unsigned char c) {
  const bool kept = cached > file.at
                        ? cached <= file.end
                        : cached == file.at && (cached == file.end || file.block[cached] == c);
  if (!kept) cached = look_for(file, c);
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
    // needs a look of its own, and they are looked for a stretch at a time.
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
    if (from[plain] == ctrl_z) {
      file.ended = true;
      ++file.at;
      file.cut = bytes_behind(file);
      file.at = file.end;
      break;
    }
    // A CR is dropped wherever it stands; any other byte ended a look, and is copied next.
    if (from[plain] == '\r') ++file.at;
  }
  buffer[length] = '\0';
  return length;
}

// Passes lines from file.at a byte at a time: the plain form that the scans by 64 bytes
// below are held to, and what finishes a block after them.
static std::size_t pass_by_bytes(dos_text_file& file, unsigned char first, std::size_t max_bytes) {
  const unsigned char* const block = file.block;
  std::size_t passed = 0;
  while (file.at < file.end && block[file.at] == first) {
    std::size_t next = file.at;
    std::size_t kept = 0;  // the bytes of its piece: all but its CRs
    unsigned char c = 0;
    while (next < file.end && kept <= max_bytes && c != '\n') {
      c = block[next++];
      if (c == ctrl_z) return passed;
      if (c != '\r') ++kept;
    }
    if (c != '\n' || kept > max_bytes || next >= file.end || block[next] != first) break;
    file.at = next;
    ++passed;
  }
  return passed;
}

// What the scans learn of 64 bytes from p: bit i of starts is set where p[i] begins a
// line (p[i - 1] is a LF), of stops where that line does not begin with the comment
// character, or where p[i] is a Ctrl-Z.
struct chunk_bits {
  std::uint64_t starts;
  std::uint64_t stops;
};

// A scan's progress: where the line now being passed begins, the lines passed so far, and
// whether the chunk taken last held a start.
struct chunk_run {
  std::size_t line;
  std::size_t passed;
  bool near;
};

// The highest start of bits, when there is one.
static std::size_t last_start(std::size_t base, std::uint64_t starts) {
  return base + 63 - static_cast<std::size_t>(__builtin_clzll(starts));
}

// Takes the chunk at base; false when the run of lines ends in it or a line in it may be
// too long, which the byte by byte pass then decides. max_bytes is 64 or more, so only
// the first start of a chunk can be too far from the one before.
static bool take_chunk(chunk_run& run, std::size_t base, chunk_bits bits, std::size_t max_bytes) {
  // The starts before the first stop end lines that are passed.
  const std::uint64_t good =
      bits.stops != 0 ? bits.starts & ((bits.stops & (0 - bits.stops)) - 1) : bits.starts;
  if (good != 0) {
    if (base + static_cast<std::size_t>(__builtin_ctzll(good)) - run.line > max_bytes) return false;
    run.passed += static_cast<std::size_t>(__builtin_popcountll(good));
    run.line = last_start(base, good);
  } else if (base + 64 - run.line > max_bytes) {
    return false;
  }
  run.near = good != 0;
  return bits.stops == 0;
}

// The bits of 8 bytes from p as a number, the first byte lowest, on any machine.
static std::uint64_t little_end_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

constexpr std::uint64_t low_bits = 0x0101010101010101ull;
constexpr std::uint64_t high_bits = 0x8080808080808080ull;

// The high bit of each byte of word that equals c.
static std::uint64_t bytes_equal(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (low_bits * c);
  return ~(((x & ~high_bits) + ~high_bits) | x) & high_bits;
}

// The high bits of the 8 bytes, as 8 bits.
static std::uint64_t gather_high_bits(std::uint64_t high) {
  return ((high >> 7) * 0x0102040810204080ull) >> 56;
}

// The chunk at p in 64-bit words, for any machine; p - 1 is in the block.
static chunk_bits chunk_by_words(const unsigned char* p, unsigned char first) {
  chunk_bits bits{0, 0};
#pragma GCC unroll 8
  for (unsigned k = 0; k < 8; ++k) {
    const std::uint64_t before = little_end_word(p + 8 * k - 1);
    const std::uint64_t word = little_end_word(p + 8 * k);
    const std::uint64_t starts = bytes_equal(before, '\n');
    if ((starts | bytes_equal(word, ctrl_z)) == 0) continue;
    const std::uint64_t stops = (starts & ~bytes_equal(word, first)) | bytes_equal(word, ctrl_z);
    bits.starts |= gather_high_bits(starts) << (8 * k);
    bits.stops |= gather_high_bits(stops) << (8 * k);
  }
  return bits;
}

#if defined(__SSE2__)
static chunk_bits chunk_by_sse2(const unsigned char* p, unsigned char first) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i z = _mm_set1_epi8(ctrl_z);
  const __m128i f = _mm_set1_epi8(static_cast<char>(first));
  chunk_bits bits{0, 0};
#pragma GCC unroll 8
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k - 1));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i starts = _mm_cmpeq_epi8(before, lf);
    const __m128i stops =
        _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(bytes, f), starts), _mm_cmpeq_epi8(bytes, z));
    bits.starts |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(starts)))
                   << (16 * k);
    bits.stops |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stops)))
                  << (16 * k);
  }
  return bits;
}

#endif

// Where lines are short, whole groups of chunks are taken at once while every start in them
// is followed by the comment character, no Ctrl-Z is met and no two chunks running have no
// start, so that no line is longer than 191 bytes: the lines are counted a byte lane at a
// time and summed now and then. Each gives where it stopped: the group that did not pass
// is left to the chunks. The chunk before base held a start.
constexpr std::size_t group_line_bytes = 191;

#if defined(DOS_TEXT_WIDE_SCANS)
[[gnu::target("avx2,popcnt")]] static chunk_bits chunk_by_avx2(const unsigned char* p,
                                                               unsigned char first) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i z = _mm256_set1_epi8(ctrl_z);
  const __m256i f = _mm256_set1_epi8(static_cast<char>(first));
  chunk_bits bits{0, 0};
#pragma GCC unroll 8
  for (unsigned k = 0; k < 2; ++k) {
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k - 1));
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    const __m256i starts = _mm256_cmpeq_epi8(before, lf);
    const __m256i stops = _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, f), starts),
                                          _mm256_cmpeq_epi8(bytes, z));
    bits.starts |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(starts)))
                   << (32 * k);
    bits.stops |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(stops)))
                  << (32 * k);
  }
  return bits;
}

[[gnu::target("avx2,popcnt")]] static std::size_t groups_by_avx2(const unsigned char* block,
                                                                 std::size_t base, std::size_t end,
                                                                 unsigned char first,
                                                                 std::size_t& passed) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i z = _mm256_set1_epi8(ctrl_z);
  const __m256i f = _mm256_set1_epi8(static_cast<char>(first));
  __m256i last = _mm256_set1_epi8(-1);
  for (bool going = true; going && base + 128 <= end;) {
    __m256i counts = _mm256_setzero_si256();  // each group adds at most 4 to a lane
    const std::size_t stop = base + 63 * 128 <= end ? base + 63 * 128 : end;
    for (; base + 128 <= stop; base += 128) {
      const unsigned char* const p = block + base;
      __m256i starts[4];
      __m256i stops = _mm256_setzero_si256();
#pragma GCC unroll 4
      for (unsigned k = 0; k < 4; ++k) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        starts[k] = _mm256_cmpeq_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k - 1)), lf);
        stops = _mm256_or_si256(
            stops, _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, f), starts[k]),
                                   _mm256_cmpeq_epi8(bytes, z)));
      }
      // Sums of two lanes of 0 or -1: not 0 where either holds a start.
      const __m256i low = _mm256_add_epi8(starts[0], starts[1]);
      const __m256i high = _mm256_add_epi8(starts[2], starts[3]);
      const __m256i first_pair = _mm256_or_si256(last, low);
      const __m256i second_pair = _mm256_or_si256(low, high);
      going = _mm256_testz_si256(stops, stops) && !_mm256_testz_si256(first_pair, first_pair) &&
              !_mm256_testz_si256(second_pair, second_pair);
      if (!going) break;
      counts = _mm256_sub_epi8(counts, _mm256_add_epi8(low, high));
      last = high;
    }
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    passed +=
        static_cast<std::size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  return base;
}

#endif

// Where the line begins that holds the byte before base, the lines before it passed:
// after the last LF in from to base - 1, or from.
static std::size_t line_before(const unsigned char* block, std::size_t from, std::size_t base) {
  const void* const lf = base - 1 > from ? memrchr(block + from, '\n', base - 1 - from) : nullptr;
  return lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - block) + 1
                       : from;
}

using chunk_scan = chunk_bits (*)(const unsigned char* p, unsigned char first);
using group_scan = std::size_t (*)(const unsigned char* block, std::size_t base, std::size_t end,
                                   unsigned char first, std::size_t& passed);

// The lines from run.line taken by chunks, and by groups where there are groups.
static chunk_run scan_block(const unsigned char* block, std::size_t end, unsigned char first,
                            std::size_t max_bytes, chunk_run run, chunk_scan chunk,
                            group_scan groups) {
  const std::size_t from = run.line;
  std::size_t base = from + 1;
  while (base + 64 <= end) {
    if (groups != nullptr && run.near && max_bytes >= group_line_bytes) {
      const std::size_t after = groups(block, base, end, first, run.passed);
      if (after != base) run.line = line_before(block, from, base = after);
    }
    for (const std::size_t stop = base + 256; base + 64 <= end && base < stop; base += 64) {
      if (!take_chunk(run, base, chunk(block + base, first), max_bytes)) return run;
    }
  }
  return run;
}

bool dos_text_scan_runs(dos_text_scan scan) {
  switch (scan) {
    case dos_text_scan::bytes:
    case dos_text_scan::words:
      return true;
    case dos_text_scan::sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case dos_text_scan::avx2:
#if defined(DOS_TEXT_WIDE_SCANS)
      return CPU_FEATURE_ACTIVE(POPCNT) && CPU_FEATURE_ACTIVE(AVX2);
#else
      return false;
#endif
  }
  return false;
}

// The widest scan this machine runs. AVX-512 was measured too, and was slower than AVX2
// on a machine that has both.
static dos_text_scan widest_scan() {
  for (const dos_text_scan scan : {dos_text_scan::avx2, dos_text_scan::sse2}) {
    if (dos_text_scan_runs(scan)) return scan;
  }
  return dos_text_scan::words;
}

std::size_t dos_text_pass_lines_by(dos_text_file& file, unsigned char first, std::size_t max_bytes,
                                   dos_text_scan scan) {
  if (file.at >= file.end || file.block[file.at] != first) return 0;
  std::size_t passed = 0;
  // A CR only makes a piece shorter, so 64 bytes at a time the lines are measured with
  // their CRs: one that might be too long is left to the byte by byte pass, which is exact.
  if (scan != dos_text_scan::bytes && max_bytes >= 64) {
    chunk_scan chunk = chunk_by_words;
    group_scan groups = nullptr;
#if defined(__SSE2__)
    if (scan == dos_text_scan::sse2) chunk = chunk_by_sse2;
#endif
#if defined(DOS_TEXT_WIDE_SCANS)
    if (scan == dos_text_scan::avx2) {
      chunk = chunk_by_avx2;
      groups = groups_by_avx2;
    }
#endif
    const chunk_run run = scan_block(file.block, file.end, first, max_bytes,
                                     chunk_run{file.at, 0, true}, chunk, groups);
    file.at = run.line;
    passed = run.passed;
  }
  return passed + pass_by_bytes(file, first, max_bytes);
}

std::size_t dos_text_pass_lines(dos_text_file& file, unsigned char first, std::size_t max_bytes) {
  if (file.at >= file.end || file.block[file.at] != first) return 0;  // most lines
  static const dos_text_scan widest = widest_scan();
  return dos_text_pass_lines_by(file, first, max_bytes, widest);
}

void dos_text_close(dos_text_file& file) {
  if (file.open) ::close(file.fd);
  file.open = false;
  file.ended = true;
  file.at = file.end = 0;
}

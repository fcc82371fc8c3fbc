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
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DOS_TEXT_WIDE_SCANS 1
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

// Where the next byte c stands at or after file.at, or a place before it up to which
// there is none (the end of a look of look_bytes). cached keeps the answer until at
// passes it, or reaches a place that holds no c.
static std::size_t next_of(dos_text_file& file, std::size_t& cached, unsigned char c) {
  if (cached < file.at || cached > file.end ||
      (cached == file.at && cached < file.end && file.block[cached] != c)) {
    const std::size_t span = std::min(file.end - file.at, look_bytes);
    const void* found = std::memchr(file.block + file.at, c, span);
    cached = found != nullptr
                 ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - file.block)
                 : file.at + span;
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

// A scan's progress: line is where the line now being passed begins, with its start
// before the 64 bytes at last_base when last_starts is not 0: they are the starts
// counted there, and line is behind them.
struct chunk_run {
  std::size_t line;
  std::size_t passed;
  std::size_t last_base;
  std::uint64_t last_starts;
  bool near;  // the 64 bytes before held a start, so no line can be too long in these
};

// The highest start of bits, when there is one.
static std::size_t last_start(std::size_t base, std::uint64_t starts) {
  return base + 63 - static_cast<std::size_t>(__builtin_clzll(starts));
}

// Takes the chunk at base; false when the run of lines ends in it or a line in it may be
// too long, which the byte by byte pass then decides. max_bytes is 128 or more, so two
// starts in neighbouring chunks are never too far apart.
[[gnu::always_inline]] static inline bool take_chunk(chunk_run& run, std::size_t base,
                                                     chunk_bits bits, std::size_t max_bytes) {
  if (__builtin_expect((bits.stops == 0) & (bits.starts != 0) & run.near, 1)) {
    run.passed += static_cast<std::size_t>(__builtin_popcountll(bits.starts));
    run.last_base = base;
    run.last_starts = bits.starts;
    return true;
  }
  if (run.last_starts != 0) {
    run.line = last_start(run.last_base, run.last_starts);
    run.last_starts = 0;
  }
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

static chunk_run scan_by_words(const unsigned char* block, std::size_t end, unsigned char first,
                               std::size_t max_bytes, chunk_run run) {
  for (std::size_t base = run.line + 1; base + 64 <= end; base += 64) {
    if (!take_chunk(run, base, chunk_by_words(block + base, first), max_bytes)) break;
  }
  return run;
}

#if defined(__SSE2__)
static chunk_bits chunk_by_sse2(const unsigned char* p, unsigned char first) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i z = _mm_set1_epi8(ctrl_z);
  const __m128i f = _mm_set1_epi8(static_cast<char>(first));
  chunk_bits bits{0, 0};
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

static chunk_run scan_by_sse2(const unsigned char* block, std::size_t end, unsigned char first,
                              std::size_t max_bytes, chunk_run run) {
  for (std::size_t base = run.line + 1; base + 64 <= end; base += 64) {
    if (!take_chunk(run, base, chunk_by_sse2(block + base, first), max_bytes)) break;
  }
  return run;
}
#endif

#if defined(DOS_TEXT_WIDE_SCANS)
[[gnu::target("avx2,popcnt")]] static chunk_bits chunk_by_avx2(const unsigned char* p,
                                                               unsigned char first) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i z = _mm256_set1_epi8(ctrl_z);
  const __m256i f = _mm256_set1_epi8(static_cast<char>(first));
  chunk_bits bits{0, 0};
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

[[gnu::target("avx2,popcnt")]] static chunk_run scan_by_avx2(const unsigned char* block,
                                                             std::size_t end, unsigned char first,
                                                             std::size_t max_bytes, chunk_run run) {
  for (std::size_t base = run.line + 1; base + 64 <= end; base += 64) {
    if (!take_chunk(run, base, chunk_by_avx2(block + base, first), max_bytes)) break;
  }
  return run;
}

[[gnu::target("avx512bw,popcnt")]] static chunk_bits chunk_by_avx512(const unsigned char* p,
                                                                     unsigned char first) {
  const __m512i before = _mm512_loadu_si512(p - 1);
  const __m512i bytes = _mm512_loadu_si512(p);
  const __mmask64 starts = _mm512_cmpeq_epi8_mask(before, _mm512_set1_epi8('\n'));
  const __mmask64 stops =
      _mm512_mask_cmpneq_epi8_mask(starts, bytes, _mm512_set1_epi8(static_cast<char>(first))) |
      _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(ctrl_z));
  return {starts, stops};
}

[[gnu::target("avx512bw,popcnt")]] static chunk_run scan_by_avx512(const unsigned char* block,
                                                                   std::size_t end,
                                                                   unsigned char first,
                                                                   std::size_t max_bytes,
                                                                   chunk_run run) {
  for (std::size_t base = run.line + 1; base + 64 <= end; base += 64) {
    if (!take_chunk(run, base, chunk_by_avx512(block + base, first), max_bytes)) break;
  }
  return run;
}
#endif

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
    case dos_text_scan::avx512:
#if defined(DOS_TEXT_WIDE_SCANS)
      __builtin_cpu_init();
      return __builtin_cpu_supports("popcnt") &&
             (scan == dos_text_scan::avx2 ? __builtin_cpu_supports("avx2")
                                          : __builtin_cpu_supports("avx512bw"));
#else
      return false;
#endif
  }
  return false;
}

// The widest scan this machine runs.
static dos_text_scan widest_scan() {
  for (const dos_text_scan scan :
       {dos_text_scan::avx512, dos_text_scan::avx2, dos_text_scan::sse2}) {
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
  if (scan != dos_text_scan::bytes && max_bytes >= 128) {
    chunk_run run{file.at, 0, 0, 0, true};
    switch (scan) {
      case dos_text_scan::bytes:
      case dos_text_scan::words:
        run = scan_by_words(file.block, file.end, first, max_bytes, run);
        break;
#if defined(__SSE2__)
      case dos_text_scan::sse2:
        run = scan_by_sse2(file.block, file.end, first, max_bytes, run);
        break;
#endif
#if defined(DOS_TEXT_WIDE_SCANS)
      case dos_text_scan::avx2:
        run = scan_by_avx2(file.block, file.end, first, max_bytes, run);
        break;
      case dos_text_scan::avx512:
        run = scan_by_avx512(file.block, file.end, first, max_bytes, run);
        break;
#endif
      default:
        break;
    }
    if (run.last_starts != 0) run.line = last_start(run.last_base, run.last_starts);
    file.at = run.line;
    passed = run.passed;
  }
  return passed + pass_by_bytes(file, first, max_bytes);
}

std::size_t dos_text_pass_lines(dos_text_file& file, unsigned char first, std::size_t max_bytes) {
  static const dos_text_scan widest = widest_scan();
  return dos_text_pass_lines_by(file, first, max_bytes, widest);
}

void dos_text_close(dos_text_file& file) {
  if (file.open) ::close(file.fd);
  file.open = false;
  file.ended = true;
  file.at = file.end = 0;
}

// dump_run.cpp - the run's blocks and the export text's output, gathered into whole blocks.
#include "dump/dump_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Page-aligned: the kernel copies to and from such a buffer fastest.
constexpr std::size_t page_bytes = 4096;

// Blocks start at this size, so a run of small messages touches little memory.
constexpr std::size_t first_block_bytes = 64 * 1024;

static unsigned char* allocate_block(std::size_t bytes) {
  const std::size_t rounded = (bytes + page_bytes - 1) / page_bytes * page_bytes;
  return static_cast<unsigned char*>(std::aligned_alloc(page_bytes, rounded));
}

// Replaces block, of which the first used bytes count, with one of bytes; false, and
// block as it was, when memory is short.
static bool grow_block(unsigned char*& block, std::size_t used, std::size_t bytes) {
  unsigned char* grown = allocate_block(bytes);
  if (grown == nullptr) return false;
  if (used > 0) std::memcpy(grown, block, used);
  std::free(block);
  block = grown;
  return true;
}

bool start_dump(dump_run& run, std::size_t block_bytes) {
  run.block_bytes = block_bytes > 0 ? block_bytes : 1;
  const std::size_t first = std::min(run.block_bytes, first_block_bytes);
  run.in_block = allocate_block(message_header_bytes + first);
  run.in_bytes = first;
  run.out_block = allocate_block(first);
  run.out_bytes = first;
  run.out_used = 0;
  return run.in_block != nullptr && run.out_block != nullptr;
}

void size_input(dump_run& run, std::size_t text_bytes) {
  const std::size_t want = std::min(text_bytes, run.block_bytes);
  if (want <= run.in_bytes) return;
  // Whole steps of the first size, so a run of messages of growing size regrows seldom.
  const std::size_t bytes =
      std::min((want + first_block_bytes - 1) / first_block_bytes * first_block_bytes,
               run.block_bytes);
  if (grow_block(run.in_block, 0, message_header_bytes + bytes)) run.in_bytes = bytes;
}

void finish_dump(dump_run& run) {
  if (run.out_block != nullptr) flush_output(run);
  std::free(run.in_block);
  std::free(run.out_block);
  run.in_block = nullptr;
  run.out_block = nullptr;
}

// Writes straight to the descriptor when the stream has one, so a large block goes to
// the kernel in one call from an aligned buffer. A failed write is not retried.
static void write_out(dump_run& run, const unsigned char* bytes, std::size_t count) {
  if (run.out_failed || count == 0) return;
  const int fd = fileno(run.out);
  if (fd < 0) {
    if (std::fwrite(bytes, 1, count, run.out) != count) run.out_failed = true;
    return;
  }
  while (count > 0) {
    const ssize_t wrote = write(fd, bytes, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      run.out_failed = true;
      return;
    }
    bytes += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
}

void flush_output(dump_run& run) {
  std::fflush(run.out);  // anything printed through the stream itself goes first
  write_out(run, run.out_block, run.out_used);
  run.out_used = 0;
}

static void put_bytes(dump_run& run, const unsigned char* bytes, std::size_t count) {
  if (count >= run.block_bytes / 2 && count > 0) {
    // A large run of text goes out from where it was read, without a copy.
    flush_output(run);
    write_out(run, bytes, count);
    return;
  }
  if (count > run.out_bytes - run.out_used && run.out_bytes < run.block_bytes) {
    const std::size_t bytes_wanted =
        std::min(std::max(2 * run.out_bytes, run.out_used + count), run.block_bytes);
    if (grow_block(run.out_block, run.out_used, bytes_wanted)) run.out_bytes = bytes_wanted;
  }
  // A full block is written whole when more follows.
  while (count > 0) {
    if (run.out_used == run.out_bytes) flush_output(run);
    const std::size_t room = std::min(count, run.out_bytes - run.out_used);
    std::memcpy(run.out_block + run.out_used, bytes, room);
    run.out_used += room;
    bytes += room;
    count -= room;
  }
}

void put_text(dump_run& run, const unsigned char* bytes, std::size_t count) {
  if (!run.options.crlf) {
    put_bytes(run, bytes, count);
    return;
  }
  static const unsigned char cr_lf[] = {'\r', '\n'};
  while (count > 0) {
    const auto* lf = static_cast<const unsigned char*>(std::memchr(bytes, '\n', count));
    const std::size_t line = lf != nullptr ? static_cast<std::size_t>(lf - bytes) : count;
    put_bytes(run, bytes, line);
    if (lf == nullptr) break;
    put_bytes(run, cr_lf, 2);
    bytes += line + 1;
    count -= line + 1;
  }
}

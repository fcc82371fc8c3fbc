// text_copy.cpp - the message text in blocks, printed as the 254-byte piece rule prints it.
#include "dump/text_copy.h"

#include <cstring>

// Small enough for the first-level cache.
constexpr std::size_t scan_step = 16 * 1024;

static const unsigned char seen_by[] = {'S', 'E', 'E', 'N', '-', 'B', 'Y', ':'};

static std::size_t find_line_end(const unsigned char* bytes, std::size_t count) {
  std::size_t i = 0;
  while (i < count && bytes[i] != '\r' && bytes[i] != '\n') ++i;
  return i;
}

// Leaves out the lines that begin with byte 1 or "SEEN-BY:", each with its line end:
// CR, LF, or CR LF. The bytes that may start such a line are held until it is known.
static void put_without_kludges(dump_run& run, text_copy& copy, const unsigned char* bytes,
                                std::size_t count) {
  while (count > 0) {
    if (copy.after_cr) {
      copy.after_cr = false;
      if (bytes[0] == '\n') {
        if (!copy.dropped_cr) put_text(run, bytes, 1);
        ++bytes;
        --count;
        continue;
      }
    }
    if (copy.dropping) {
      const std::size_t end = find_line_end(bytes, count);
      if (end == count) return;
      copy.dropping = false;
      copy.after_cr = bytes[end] == '\r';
      copy.dropped_cr = true;
      bytes += end + 1;
      count -= end + 1;
      continue;
    }
    if (!copy.in_line) {
      if (copy.match == 0 && bytes[0] == 1) {
        copy.dropping = true;
        continue;
      }
      if (bytes[0] == seen_by[copy.match]) {
        ++bytes;
        --count;
        if (++copy.match == sizeof seen_by) {
          copy.match = 0;
          copy.dropping = true;
        }
        continue;
      }
      put_text(run, seen_by, copy.match);
      copy.match = 0;
      copy.in_line = true;
    }
    const std::size_t end = find_line_end(bytes, count);
    if (end == count) {
      put_text(run, bytes, count);
      return;
    }
    put_text(run, bytes, end + 1);
    copy.in_line = false;
    copy.after_cr = bytes[end] == '\r';
    copy.dropped_cr = false;
    bytes += end + 1;
    count -= end + 1;
  }
}

static void put_printed(dump_run& run, text_copy& copy, const unsigned char* bytes,
                        std::size_t count) {
  if (count == 0) return;
  if (run.options.strip_kludges) {
    put_without_kludges(run, copy, bytes, count);
  } else {
    put_text(run, bytes, count);
  }
}

// Pieces end after a line feed or at max_piece bytes, so the position in the current
// piece is the count since the last line feed, modulo max_piece. With no zero byte in a
// block, the block is printed as it stands; only a zero byte needs that position.
void copy_text(dump_run& run, text_copy& copy, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    if (copy.hide_left > 0) {
      // The rest of a piece after its zero byte, up to and with its line feed.
      const std::size_t span = copy.hide_left < count ? copy.hide_left : count;
      const auto* lf = static_cast<const unsigned char*>(std::memchr(bytes, '\n', span));
      const std::size_t hidden = lf != nullptr ? static_cast<std::size_t>(lf - bytes) + 1 : span;
      copy.hide_left = lf != nullptr ? 0 : copy.hide_left - hidden;
      if (copy.hide_left == 0) copy.since_line_feed = 0;  // a new piece starts
      bytes += hidden;
      count -= hidden;
      continue;
    }
    // Looked at in steps that stay in the cache between the look for a zero and the
    // look back for the last line feed; text with few line feeds is read through twice.
    std::size_t shown = 0;
    const unsigned char* zero = nullptr;
    while (shown < count && zero == nullptr) {
      const unsigned char* step = bytes + shown;
      std::size_t length = count - shown < scan_step ? count - shown : scan_step;
      zero = static_cast<const unsigned char*>(std::memchr(step, 0, length));
      if (zero != nullptr) length = static_cast<std::size_t>(zero - step);
      const auto* lf = static_cast<const unsigned char*>(memrchr(step, '\n', length));
      copy.since_line_feed = lf != nullptr ? length - static_cast<std::size_t>(lf - step) - 1
                                           : copy.since_line_feed + length;
      shown += length;
    }
    put_printed(run, copy, bytes, shown);
    if (zero == nullptr) return;
    // The zero and the rest of its piece are hidden.
    copy.hide_left = max_piece - copy.since_line_feed % max_piece;
    bytes += shown;
    count -= shown;
  }
}

// The first zero hides the rest of its piece; each piece after it starts with a zero, so it
// is hidden whole, up to the piece that the zeros end in.
void skip_zeros(text_copy& copy, std::uint64_t count) {
  if (count == 0) return;
  if (copy.hide_left == 0) copy.hide_left = max_piece - copy.since_line_feed % max_piece;
  if (count < copy.hide_left) {
    copy.hide_left -= static_cast<std::size_t>(count);
    return;
  }
  const std::uint64_t after = count - copy.hide_left;
  copy.hide_left = static_cast<std::size_t>((max_piece - after % max_piece) % max_piece);
  copy.since_line_feed = 0;
}

void finish_text(dump_run& run, text_copy& copy) {
  if (run.options.strip_kludges && copy.match > 0) put_text(run, seen_by, copy.match);
  copy.match = 0;
}

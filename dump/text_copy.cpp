// text_copy.cpp - the message text in blocks, printed as the 254-byte piece rule prints it.
#include "dump/text_copy.h"

#include <cstring>

// Small enough for the first-level cache.
constexpr std::size_t scan_step = 16 * 1024;

static const unsigned char seen_by[] = {'S', 'E', 'E', 'N', '-', 'B', 'Y', ':'};

// The next place of one byte at or after a point of a block, looked for again only once
// the point has passed it, so the block is searched through at most once for it.
struct next_byte {
  unsigned char byte;
  const unsigned char* end;
  const unsigned char* found = nullptr;  // before the first look

  const unsigned char* after(const unsigned char* from) {
    if (found == nullptr || found < from) {
      const void* at = std::memchr(from, byte, static_cast<std::size_t>(end - from));
      found = at != nullptr ? static_cast<const unsigned char*>(at) : end;
    }
    return found;
  }
};

static const unsigned char* first_of(next_byte& a, next_byte& b, const unsigned char* from) {
  const unsigned char* x = a.after(from);
  const unsigned char* y = b.after(from);
  return x < y ? x : y;
}

static bool is_line_end(unsigned char c) { return c == '\r' || c == '\n'; }

// Leaves out the lines that begin with byte 1 or "SEEN-BY:", each with its line end:
// CR, LF, or CR LF. The bytes that may start such a line are held until it is known.
// Only the bytes 1 and 'S' that begin a line are looked at, so the kept lines between
// go out together, one put for each run of them.
static void put_without_kludges(dump_run& run, text_copy& copy, const unsigned char* bytes,
                                std::size_t count) {
  const unsigned char* const end = bytes + count;
  next_byte cr{'\r', end}, lf{'\n', end}, one{1, end}, s{'S', end};
  const unsigned char* at = bytes;
  const unsigned char* kept = bytes;  // the kept bytes from here to at are not put yet
  // Puts the kept bytes, and passes over those from at to to.
  const auto skip_to = [&](const unsigned char* to) {
    if (at > kept) put_text(run, kept, static_cast<std::size_t>(at - kept));
    at = kept = to;
  };
  while (at < end) {
    if (copy.after_cr) {
      copy.after_cr = false;
      if (*at == '\n') {
        if (copy.dropped_cr) {
          skip_to(at + 1);
        } else {
          ++at;
        }
        continue;
      }
    }
    if (copy.dropping) {
      const unsigned char* line_end = first_of(cr, lf, at);
      if (line_end == end) {
        skip_to(end);
        return;
      }
      copy.dropping = false;
      copy.after_cr = *line_end == '\r';
      copy.dropped_cr = true;
      skip_to(line_end + 1);
      continue;
    }
    if (!copy.in_line) {
      if (copy.match == 0 && *at == 1) {
        copy.dropping = true;
        continue;
      }
      if (*at == seen_by[copy.match]) {
        skip_to(at + 1);
        if (++copy.match == sizeof seen_by) {
          copy.match = 0;
          copy.dropping = true;
        }
        continue;
      }
      if (copy.match > 0) put_text(run, seen_by, copy.match);  // nothing is waiting then
      copy.match = 0;
      copy.in_line = true;
    }
    // Inside a kept line: on to the next byte 1 or 'S' that begins a line.
    const unsigned char* start = at;
    do {
      start = first_of(one, s, start + 1);
    } while (start < end && !is_line_end(start[-1]));
    at = start;
    if (start == end) break;
    copy.in_line = false;
  }
  skip_to(end);
  // Where the block ends: inside a line, or after its CR or LF.
  if (count > 0 && !copy.dropping && copy.match == 0 && copy.in_line) {
    copy.in_line = !is_line_end(end[-1]);
    copy.after_cr = end[-1] == '\r';
    copy.dropped_cr = false;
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

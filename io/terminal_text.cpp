// terminal_text.cpp - control bytes of board-written names, lines and texts shown, not obeyed.
#include "io/terminal_text.h"

#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

enum class form { plain, caret, c1 };

// The character at text[at]: how it is shown and how many bytes it takes.
struct piece {
  form how;
  std::size_t bytes;
};

}  // namespace

// The bytes of the well-formed UTF-8 letter that starts at text[at], or 0: not one, or
// cut short by the end of text (then cut_short). Overlong forms and surrogates are not
// letters, so no decoder can read a control byte out of them.
static std::size_t letter_at(std::string_view text, std::size_t at, bool& cut_short) {
  cut_short = false;
  const auto lead = static_cast<unsigned char>(text[at]);
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) {
      cut_short = true;
      return 0;
    }
    const auto next = static_cast<unsigned char>(text[at + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

static piece piece_at(std::string_view text, std::size_t at, bool& cut_short) {
  cut_short = false;
  const auto c = static_cast<unsigned char>(text[at]);
  if (shown_in_caret_form(c)) return {form::caret, 1};
  if (c < 0x80) return {form::plain, 1};
  const std::size_t letter = letter_at(text, at, cut_short);
  // U+0080 to U+009F: the C1 controls that a UTF-8 terminal may obey.
  if (letter == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
    return {form::c1, 2};
  }
  if (letter > 0) return {form::plain, letter};
  // A byte of 128 to 159 alone: a C1 control to a terminal that reads bytes as Latin-1.
  return {c <= 0x9F ? form::c1 : form::plain, 1};
}

shown_char shown_at(std::string_view text, std::size_t at) {
  bool cut_short = false;
  const piece p = piece_at(text, at, cut_short);
  return {p.bytes, p.how == form::caret ? 2u : p.how == form::c1 ? 4u : 1u};
}

static void append_piece(std::string& shown, std::string_view text, std::size_t at,
                         const piece& p) {
  const auto last = static_cast<unsigned char>(text[at + p.bytes - 1]);
  switch (p.how) {
    case form::plain:
      shown.append(text.substr(at, p.bytes));
      break;
    case form::caret:
      shown += '^';
      shown += static_cast<char>(last == 127 ? '?' : last + 64);
      break;
    case form::c1:
      shown += "M-^";
      shown += static_cast<char>(last - 0x80 + 64);
      break;
  }
}

std::string terminal_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  bool cut_short = false;
  for (std::size_t at = 0; at < text.size();) {
    const piece p = piece_at(text, at, cut_short);
    append_piece(shown, text, at, p);
    at += p.bytes;
  }
  return shown;
}

namespace {

// What a terminal stream carries between writes.
struct terminal_cookie {
  int fd;
  std::string held;  // bytes whose form depends on the bytes after them
};

}  // namespace

static bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Shows text as lines: a line feed, and a CR that ends a line with it, move no text
// about. Unless at_end, a closing CR or a letter cut short is held for the next write.
static std::string shown_lines(std::string_view text, bool at_end, std::string& held) {
  std::string shown;
  shown.reserve(text.size());
  bool cut_short = false;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const bool last = at + 1 == text.size();
    if (c == '\r' && last && !at_end) {
      held.assign(1, c);
      break;
    }
    if (c == '\n' || (c == '\r' && !last && text[at + 1] == '\n')) {
      shown += c;
      ++at;
      continue;
    }
    const piece p = piece_at(text, at, cut_short);
    if (cut_short && !at_end) {
      held.assign(text.substr(at));
      break;
    }
    append_piece(shown, text, at, p);
    at += p.bytes;
  }
  return shown;
}

// The stream takes 0 as a failed write; errno says why. Called from the C library, so no
// exception may leave it.
static ssize_t write_shown(void* cookie, const char* bytes, std::size_t count) {
  auto& terminal = *static_cast<terminal_cookie*>(cookie);
  try {
    std::string text = std::move(terminal.held);
    terminal.held.clear();
    text.append(bytes, count);
    return write_all(terminal.fd, shown_lines(text, false, terminal.held))
               ? static_cast<ssize_t>(count)
               : 0;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 0;
  }
}

static int close_shown(void* cookie) {
  auto* terminal = static_cast<terminal_cookie*>(cookie);
  bool wrote = false;
  try {
    std::string none;
    wrote = write_all(terminal->fd, shown_lines(terminal->held, true, none));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
  }
  delete terminal;
  return wrote ? 0 : EOF;
}

std::FILE* terminal_stream(std::FILE* out) {
  const int fd = fileno(out);
  if (fd < 0 || isatty(fd) != 1) return out;
  auto* terminal = new (std::nothrow) terminal_cookie{fd, {}};
  if (terminal == nullptr) return nullptr;
  std::FILE* shown = fopencookie(terminal, "w", {nullptr, write_shown, nullptr, close_shown});
  if (shown == nullptr) {
    delete terminal;
    return nullptr;
  }
  // As a terminal's standard output is: each line as it is printed.
  setvbuf(shown, nullptr, _IOLBF, BUFSIZ);
  return shown;
}

bool end_terminal_stream(std::FILE* shown, std::FILE* out) {
  if (shown == out) return true;
  const bool failed = std::ferror(shown) != 0;
  return std::fclose(shown) == 0 && !failed;
}

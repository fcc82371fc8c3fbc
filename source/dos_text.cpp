// dos_text.cpp - DOS text reading over a file descriptor, a block at a time.
#include "source/dos_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool dos_text_open(dos_text_file& file, const char* name) {
  file.open = false;
  file.ended = true;
  file.at = file.end = 0;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A folder opens for reading here but never did under DOS; it is no source file.
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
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
  file.left = dos_text_max_bytes;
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
  return true;
}

int dos_text_getc(dos_text_file& file) {
  while (file.at < file.end || refill(file)) {
    const unsigned char c = file.block[file.at++];
    if (c == ctrl_z) {
      file.ended = true;
      file.at = file.end;  // nothing behind it is read
      break;
    }
    if (c != '\r') return c;
  }
  return -1;
}

bool dos_text_gets(dos_text_file& file, char* buffer, int size) {
  int length = 0;
  while (length < size - 1 && (file.at < file.end || refill(file))) {
    // Copy up to the LF, or as much as fits, at once; only a CR or a Ctrl-Z on the way
    // needs a look of its own.
    const unsigned char* const from = file.block + file.at;
    std::size_t span = std::min(file.end - file.at, static_cast<std::size_t>(size - 1 - length));
    const void* const lf = std::memchr(from, '\n', span);
    if (lf != nullptr)
      span = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - from) + 1;
    std::size_t plain = 0;
    while (plain < span && from[plain] != '\r' && from[plain] != ctrl_z) ++plain;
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
      file.at = file.end;
      break;
    }
    // A CR is dropped wherever it stands.
  }
  buffer[length] = '\0';
  return length > 0;
}

void dos_text_close(dos_text_file& file) {
  if (file.open) ::close(file.fd);
  file.open = false;
  file.ended = true;
  file.at = file.end = 0;
}

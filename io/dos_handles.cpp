// dos_handles.cpp - DOS-style file handles over POSIX calls.
#include "io/dos_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

static constexpr std::size_t zero_block_bytes = std::size_t{1} << 20;

int dos_open(const char* name, int access_mode) {
  int flags = O_RDWR;
  if (access_mode == dos_read_only) flags = O_RDONLY;
  if (access_mode == dos_write_only) flags = O_WRONLY;
  // A link could lead the open to a device, where an open alone may act.
  // No file is made, so the mode is never read; given, the call is openat itself.
  const int fd = openat(AT_FDCWD, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

int dos_create(const char* name, int attribute) {
  // O_EXCL also refuses a symbolic link, dangling or not, so nothing is made elsewhere.
  const mode_t mode = (attribute & dos_read_only_file) != 0 ? 0444 : 0666;
  return openat(AT_FDCWD, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
}

// Repeats a read or write until count bytes are done, the call moves nothing, or it fails
// for another reason than a signal. step(done) makes one call; returns what it returned.
template <typename step_call>
static std::size_t transfer_all(std::size_t count, step_call step) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t moved = step(done);
    if (moved > 0) {
      done += static_cast<std::size_t>(moved);
    } else if (moved == 0 || errno != EINTR) {
      break;
    }
  }
  return done;
}

std::size_t dos_read(int handle, void* buffer, std::size_t count) {
  char* into = static_cast<char*>(buffer);
  return transfer_all(count, [&](std::size_t done) {
    return read(handle, into + done, count - done);
  });
}

std::size_t dos_write(int handle, const void* buffer, std::size_t count) {
  const char* from = static_cast<const char*>(buffer);
  return transfer_all(count, [&](std::size_t done) {
    return write(handle, from + done, count - done);
  });
}

std::size_t dos_write_at(int handle, const void* buffer, std::size_t count, off_t offset) {
  const char* from = static_cast<const char*>(buffer);
  return transfer_all(count, [&](std::size_t done) {
    return pwrite(handle, from + done, count - done, offset + static_cast<off_t>(done));
  });
}

int dos_reserve(int handle, off_t start, off_t length, bool keep_size) {
#ifdef __linux__
  const int mode = keep_size ? FALLOC_FL_KEEP_SIZE : 0;
  int error = fallocate(handle, mode, start, length) == 0 ? 0 : errno;
  while (error == EINTR) error = fallocate(handle, mode, start, length) == 0 ? 0 : errno;
  return error;
#else
  // Elsewhere only a reservation that may grow the file is there to be had.
  if (keep_size) return EOPNOTSUPP;
  int error = posix_fallocate(handle, start, length);
  while (error == EINTR) error = posix_fallocate(handle, start, length);
  return error;
#endif
}

bool cannot_reserve(int error) { return error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

bool dos_write_zeros_at(int handle, off_t offset, std::uint64_t count) {
  if (offset < 0) return false;
  if (count == 0) return true;
  constexpr std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (count > largest - static_cast<std::uint64_t>(offset)) return false;
  const int error = dos_reserve(handle, offset, static_cast<off_t>(count), false);
  if (error == 0) return true;
  // Only a file system that cannot reserve space gets the slow path.
  if (!cannot_reserve(error)) return false;
  return dos_write_zero_blocks_at(handle, offset, count);
}

bool dos_write_zero_blocks_at(int handle, off_t offset, std::uint64_t count) {
  void* zeros = std::calloc(zero_block_bytes, 1);
  if (zeros == nullptr) return false;
  // A fresh calloc block is unmapped zero pages; touching it once keeps every write from
  // faulting them in again.
  std::memset(zeros, 0, zero_block_bytes);
  bool whole = true;
  while (whole && count > 0) {
    const std::size_t piece = count < zero_block_bytes ? static_cast<std::size_t>(count)
                                                       : zero_block_bytes;
    whole = dos_write_at(handle, zeros, piece, offset) == piece;
    offset += static_cast<off_t>(piece);
    count -= piece;
  }
  std::free(zeros);
  return whole;
}

bool dos_close(int handle) { return close(handle) == 0; }

bool dos_sync_close(int handle) {
  const bool synced = fsync(handle) == 0;
  return dos_close(handle) && synced;
}

bool dos_sync_folder_at(int folder_fd) {
  const int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 && dos_sync_close_folder(fd);
}

bool dos_sync_close_folder(int fd) {
  // Some file systems cannot sync a folder at all; there is nothing more to do then.
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  return dos_close(fd) && synced;
}

bool dos_delete(const char* name) { return unlinkat(AT_FDCWD, name, 0) == 0; }

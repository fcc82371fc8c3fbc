// hold_shim.cpp - an LD_PRELOAD library for the tests: holds a run at one call.
//
// ZQK_HOLD names the call: "fsync", "fallocate", "create" (an O_EXCL open), "openat"
// (before the open, so between zqkdump's listing and its open of a name), "read" (the
// first read of a matching file only) or "unlinkat" (after the first matching removal
// only, when the name is free for another), and ZQK_HOLD_MATCH, if set, a text the file's
// name must hold. At that
// call, with ZQK_HOLD_SIGNAL set the shim raises that signal; with ZQK_HOLD_FD set it
// writes one byte there, then waits for one byte on ZQK_HOLD_RESUME_FD when that is set,
// else until standard output's reader has gone. Then the call proceeds.
// ZQK_HOLD "readdir" with ZQK_HOLD_ERRNO makes every readdir after the first
// ZQK_HOLD_AFTER ones (default 0) fail with that error number instead.

// An interposer defines the 32-bit and the 64-bit name of each call, each with the C
// library's own types, so it sees the headers as a 32-bit program would.
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool holds_at(const char* call, const char* name) {
  const char* hold = std::getenv("ZQK_HOLD");
  if (hold == nullptr || std::strcmp(hold, call) != 0) return false;
  const char* match = std::getenv("ZQK_HOLD_MATCH");
  return match == nullptr || (name != nullptr && std::strstr(name, match) != nullptr);
}

static void hold() {
  if (const char* signal_text = std::getenv("ZQK_HOLD_SIGNAL")) {
    raise(std::atoi(signal_text));
    return;
  }
  if (const char* fd_text = std::getenv("ZQK_HOLD_FD")) {
    const char byte = 'h';
    if (write(std::atoi(fd_text), &byte, 1) != 1) return;
    if (const char* resume_text = std::getenv("ZQK_HOLD_RESUME_FD")) {
      char answer = 0;
      while (read(std::atoi(resume_text), &answer, 1) < 0 && errno == EINTR) {
      }
      return;
    }
    for (int tries = 0; tries < 200; ++tries) {
      pollfd out{1, 0, 0};
      if (poll(&out, 1, 100) > 0 && (out.revents & POLLERR) != 0) return;
    }
  }
}

template <class F>
static F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

extern "C" int fsync(int fd) {
  if (holds_at("fsync", nullptr)) hold();
  return next<int (*)(int)>("fsync")(fd);
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (holds_at("fallocate", nullptr)) hold();
  return next<int (*)(int, int, off_t, off_t)>("fallocate")(fd, mode, offset, length);
}

extern "C" int fallocate64(int fd, int mode, off64_t offset, off64_t length) {
  if (holds_at("fallocate", nullptr)) hold();
  return next<int (*)(int, int, off64_t, off64_t)>("fallocate64")(fd, mode, offset, length);
}

// True when this readdir is to fail, with errno set.
static bool readdir_fails() {
  static long calls = 0;
  const char* error = std::getenv("ZQK_HOLD_ERRNO");
  if (!holds_at("readdir", nullptr) || error == nullptr) return false;
  const char* after = std::getenv("ZQK_HOLD_AFTER");
  if (calls++ < (after != nullptr ? std::atol(after) : 0)) return false;
  errno = std::atoi(error);
  return true;
}

extern "C" dirent* readdir(DIR* dir) {
  if (readdir_fails()) return nullptr;
  return next<dirent* (*)(DIR*)>("readdir")(dir);
}

extern "C" dirent64* readdir64(DIR* dir) {
  if (readdir_fails()) return nullptr;
  return next<dirent64* (*)(DIR*)>("readdir64")(dir);
}

// The mode argument, present only when the call may create.
static mode_t mode_of(int flags, va_list rest) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

static int open_with(const char* real, const char* name, int flags, va_list rest) {
  const int fd = next<int (*)(const char*, int, ...)>(real)(name, flags, mode_of(flags, rest));
  // Held once the file exists, as a signal or a lost reader would find it.
  if (fd >= 0 && (flags & O_EXCL) != 0 && holds_at("create", name)) hold();
  return fd;
}

static int openat_with(const char* real, int dir, const char* name, int flags, va_list rest) {
  const mode_t mode = mode_of(flags, rest);
  if (holds_at("openat", name)) hold();
  const int fd = next<int (*)(int, const char*, int, ...)>(real)(dir, name, flags, mode);
  if (fd >= 0 && (flags & O_EXCL) != 0 && holds_at("create", name)) hold();
  return fd;
}

extern "C" int open(const char* name, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = open_with("open", name, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int open64(const char* name, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = open_with("open64", name, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int openat(int dir, const char* name, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = openat_with("openat", dir, name, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int openat64(int dir, const char* name, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = openat_with("openat64", dir, name, flags, rest);
  va_end(rest);
  return fd;
}

// The name of the file open as fd, for ZQK_HOLD_MATCH: the program reads other files too.
static const char* name_of(int fd, char* text, std::size_t room) {
  if (std::getenv("ZQK_HOLD_MATCH") == nullptr) return nullptr;
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t got = readlink(link, text, room - 1);
  if (got < 0) return nullptr;
  text[got] = '\0';
  return text;
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static bool held = false;
  char text[4096];
  if (!held && std::getenv("ZQK_HOLD") != nullptr && holds_at("read", name_of(fd, text, sizeof text))) {
    held = true;
    hold();
  }
  return next<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, count);
}

extern "C" int unlinkat(int dir, const char* name, int flags) {
  const int result = next<int (*)(int, const char*, int)>("unlinkat")(dir, name, flags);
  // Once: a signal's handler removes names too.
  static bool held = false;
  if (!held && holds_at("unlinkat", name)) {
    held = true;
    const int error = errno;
    hold();
    errno = error;
  }
  return result;
}

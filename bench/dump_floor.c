/* dump_floor.c - the least a zqkdump run must do: list the folder, and open, read and
   write out every file in it that does not begin with '.', in blocks of BLOCK bytes
   (default 131072), as a plain loop of system calls.
   Usage: dump_floor [FOLDER [BLOCK]] */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int write_all(const char* bytes, ssize_t count) {
  while (count > 0) {
    const ssize_t wrote = write(1, bytes, (size_t)count);
    if (wrote <= 0) return -1;
    bytes += wrote;
    count -= wrote;
  }
  return 0;
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : ".";
  const size_t block = argc > 2 ? (size_t)atol(argv[2]) : 131072;
  char* buffer = malloc(block);
  const int dir_fd = open(folder, O_RDONLY | O_DIRECTORY);
  DIR* dir = dir_fd >= 0 ? fdopendir(dir_fd) : NULL;
  if (buffer == NULL || dir == NULL) return 1;
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY);
    if (fd < 0) return 1;
    ssize_t got;
    while ((got = read(fd, buffer, block)) > 0)
      if (write_all(buffer, got) != 0) return 1;
    close(fd);
  }
  closedir(dir);
  return 0;
}

/* ident_floor.c - the least a zqksetup run that makes its data files must do, as durably:
   read the source; write a file of the compiled size beside the output, fsync it and
   rename it over the output; create the temp file, the ident file (its space reserved
   with fallocate) and the user file, each fsynced; and fsync the folder once, so that
   every new name survives a power cut. Five fsyncs; every name in the current folder.
   Usage: ident_floor SOURCE OUTPUT BYTES TEMP IDENT IDENT_BYTES USERS USER_BYTES */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static unsigned char block[65536];

static int write_zeros(int fd, long left) {
  while (left > 0) {
    const long piece = left < (long)sizeof block ? left : (long)sizeof block;
    if (write(fd, block, (size_t)piece) != piece) return -1;
    left -= piece;
  }
  return 0;
}

static int make(const char* name, long bytes, int reserve) {
  const int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (bytes > 0 && (reserve ? fallocate(fd, 0, 0, bytes) : write_zeros(fd, bytes)) != 0) return -1;
  return fsync(fd) == 0 && close(fd) == 0 ? 0 : -1;
}

int main(int argc, char** argv) {
  if (argc != 9) {
    fputs("usage: ident_floor SOURCE OUTPUT BYTES TEMP IDENT IDENT_BYTES USERS USER_BYTES\n",
          stderr);
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  while (read(in, block, sizeof block) > 0) {
  }
  close(in);
  memset(block, 0, sizeof block);

  char temp[4096];
  snprintf(temp, sizeof temp, "%s.XXXXXX", argv[2]);
  const int out = mkstemp(temp);
  if (out < 0 || write_zeros(out, atol(argv[3])) != 0) return 1;
  if (fsync(out) != 0 || close(out) != 0 || rename(temp, argv[2]) != 0) return 1;
  if (make(argv[4], 0, 0) != 0 || make(argv[5], atol(argv[6]), 1) != 0 ||
      make(argv[7], atol(argv[8]), 0) != 0)
    return 1;
  const int dir = open(".", O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) return 1;
  return 0;
}

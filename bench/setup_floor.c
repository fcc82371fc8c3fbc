/* setup_floor.c - the least a zqksetup run must do: read the source, write a file
   of the compiled size beside the output, fsync it, rename it over the output and
   fsync the folder, so that the new name survives a power cut. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: setup_floor SOURCE OUTPUT BYTES\n", stderr);
    return 2;
  }
  static unsigned char block[65536];
  const int in = open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  while (read(in, block, sizeof block) > 0) {
  }
  close(in);

  char temp[4096];
  snprintf(temp, sizeof temp, "%s.XXXXXX", argv[2]);
  const int out = mkstemp(temp);
  if (out < 0) return 1;
  long left = atol(argv[3]);
  memset(block, 0, sizeof block);
  while (left > 0) {
    const long piece = left < (long)sizeof block ? left : (long)sizeof block;
    if (write(out, block, (size_t)piece) != piece) return 1;
    left -= piece;
  }
  if (fsync(out) != 0 || close(out) != 0 || rename(temp, argv[2]) != 0) return 1;
  char folder[4096] = ".";
  const char* slash = strrchr(argv[2], '/');
  if (slash != NULL) {
    const int length = slash == argv[2] ? 1 : (int)(slash - argv[2]);
    snprintf(folder, sizeof folder, "%.*s", length, argv[2]);
  }
  const int dir = open(folder, O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) return 1;
  return 0;
}

// dos_text.cpp - DOS text reading over a binary stdio stream.
#include "source/dos_text.h"

#include <sys/stat.h>

bool dos_text_open(dos_text_file& file, const char* name) {
  file.stream = std::fopen(name, "rb");
  // A folder opens for reading here but never did under DOS; it is no source file.
  struct stat st {};
  if (file.stream != nullptr && fstat(fileno(file.stream), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file.stream);
    file.stream = nullptr;
  }
  file.ended = file.stream == nullptr;
  return file.stream != nullptr;
}

int dos_text_getc(dos_text_file& file) {
  while (!file.ended) {
    const int c = std::getc(file.stream);
    if (c == EOF || c == ctrl_z) {  // a read error ends the file like its end does
      file.ended = true;
      break;
    }
    if (c != '\r') return c;
  }
  return -1;
}

bool dos_text_gets(dos_text_file& file, char* buffer, int size) {
  int length = 0;
  while (length < size - 1) {
    const int c = dos_text_getc(file);
    if (c < 0) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return length > 0;
}

void dos_text_close(dos_text_file& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  file.ended = true;
}

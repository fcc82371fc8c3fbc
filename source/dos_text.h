// dos_text.h - reads a file the way DOS text mode did: CR dropped, Ctrl-Z ends it.
#pragma once

#include <cstdio>

inline constexpr int ctrl_z = 26;  // ends a DOS text file

struct dos_text_file {
  std::FILE* stream;
  bool ended;  // Ctrl-Z, end of file or a read error: nothing more is read
};

// Opens name for reading; false when it cannot be opened.
bool dos_text_open(dos_text_file& file, const char* name);

// Next byte with every CR passed over; -1 once the file has ended.
int dos_text_getc(dos_text_file& file);

// Reads at most size - 1 bytes into buffer, stopping after a LF, and adds a NUL.
// False, with buffer empty, when the file had ended before anything was read.
bool dos_text_gets(dos_text_file& file, char* buffer, int size);

void dos_text_close(dos_text_file& file);

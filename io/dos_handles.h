// dos_handles.h - DOS-style file handles (open, create, write, close) over POSIX calls.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

inline constexpr int dos_read_only = 0;
inline constexpr int dos_write_only = 1;
inline constexpr int dos_read_write = 2;
inline constexpr int dos_normal_file = 0;     // attribute of a plain file
inline constexpr int dos_read_only_file = 1;  // attribute bit: the new file is read-only

// Opens an existing regular file with a DOS access mode, never through a symbolic link
// and never waiting on a FIFO; never creates. Returns the handle, or -1 (with errno) for
// anything else.
int dos_open(const char* name, int access_mode);

// Creates name as a new, empty file open for reading and writing. Never truncates or
// replaces an existing file (or follows a link): returns -1 if name exists or cannot be made.
int dos_create(const char* name, int attribute);

// Reads up to count bytes into buffer; returns the count read, which is less at the end
// of the file or on failure.
std::size_t dos_read(int handle, void* buffer, std::size_t count);

// Writes count bytes from buffer; returns the count written, which is less on failure.
std::size_t dos_write(int handle, const void* buffer, std::size_t count);

// Writes count bytes from buffer at offset, leaving the file position alone; returns the
// count written, which is less on failure.
std::size_t dos_write_at(int handle, const void* buffer, std::size_t count, off_t offset);

// Reserves the disk space of length bytes from start; with keep_size the file's length
// stays as it is. 0, or the error: see cannot_reserve for the ones that are no fault.
int dos_reserve(int handle, off_t start, off_t length, bool keep_size);

// True for the errors of a file system that cannot reserve space at all, which plain
// writes still serve; a full disk or a file size limit (ENOSPC, EFBIG) is a real failure.
bool cannot_reserve(int error);

// Writes count zero bytes from offset with their disk space reserved, in one call where the
// file system can, else in large blocks; the file position is left alone. False if they
// could not all be written (a full disk).
bool dos_write_zeros_at(int handle, off_t offset, std::uint64_t count);

// The fallback of dos_write_zeros_at: plain writes of large zero blocks from offset.
bool dos_write_zero_blocks_at(int handle, off_t offset, std::uint64_t count);

// Closes the handle; false if the system reports an error (data may not have reached disk).
bool dos_close(int handle);

// Syncs the file to the disk and closes it; false if either fails.
bool dos_sync_close(int handle);

// Syncs the folder open as folder_fd (O_PATH will do); false if it cannot be synced.
bool dos_sync_folder_at(int folder_fd);

// Syncs the folder open for reading as fd, and closes it; false if either fails.
bool dos_sync_close_folder(int fd);

// Removes the named file; false if it could not be removed.
bool dos_delete(const char* name);

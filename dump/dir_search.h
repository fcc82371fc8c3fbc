// dir_search.h - DOS-style find first / find next over a POSIX directory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// One search: the folder part of the pattern and the names it matched, in natural order.
// The name list grows with the number of matches, never with the size of a file.
struct dir_search {
  std::string folder;  // the pattern's folder with its closing '/', or empty for the current one
  int folder_fd = -1;  // that folder, opened once: listed, and every name opened in it
  std::vector<std::string> names;
  std::size_t next = 0;
  int error = 0;  // errno of a failed opendir or readdir; then no names
};

// The plain files of one folder, read once and kept for the names asked about after.
struct folder_listing {
  std::string folder;  // as in dir_search
  dev_t device = 0;    // and the folder that was listed under that name
  ino_t inode = 0;
  bool loaded = false;
  std::vector<std::string> names;  // sorted by their upper-cased bytes
  int error = 0;                   // as in dir_search
};

// True when name matches pattern: '*' any run of bytes, '?' one byte, letters without
// regard to case, and a closing ".*" also matching a name that has no dot, as DOS did.
bool name_matches(const char* pattern, const char* name);

// Natural order: runs of digits compare by value, letters without regard to case.
// Returns <0, 0 or >0; 0 only for identical names.
int natural_compare(const char* a, const char* b);

// Opens folder ("" for the current one) to be listed and to open names in; -1 on failure.
int open_folder(const std::string& folder);

// Starts a search with a pattern such as "msgs/*.MSG": wild cards only in its last part.
// Finds plain files (a link to one counts) and passes over names beginning with '.'.
// The folder is opened once, into folder_fd, and stays open until the next search or
// end_search. Returns the first name, without its folder, or nullptr when nothing
// matches or the folder cannot be read (search.error then says why).
const char* find_first(dir_search& search, const char* pattern);

// Closes the folder of the last search.
void end_search(dir_search& search);

// The next name of the search, or nullptr after the last.
const char* find_next(dir_search& search);

// The names in folder ("" for the current one), open as folder_fd (AT_FDCWD for the
// current one), that equal name but for the case of a to z, in natural order, into found.
// The folder is read only when it is not the one listed last. Nothing is found when it
// cannot be read (listing.error then says why).
void find_any_case(folder_listing& listing, int folder_fd, const std::string& folder,
                   const char* name, std::vector<std::string>& found);

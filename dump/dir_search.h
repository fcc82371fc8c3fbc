// dir_search.h - DOS-style find first / find next over a POSIX directory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One search: the folder part of the pattern and the names it matched, in natural order.
// The name list grows with the number of matches, never with the size of a file.
struct dir_search {
  std::string folder;  // the pattern's folder with its closing '/', or empty for the current one
  std::vector<std::string> names;
  std::size_t next = 0;
  int error = 0;  // errno of a failed opendir or readdir; then no names
};

// The plain files of one folder, read once and kept for the names asked about after.
struct folder_listing {
  std::string folder;  // as in dir_search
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

// Starts a search with a pattern such as "msgs/*.MSG": wild cards only in its last part.
// Finds plain files (a link to one counts) and passes over names beginning with '.'.
// Returns the first name, without its folder, or nullptr when nothing matches or the
// folder cannot be read (search.error then says why).
const char* find_first(dir_search& search, const char* pattern);

// The next name of the search, or nullptr after the last.
const char* find_next(dir_search& search);

// The names in folder ("" for the current one) that equal name but for the case of a
// to z, in natural order, into found. The folder is read only when it is not the one
// listed last. Nothing is found when it cannot be read (listing.error then says why).
void find_any_case(folder_listing& listing, const std::string& folder, const char* name,
                   std::vector<std::string>& found);

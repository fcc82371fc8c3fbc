// dir_search.h - DOS-style find first / find next over a POSIX directory.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Names end to end in chunks that never move, each found by its offset: a few bytes a
// name over its own length, where a string object each takes some thirty.
class name_list {
 public:
  // False when the offsets run out (some four thousand million bytes of names).
  bool add(const char* name, std::size_t length);
  std::size_t size() const { return offsets_.size(); }
  bool empty() const { return offsets_.empty(); }
  const char* operator[](std::size_t i) const { return at(offsets_[i]); }
  void clear();
  // Sorts by less(const char*, const char*).
  template <class Less>
  void sort(Less less);

 private:
  static constexpr std::size_t chunk_bytes = 64 * 1024;
  const char* at(std::uint32_t offset) const {
    return chunks_[offset / chunk_bytes].get() + offset % chunk_bytes;
  }
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = chunk_bytes;  // bytes taken in the last chunk
  std::vector<std::uint32_t> offsets_;
};

// One search: the folder part of the pattern and the names it matched, in natural order.
// The name list grows with the number of matches, never with the size of a file.
struct dir_search {
  std::string folder;  // the pattern's folder with its closing '/', or empty for the current one
  int folder_fd = -1;  // that folder, held by the folder cache: listed, and every name opened in it
  name_list names;
  std::size_t next = 0;
  int error = 0;  // errno of a failed open or read of the folder; then no names
};

// One folder's plain files, kept once the folder is read a second time.
struct folder_listing {
  unsigned reads = 0;   // times the folder was read
  unsigned misses = 0;  // names looked for in another case
  bool kept = false;    // names holds its plain files, in the order read
  bool sorted = false;  // ... sorted by their upper-cased bytes
  name_list names;
};

struct trust_run;

// The folders of one run: the one open for names, reused while the names' folder text
// repeats, and what was read of each folder, by device and inode.
struct folder_cache {
  bool entered = false;
  std::string folder;  // text of the open folder, with its closing '/', or "" for the current
  int fd = -1;         // that folder (AT_FDCWD for the current one), or -1 when it failed to open
  int error = 0;       // errno of the failed open
  bool identified = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::map<std::pair<dev_t, ino_t>, folder_listing> listings;
  // A run bounded by another user's rights: folders and messages only as that user could.
  const trust_run* bound = nullptr;

  folder_cache() = default;
  folder_cache(const folder_cache&) = delete;
  folder_cache& operator=(const folder_cache&) = delete;
  ~folder_cache();
};

// True when name matches pattern: '*' any run of bytes, '?' one byte, letters without
// regard to case, and a closing ".*" also matching a name that has no dot, as DOS did.
bool name_matches(const char* pattern, const char* name);

// Natural order: runs of digits compare by value, letters without regard to case.
// Returns <0, 0 or >0; 0 only for identical names.
int natural_compare(const char* a, const char* b);

// Opens folder ("" for the current one) to be listed and to open names in; -1 on failure.
// With bound, only a folder that user could reach.
int open_folder(const std::string& folder, const trust_run* bound);

// The folder whose text is the length bytes at folder (none for the current one), open
// in the cache: opened once while the text repeats, and every name of it opened there.
// -1 when it cannot be opened (cache.error then says why).
int enter_folder(folder_cache& cache, const char* folder, std::size_t length);

// Starts a search with a pattern such as "msgs/*.MSG": wild cards only in its last part.
// Finds plain files (a link to one counts) and passes over names beginning with '.'.
// The folder is entered in folders, and the patterns of one folder share its listing.
// Returns the first name, without its folder, or nullptr when nothing matches or the
// folder cannot be read (search.error then says why).
const char* find_first(dir_search& search, folder_cache& folders, const char* pattern);

// The next name of the search, or nullptr after the last.
const char* find_next(dir_search& search);

// The names in the folder last entered in folders that equal name but for the case of
// a to z, in natural order, into found. A first such look in a folder reads it through;
// from the second its listing is kept, sorted. Nothing is found when the folder cannot
// be read (error then says why, else it is 0).
void find_any_case(folder_cache& folders, const char* name, name_list& found, int& error);

template <class Less>
void name_list::sort(Less less) {
  std::sort(offsets_.begin(), offsets_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return less(at(a), at(b)); });
}

// dir_search.cpp - DOS-style find first / find next over a POSIX directory.
#include "dump/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/path_trust.h"
#include "layout/ascii_case.h"

static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool name_matches(const char* pattern, const char* name) {
  const auto* p = reinterpret_cast<const unsigned char*>(pattern);
  const auto* n = reinterpret_cast<const unsigned char*>(name);
  // Backtracking to the last '*' is enough: a later star never needs an earlier one to
  // take more than the shortest run that lets the rest match.
  const unsigned char* star = nullptr;
  const unsigned char* star_name = nullptr;
  while (*n != 0) {
    if (*p == '*') {
      star = ++p;
      star_name = n;
    } else if (*p == '?' || (*p != 0 && fold_letter(*p) == fold_letter(*n))) {
      ++p;
      ++n;
    } else if (star != nullptr) {
      p = star;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  if (*p == 0) return true;
  // DOS reads "README" as "README." with an empty extension, so "*.*" finds it.
  return p[0] == '.' && p[1] == '*' && std::strchr(name, '.') == nullptr &&
         std::strspn(reinterpret_cast<const char*>(p + 2), "*") ==
             std::strlen(reinterpret_cast<const char*>(p + 2));
}

int natural_compare(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *y != 0) {
    if (is_digit(*x) && is_digit(*y)) {
      while (*x == '0') ++x;  // 007 and 7 have one value
      while (*y == '0') ++y;
      std::size_t lx = 0, ly = 0;
      while (is_digit(x[lx])) ++lx;
      while (is_digit(y[ly])) ++ly;
      if (lx != ly) return lx < ly ? -1 : 1;
      for (std::size_t i = 0; i < lx; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
      x += lx;
      y += ly;
      continue;
    }
    const unsigned char fx = fold_letter(*x), fy = fold_letter(*y);
    if (fx != fy) return fx < fy ? -1 : 1;
    ++x;
    ++y;
  }
  if (*x != *y) return *x == 0 ? -1 : 1;
  // Equal by value and case: fall back to the bytes so the order is total.
  return std::strcmp(a, b);
}

// A plain file, or a link that ends at one; d_type saves a stat on most file systems.
static bool is_plain_file(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat st;
  return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// A path descriptor: opening a name in a folder needs only the right to search it, as
// opening the name by its path does; listing it needs the right to read it as well.
int open_folder(const std::string& folder, const trust_run* bound) {
  if (bound != nullptr) return open_bounded_folder(*bound, folder.c_str());
  return open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A listing of the folder open as folder_fd, leaving folder_fd open for the names. With
// bound, only what that user could list.
static DIR* list_folder(int folder_fd, const trust_run* bound) {
  const int listed = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return nullptr;
  struct stat st {};
  if (bound != nullptr && (fstat(listed, &st) != 0 || !user_may(bound->user, listed, st, 4))) {
    close(listed);
    errno = EACCES;
    return nullptr;
  }
  DIR* dir = fdopendir(listed);
  if (dir == nullptr) close(listed);
  return dir;
}

// The next entry, or nullptr at the end or when the read fails; only errno tells the
// two apart, so a failure is kept in error rather than taken for the end.
static const dirent* next_entry(DIR* dir, int& error) {
  errno = 0;
  const dirent* entry = readdir(dir);
  if (entry == nullptr) error = errno;
  return entry;
}

// Reads the folder open as folder_fd, giving take(dir, entry) every entry whose name
// does not begin with '.' (hidden, and "." and ".."); take returns false to stop.
// Returns 0, or the errno of a failed read.
template <class Take>
static int read_folder(int folder_fd, const trust_run* bound, Take take) {
  DIR* dir = list_folder(folder_fd, bound);
  if (dir == nullptr) return errno;
  int error = 0;
  while (const dirent* entry = next_entry(dir, error)) {
    if (entry->d_name[0] == '.') continue;
    if (!take(dir, entry)) {
      error = ENOMEM;
      break;
    }
  }
  closedir(dir);
  return error;
}

bool name_list::add(const char* name, std::size_t length) {
  if (used_ + length + 1 > chunk_bytes) {
    if (chunks_.size() >= (std::uint64_t{1} << 32) / chunk_bytes) return false;
    chunks_.emplace_back(new char[chunk_bytes]);  // not cleared: only what is used is touched
    used_ = 0;
  }
  char* into = chunks_.back().get() + used_;
  std::memcpy(into, name, length + 1);
  offsets_.push_back(static_cast<std::uint32_t>((chunks_.size() - 1) * chunk_bytes + used_));
  used_ += length + 1;
  return true;
}

void name_list::clear() {
  chunks_.clear();
  used_ = chunk_bytes;
  offsets_.clear();
}

folder_cache::~folder_cache() {
  if (fd >= 0) close(fd);
}

int enter_folder(folder_cache& cache, const char* folder, std::size_t length) {
  if (cache.entered && cache.folder.size() == length &&
      std::memcmp(cache.folder.data(), folder, length) == 0)
    return cache.fd;
  if (cache.fd >= 0) close(cache.fd);
  cache.entered = true;
  cache.folder.assign(folder, length);
  cache.identified = false;
  cache.fd =
      length == 0 && cache.bound == nullptr ? AT_FDCWD : open_folder(cache.folder, cache.bound);
  cache.error = cache.fd == -1 ? errno : 0;
  return cache.fd;
}

// What was read of the folder open in the cache, or nullptr when it cannot be told
// (error then says why).
static folder_listing* listing_of(folder_cache& cache, int& error) {
  if (!cache.identified) {
    struct stat st {};
    if (fstatat(cache.fd, ".", &st, 0) != 0) {
      error = errno;
      return nullptr;
    }
    cache.device = st.st_dev;
    cache.inode = st.st_ino;
    cache.identified = true;
  }
  return &cache.listings[{cache.device, cache.inode}];
}

// Reads the folder open in the cache into its listing; 0 or the errno of the read.
static int keep_listing(folder_cache& cache, folder_listing& listing) {
  listing.names.clear();
  listing.sorted = false;
  ++listing.reads;
  const int error = read_folder(cache.fd, cache.bound, [&](DIR* dir, const dirent* entry) {
    return !is_plain_file(dir, entry) || listing.names.add(entry->d_name, std::strlen(entry->d_name));
  });
  listing.kept = error == 0;
  if (error != 0) listing.names.clear();  // part of a folder is not its contents
  return error;
}

static bool less_natural(const char* a, const char* b) { return natural_compare(a, b) < 0; }

const char* find_first(dir_search& search, folder_cache& folders, const char* pattern) {
  search.folder.clear();
  search.names.clear();
  search.next = 0;
  search.error = 0;
  search.folder_fd = -1;
  const char* slash = std::strrchr(pattern, '/');
  const char* name_pattern = pattern;
  if (slash != nullptr) {
    search.folder.assign(pattern, static_cast<std::size_t>(slash - pattern) + 1);
    name_pattern = slash + 1;
  }
  // Listed and opened through one descriptor, so a rename of the folder or of one above
  // it between the two cannot put another folder's files under the names found.
  search.folder_fd = enter_folder(folders, search.folder.data(), search.folder.size());
  if (search.folder_fd == -1) {
    search.error = folders.error;
    return nullptr;
  }
  folder_listing* listing = listing_of(folders, search.error);
  if (listing == nullptr) return nullptr;
  const auto add = [&](const char* name) {
    return search.names.add(name, std::strlen(name));
  };
  if (!listing->kept && listing->reads == 0) {
    // A folder read once keeps only what matches.
    ++listing->reads;
    search.error = read_folder(search.folder_fd, folders.bound, [&](DIR* dir, const dirent* entry) {
      return !name_matches(name_pattern, entry->d_name) || !is_plain_file(dir, entry) ||
             add(entry->d_name);
    });
  } else if (listing->kept || (search.error = keep_listing(folders, *listing)) == 0) {
    for (std::size_t i = 0; i < listing->names.size() && search.error == 0; ++i)
      if (name_matches(name_pattern, listing->names[i]) && !add(listing->names[i]))
        search.error = ENOMEM;
  }
  if (search.error != 0) search.names.clear();  // part of a folder is not its contents
  search.names.sort(less_natural);
  return find_next(search);
}

// Compares the bytes with a to z upper-cased; <0, 0 or >0.
static int compare_folded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = fold_letter(static_cast<unsigned char>(*a));
    const unsigned char y = fold_letter(static_cast<unsigned char>(*b));
    if (x != y || x == 0) return x < y ? -1 : x > y ? 1 : 0;
  }
}

static bool less_folded(const char* a, const char* b) { return compare_folded(a, b) < 0; }

void find_any_case(folder_cache& folders, const char* name, name_list& found, int& error) {
  found.clear();
  error = 0;
  folder_listing* listing = listing_of(folders, error);
  if (listing == nullptr) return;
  const std::size_t length = std::strlen(name);
  const auto add = [&](const char* other) {
    if (!found.add(other, std::strlen(other))) error = ENOMEM;
  };
  ++listing->misses;
  if (!listing->kept && listing->reads == 0) {
    // One name in a folder read once: a look at each entry, and nothing kept.
    ++listing->reads;
    error = read_folder(folders.fd, folders.bound, [&](DIR* dir, const dirent* entry) {
      if (compare_folded(entry->d_name, name) == 0 && is_plain_file(dir, entry))
        return found.add(entry->d_name, length);
      return true;
    });
  } else if (listing->kept || (error = keep_listing(folders, *listing)) == 0) {
    name_list& names = listing->names;
    if (listing->misses < 2) {
      for (std::size_t i = 0; i < names.size() && error == 0; ++i)
        if (compare_folded(names[i], name) == 0) add(names[i]);
    } else {
      if (!listing->sorted) names.sort(less_folded);
      listing->sorted = true;
      std::size_t low = 0, high = names.size();  // the first name not less than name
      while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (compare_folded(names[middle], name) < 0) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      for (; low < names.size() && error == 0 && compare_folded(names[low], name) == 0; ++low)
        add(names[low]);
    }
  }
  if (error != 0) found.clear();
  found.sort(less_natural);
}

const char* find_next(dir_search& search) {
  if (search.next >= search.names.size()) return nullptr;
  return search.names[search.next++];
}

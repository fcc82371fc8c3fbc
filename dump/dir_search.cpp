// dir_search.cpp - DOS-style find first / find next over a POSIX directory.
#include "dump/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Only a to z fold, so names compare the same under any locale.
static unsigned char fold_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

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
int open_folder(const std::string& folder) {
  return open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A listing of the folder open as folder_fd, leaving folder_fd open for the names.
static DIR* list_folder(int folder_fd) {
  const int listed = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return nullptr;
  DIR* dir = fdopendir(listed);
  if (dir == nullptr) close(listed);
  return dir;
}

void end_search(dir_search& search) {
  if (search.folder_fd >= 0) close(search.folder_fd);
  search.folder_fd = -1;
}

// The next entry, or nullptr at the end or when the read fails; only errno tells the
// two apart, so a failure is kept in error rather than taken for the end.
static const dirent* next_entry(DIR* dir, int& error) {
  errno = 0;
  const dirent* entry = readdir(dir);
  if (entry == nullptr) error = errno;
  return entry;
}

const char* find_first(dir_search& search, const char* pattern) {
  end_search(search);
  search.folder.clear();
  search.names.clear();
  search.next = 0;
  search.error = 0;
  const char* slash = std::strrchr(pattern, '/');
  const char* name_pattern = pattern;
  if (slash != nullptr) {
    search.folder.assign(pattern, static_cast<std::size_t>(slash - pattern) + 1);
    name_pattern = slash + 1;
  }
  // Listed and opened through one descriptor, so a rename of the folder or of one above
  // it between the two cannot put another folder's files under the names found.
  search.folder_fd = open_folder(search.folder);
  DIR* dir = search.folder_fd >= 0 ? list_folder(search.folder_fd) : nullptr;
  if (dir == nullptr) {
    search.error = errno;
    return nullptr;
  }
  while (const dirent* entry = next_entry(dir, search.error)) {
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    if (!name_matches(name_pattern, entry->d_name)) continue;
    if (!is_plain_file(dir, entry)) continue;
    search.names.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (search.error != 0) search.names.clear();  // part of a folder is not its contents
  std::sort(search.names.begin(), search.names.end(),
            [](const std::string& a, const std::string& b) {
              return natural_compare(a.c_str(), b.c_str()) < 0;
            });
  return find_next(search);
}

static bool less_folded(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = fold_letter(static_cast<unsigned char>(a[i]));
    const unsigned char y = fold_letter(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

void find_any_case(folder_listing& listing, int folder_fd, const std::string& folder,
                   const char* name, std::vector<std::string>& found) {
  found.clear();
  struct stat st {};
  if (fstatat(folder_fd, ".", &st, 0) != 0) {
    listing.error = errno;
    return;
  }
  if (!listing.loaded || listing.folder != folder || listing.device != st.st_dev ||
      listing.inode != st.st_ino) {
    listing.folder = folder;
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.names.clear();
    listing.loaded = true;
    listing.error = 0;
    if (DIR* dir = list_folder(folder_fd)) {
      while (const dirent* entry = next_entry(dir, listing.error))
        if (entry->d_name[0] != '.' && is_plain_file(dir, entry))
          listing.names.emplace_back(entry->d_name);
      closedir(dir);
      if (listing.error != 0) listing.names.clear();
    } else {
      listing.error = errno;
    }
    std::sort(listing.names.begin(), listing.names.end(), less_folded);
  }
  const auto [first, last] =
      std::equal_range(listing.names.begin(), listing.names.end(), std::string(name), less_folded);
  found.assign(first, last);
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return natural_compare(a.c_str(), b.c_str()) < 0;
  });
}

const char* find_next(dir_search& search) {
  if (search.next >= search.names.size()) return nullptr;
  return search.names[search.next++].c_str();
}

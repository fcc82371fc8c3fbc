// diagnostics_open.cpp - why a source or include would not open.
#include "diagnostics/diagnostics_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layout/ascii_case.h"
#include "source/source_run.h"

std::string other_case_among(const std::vector<std::string>& names, const char* name) {
  const char* slash = std::strrchr(name, '/');
  const char* base = slash != nullptr ? slash + 1 : name;
  if (base[0] == '\0') return {};
  const std::string* found = nullptr;
  for (const std::string& other : names) {
    if (!same_but_case(other.c_str(), base) || other == base) continue;
    if (found == nullptr || other < *found) found = &other;
  }
  if (found == nullptr) return {};
  return std::string(name, static_cast<std::size_t>(base - name)) + *found;
}

std::string other_case_name(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const std::string folder = slash != nullptr ? std::string(name, slash + 1) : std::string();
  if ((slash != nullptr ? slash + 1 : name)[0] == '\0') return {};
  // As opendir opens it, through the openat and fdopendir the programs use anyway.
  const int fd = openat(AT_FDCWD, folder.empty() ? "." : folder.c_str(),
                        O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) close(fd);
    return {};
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  return other_case_among(names, name);
}

// The reason an open failed, as the system says it; a folder is said to be one.
static int open_error(const char* name, int error) {
  struct stat st {};
  if (error != ENAMETOOLONG && fstatat(AT_FDCWD, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
    return EISDIR;
  }
  return error;
}

static std::string include_failure_words(const char* name, int error) {
  if (name[0] == '\0') {
    return "no name was read: the name starts right after \"#include \", and a second blank "
           "there ends it before it begins";
  }
  if (name[0] == '"') {
    // Shown as read, so its own quotes are the ones around it.
    return std::string("cannot open ") + name +
           " with its quotes, which are read as part of the name: " + std::strerror(error) +
           "; write the name without them";
  }
  std::string words = std::string("cannot open \"") + name + "\": " + std::strerror(error);
  if (error == ENOENT) {
    const std::string other = other_case_name(name);
    if (!other.empty()) words += "; did you mean " + other + "?";
  }
  return words;
}

void diag_open_failed(source_run& run, const char* name, int error) {
  diagnostics* d = diag_of(run);
  if (d == nullptr) return;
  error = open_error(name, error);
  if (run.depth > 0) {
    diag_reader_error(run, include_failure_words(name, error));
    return;
  }
  // The main file: an error of the file alone, with no line, and a hint where one helps.
  std::string hint;
  if (name[0] == '\0') {
    hint = "the source's name is empty";
  } else if (error == ENOENT) {
    const std::string other = other_case_name(name);
    if (!other.empty()) hint = "did you mean " + named(*d, other) + "?";
  }
  diag_reader_error(run, hint);
  d->file_error = std::strerror(error);
}

// diagnostics_open.cpp - why a source or include would not open.
#include "diagnostics/diagnostics_internal.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "source/source_run.h"

// A name in the folder of name that differs from it only in case, as a copy from DOS leaves
// them; empty when there is none.
static std::string other_case(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const std::string folder = slash != nullptr ? std::string(name, slash + 1) : std::string();
  const char* base = slash != nullptr ? slash + 1 : name;
  if (base[0] == '\0') return {};
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    const char* other = entry->d_name;
    if (strcasecmp(other, base) != 0 || std::strcmp(other, base) == 0) continue;
    if (found.empty() || std::strcmp(other, found.c_str()) < 0) found = other;
  }
  closedir(dir);
  return found.empty() ? found : folder + found;
}

static std::string open_failure_words(const source_run& run, const char* name, int error) {
  if (name[0] == '\0') {
    if (run.depth == 0) return "the source's name is empty";
    return "no name was read: the name starts right after \"#include \", and a second blank "
           "there ends it before it begins";
  }
  struct stat st {};
  if (error != ENAMETOOLONG && stat(name, &st) == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
  if (name[0] == '"') {
    // Shown as read, so its own quotes are the ones around it.
    return std::string("cannot open ") + name +
           " with its quotes, which are read as part of the name: " + std::strerror(error) +
           "; write the name without them";
  }
  std::string words = std::string("cannot open \"") + name + "\": " + std::strerror(error);
  if (error == ENOENT) {
    const std::string other = other_case(name);
    if (!other.empty()) words += "; did you mean " + other + "?";
  }
  return words;
}

void diag_open_failed(source_run& run, const char* name, int error) {
  if (diag_of(run)) diag_reader_error(run, open_failure_words(run, name, error));
}

// file_id.h - a file or folder known by its device and inode, whatever names lead to it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct file_id {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const file_id&) const = default;
};

inline file_id id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

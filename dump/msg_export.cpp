// msg_export.cpp - converts FidoNet stored messages (*.MSG) to the board's import text.
#include "dump/msg_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dump/text_copy.h"
#include "io/path_trust.h"
#include "io/terminal_text.h"

static_assert(at_field + 6 <= message_header_bytes && type_byte < message_header_bytes);

static void put_string(dump_run& run, const char* text) {
  put_text(run, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// "None found" and "Bad message": into the import text, or under --strict to the
// error stream, where a script sees them apart from the messages.
static void report_fault(dump_run& run, const char* line, const char* name) {
  run.faulted = true;
  if (run.options.strict) {
    std::fprintf(run.errors, "%s%s\n", line, terminal_text(name).c_str());
    return;
  }
  put_string(run, line);
  put_string(run, name);
  put_string(run, "\n");
}

// A folder that could not be listed: to the error stream in any mode, since the plain
// "None found" cannot tell it from an empty folder.
static void report_folder_error(dump_run& run, const std::string& folder, int error) {
  std::fprintf(run.errors, "zqkdump: cannot list %s: %s\n",
               folder.empty() ? "." : terminal_text(folder).c_str(), std::strerror(error));
}

void print_usage(dump_run& run) {
  put_string(run,
             "Use to convert 1 or more OPUS/FIDO messages to text\n"
             "usage ZQKDUMP *.MSG >> outfile.txt\n"
             "or    ZQKDUMP *.MSG\n"
             "Note MUST be in same directory as messages\n");
}

dump_names_given parse_dump_options(dump_run& run, int argc, char** argv) {
  dump_names_given given{0, -1};
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (given.before_dashes >= 0) {
      argv[++given.count] = arg;
    } else if (std::strcmp(arg, "--") == 0) {
      given.before_dashes = given.count;
    } else if (std::strcmp(arg, "--crlf") == 0) {
      run.options.crlf = true;
    } else if (std::strcmp(arg, "--strict") == 0) {
      run.options.strict = true;
    } else if (std::strcmp(arg, "--strip-kludges") == 0) {
      run.options.strip_kludges = true;
    } else {
      argv[++given.count] = arg;
    }
  }
  if (given.before_dashes < 0) given.before_dashes = given.count;
  return given;
}

// Signed-byte compare: a field is present when its first byte is 33 to 127; a space,
// a control byte or a byte of 128 and up leaves it out.
static bool field_present(const dump_run& run, std::size_t offset) {
  return static_cast<signed char>(run.header[offset]) > 32;
}

// Upper-cases a to z from offset up to the first zero byte. A full name has no zero,
// so the run goes on into the next field, but never past the header.
static void upper_case_run(dump_run& run, std::size_t offset) {
  for (std::size_t i = offset; i < message_header_bytes && run.header[i] != 0; ++i)
    if (run.header[i] >= 'a' && run.header[i] <= 'z')
      run.header[i] = static_cast<unsigned char>(run.header[i] - 'a' + 'A');
}

static const char* field(const dump_run& run, std::size_t offset) {
  return reinterpret_cast<const char*>(run.header + offset);
}

// Where a message is read from: our own descriptor, or a stream a caller opened.
struct message_source {
  int fd;
  std::FILE* stream;
  bool ended;              // the end of the file or a read error: nothing more is read
  std::uint64_t size;      // the file's size when opened
  std::uint64_t got_all;   // bytes read or passed so far, where the next read starts
  std::uint64_t data_end;  // past got_all: where the data there ends, at a hole or the end
};

// Fills up to count bytes; fewer only at the end of the file or after a read error,
// which is never retried.
static std::size_t read_block(message_source& src, unsigned char* into, std::size_t count) {
  if (src.stream != nullptr) {
    const std::size_t got = std::fread(into, 1, count, src.stream);
    src.ended = got < count;
    return got;
  }
  std::size_t got = 0;
  // The message is what the file held when it was opened: one that grows while it is
  // read is not read for ever, and reaching that size is its end without another call.
  // A read stops at a hole, which pass_hole goes past.
  const std::uint64_t end = src.got_all < src.data_end ? src.data_end : src.size;
  while (got < count && src.got_all < end) {
    const std::uint64_t left = end - src.got_all;
    const std::size_t want = left < count - got ? static_cast<std::size_t>(left) : count - got;
    const ssize_t n = read(src.fd, into + got, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      src.ended = true;
      break;
    }
    got += static_cast<std::size_t>(n);
    src.got_all += static_cast<std::uint64_t>(n);
  }
  if (src.got_all >= src.size) src.ended = true;
  return got;
}

// Goes past the hole at the read position, where the file system keeps one, and returns
// its size: bytes that read as zeros, and need not be read to be printed as zeros print.
// Where the file system tells nothing of holes, there are none and the file is read whole.
static std::uint64_t pass_hole(message_source& src) {
  if (src.fd < 0 || src.ended || src.got_all < src.data_end) return 0;
  src.data_end = src.size;
  const off_t data = lseek(src.fd, static_cast<off_t>(src.got_all), SEEK_DATA);
  if (data < 0 && errno != ENXIO) return 0;
  // ENXIO: nothing but a hole to the end of the file.
  const std::uint64_t start =
      data < 0 ? src.size : std::min(static_cast<std::uint64_t>(data), src.size);
  // Where the data ends; the look moves the file's offset, which goes back to the data.
  const off_t hole = data < 0 ? -1 : lseek(src.fd, data, SEEK_HOLE);
  if (hole > data) src.data_end = std::min(static_cast<std::uint64_t>(hole), src.size);
  if (data >= 0 && lseek(src.fd, data, SEEK_SET) != data) {
    src.ended = true;  // the next read would not be where the text goes on
    return 0;
  }
  const std::uint64_t passed = start - src.got_all;
  src.got_all = start;
  if (src.got_all >= src.size) src.ended = true;
  return passed;
}

static void convert_from(dump_run& run, message_source& src, const char* name) {
  // The header and the first block of text in one read: a small message is one call.
  if (src.stream == nullptr) {
    size_input(run, static_cast<std::size_t>(
                        std::min<std::uint64_t>(src.size, run.block_bytes + message_header_bytes)));
  } else {
    size_input(run, run.block_bytes);
  }
  std::size_t got = read_block(src, run.in_block, message_header_bytes + run.in_bytes);
  if (got < message_header_bytes) {
    report_fault(run, "Bad message ", name);
    return;
  }
  std::memcpy(run.header, run.in_block, message_header_bytes);
  if (run.header[type_byte] == 0) run.header[type_byte] = ' ';
  upper_case_run(run, from_user);
  upper_case_run(run, to_user);

  // The send line, built by hand: printf showed in the time of small messages. Each
  // field is printed up to its zero byte or its width.
  unsigned char line[128];
  std::size_t used = 0;
  const auto add = [&](const char* text, std::size_t offset = 0, std::size_t width = 0) {
    const std::size_t length = std::strlen(text);
    std::memcpy(line + used, text, length);
    used += length;
    const std::size_t shown = width > 0 ? strnlen(field(run, offset), width) : 0;
    std::memcpy(line + used, run.header + offset, shown);
    used += shown;
  };
  add("S", type_byte, 1);
  add(" ", to_user, 6);
  add(" < ", from_user, 6);
  add(" ");
  if (field_present(run, at_field)) {
    add("@ ", at_field, 6);
    add(" ");
  }
  if (field_present(run, dollar_field)) {
    add("$ ", dollar_field, 13);
    add(" ");
  }
  add("\n", subject, 47);
  add("\n");
  put_text(run, line, used);

  text_copy copy{};
  copy_text(run, copy, run.in_block + message_header_bytes, got - message_header_bytes);
  while (!src.ended) {
    skip_zeros(copy, pass_hole(src));
    got = read_block(src, run.in_block, run.in_bytes);
    copy_text(run, copy, run.in_block, got);
  }
  finish_text(run, copy);
  put_string(run, "\n/EX\n");
}

void convert_message(dump_run& run, std::FILE* in, const char* name) {
  message_source src{-1, in, false, 0, 0, 0};
  convert_from(run, src, name);
}

// What opening a name came to.
enum class open_result { opened, missing, link, bad };

// Opens name in the open folder for reading without following a link, and never
// blocks: a FIFO or a device that a race put under the name is refused by the check
// that follows.
static open_result open_plain_file(int folder_fd, const char* name, int& fd, std::uint64_t& size,
                                   const trust_run* bound) {
  fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return open_result::link;
    return errno == ENOENT || errno == ENOTDIR ? open_result::missing : open_result::bad;
  }
  struct stat st;
  // A run bounded by the folder's user reads only what that user could: not the sysop's
  // file that the board's user linked in.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (bound != nullptr && !user_may(bound->user, fd, st, 4))) {
    close(fd);
    fd = -1;
    return open_result::bad;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return open_result::opened;
}

// The kernel's own limit on links in one path.
static constexpr int max_link_hops = 40;

// The folder is often writable by the tosser's user while the export runs as the
// sysop: a link there may only name another message of the same folder, by a bare name
// (or ./NAME) read in that open folder, so that no rename can point it elsewhere.
static open_result open_message(int folder_fd, const char* name, int& fd, std::uint64_t& size,
                                const trust_run* bound) {
  open_result result = open_plain_file(folder_fd, name, fd, size, bound);
  char target[4096];
  for (int hop = 0; result == open_result::link; ++hop) {
    const ssize_t got = hop < max_link_hops
                            ? readlinkat(folder_fd, name, target, sizeof target - 1)
                            : -1;
    if (got <= 0) return open_result::bad;
    target[got] = '\0';
    const char* bare = std::strncmp(target, "./", 2) == 0 ? target + 2 : target;
    if (*bare == '\0' || std::strchr(bare, '/') != nullptr) return open_result::bad;
    std::memmove(target, bare, std::strlen(bare) + 1);
    name = target;
    result = open_plain_file(folder_fd, name, fd, size, bound);
    if (result == open_result::missing) return open_result::bad;  // a dangling link
  }
  return result;
}

static void convert_open_file(dump_run& run, int fd, std::uint64_t size, const char* name) {
  message_source src{fd, nullptr, false, size, 0, 0};
  convert_from(run, src, name);
  close(fd);
}

// Converts name, opened in the open folder, reported as path.
static void export_in_folder(dump_run& run, int folder_fd, const char* name, const char* path) {
  int fd = -1;
  std::uint64_t size = 0;
  if (open_message(folder_fd, name, fd, size, run.folders.bound) != open_result::opened) {
    report_fault(run, "Bad message ", path);
    return;
  }
  convert_open_file(run, fd, size, path);
}

static const char* last_part(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void export_message(dump_run& run, const char* path, const char* folder) {
  const int folder_fd = folder[0] != '\0' || run.folders.bound != nullptr
                            ? open_folder(folder, run.folders.bound)
                            : AT_FDCWD;
  if (folder_fd == -1) {
    report_fault(run, "Bad message ", path);
    return;
  }
  export_in_folder(run, folder_fd, last_part(path), path);
  if (folder_fd >= 0) close(folder_fd);
}

static bool has_wild_cards(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

// A name without wild cards: that file, or when it does not exist as written, the
// names of its folder that differ from it in case alone, as DOS users expect.
static void dump_literal(dump_run& run, const char* name, name_list& found) {
  const char* part = last_part(name);
  // One folder for the name and for the names that differ from it in case.
  const int folder_fd = enter_folder(run.folders, name, static_cast<std::size_t>(part - name));
  const std::string& folder = run.folders.folder;
  const int folder_errno = run.folders.error;
  int fd = -1;
  std::uint64_t size = 0;
  open_result result = open_result::missing;
  if (*part == '\0') {
    result = open_result::bad;  // a folder, named with its closing '/'
  } else if (folder_fd != -1) {
    result = open_message(folder_fd, part, fd, size, run.folders.bound);
  } else if (folder_errno != ENOENT && folder_errno != ENOTDIR) {
    result = open_result::bad;
  }
  if (result == open_result::opened) {
    convert_open_file(run, fd, size, name);
  } else if (result == open_result::bad) {
    report_fault(run, "Bad message ", name);
  } else {
    int error = folder_errno;
    if (folder_fd != -1) find_any_case(run.folders, part, found, error);
    if (error != 0) report_folder_error(run, folder, error);
    if (folder_fd == -1 || found.empty()) {
      report_fault(run, "None found", "");
    } else {
      std::string path;
      for (std::size_t i = 0; i < found.size(); ++i) {
        path.assign(folder).append(found[i]);
        export_in_folder(run, folder_fd, found[i], path.c_str());
      }
    }
  }
}

int dump_names(dump_run& run, int name_count, const char* const* names) {
  if (name_count <= 0) {
    print_usage(run);
  } else {
    dir_search search;
    name_list found;
    std::string path;
    for (int i = 0; i < name_count; ++i) {
      if (!has_wild_cards(names[i])) {
        dump_literal(run, names[i], found);
        continue;
      }
      const char* name = find_first(search, run.folders, names[i]);
      if (search.error != 0) report_folder_error(run, search.folder, search.error);
      if (name == nullptr) report_fault(run, "None found", "");
      for (; name != nullptr; name = find_next(search)) {
        // Opened in the folder the pattern named, and reported by that same path.
        path.assign(search.folder).append(name);
        export_in_folder(run, search.folder_fd, name, path.c_str());
      }
    }
  }
  flush_output(run);
  if (std::fflush(run.out) != 0 || std::ferror(run.out)) run.out_failed = true;
  return run.options.strict && (run.faulted || run.out_failed) ? 1 : 0;
}

// data_files.cpp - creates the temp, ident and user files when they are missing.
#include "datafiles/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "datafiles/user_record.h"
#include "io/dos_handles.h"
#include "io/path_trust.h"
#include "io/run_signals.h"
#include "io/terminal_text.h"
#include "layout/file_table.h"
#include "sections/compile_run.h"
#include "source/string_area.h"

static const char* file_name(compile_run& run, std::size_t entry) {
  const std::uint16_t offset = run.header.file_table[entry].name_offset;
  if (offset == 0 || offset >= string_area_bytes) return "";
  const char* name = reinterpret_cast<const char*>(area_at(run, offset));
  // A name that runs to the end of the area without its NUL names nothing.
  if (strnlen(name, string_area_bytes - offset) == string_area_bytes - offset) return "";
  return name;
}

// Prints the failure line, and a reason on standard error when the rule gave one; stops.
[[noreturn]] static void cannot_open(compile_run& run, const char* name, const char* failure_format,
                                     const std::string& why) {
  if (!why.empty()) {
    std::fprintf(stderr, "zqksetup: not opening %s: %s\n", terminal_text(name).c_str(),
                 terminal_text(why).c_str());
  }
  std::fprintf(run.out, failure_format, name);
  stop_run(1);
}

// The name is recorded together with the file, so a signal takes back only what we made.
static bool record_created(data_file_state& state, int fd, int folder_fd, bool owned,
                           const char* name) {
  const std::size_t length = std::strlen(name);
  if (fd < 0 || length >= sizeof state.created_name) return false;
  state.handle = fd;
  state.folder_fd = folder_fd;
  state.folder_owned = owned;
  std::memcpy(state.created_name, name, length + 1);
  return true;
}

// Once the name is no longer to be taken back: cleared first, in one byte, so that a signal
// from here on finds nothing to remove and never reaches a descriptor being closed.
static void release_created(data_file_state& state) {
  state.created_name[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (state.folder_owned) close(state.folder_fd);
  state.folder_fd = AT_FDCWD;
  state.folder_owned = false;
  state.folder_known = false;
}

void note_rule_state(foreseen_data_file& file, const trust_run& trust) {
  file.have_user = trust.have_user;
  file.dropped = trust.dropped;
  file.limited = trust.limited;
  file.user = trust.user.uid;
}

// Whether the rule still stands where it stood when file was walked: no user taken or
// become since, so what was found as one is not used as another.
static bool same_rule(const foreseen_data_file& file, const trust_run& trust) {
  return file.have_user == trust.have_user && file.dropped == trust.dropped &&
         file.limited == trust.limited && file.user == trust.user.uid;
}

// The check's walk of this very name, when the step would walk it so now, or judged by a
// user who could search every folder on its way where the step judges by no one; else none.
static foreseen_data_file* foreseen_walk(foreseen_data_files* foreseen, std::size_t order,
                                         const char* name, const user_ids* judged,
                                         const trust_run& trust) {
  // A file made since, by this step under another name or by another run, may be what
  // the name now leads to: the exclusive create finds it, as an existing file.
  if (foreseen == nullptr) return nullptr;
  foreseen_data_file& file = foreseen->file[order];
  if (!file.walked || file.name != name || !same_rule(file, trust)) return nullptr;
  if (file.judged != judged && (judged != nullptr || !file.walk.reachable)) return nullptr;
  return &file;
}

// The rule's way: the name walked from the current folder, its folder judged, the file
// made in that folder and nowhere else.
static bool open_new_judged(compile_run& run, const char* name, const char* failure_format,
                            foreseen_data_file* known) {
  trust_run& trust = *run.trust;
  path_walk walked;
  path_walk& place = known != nullptr ? known->walk : walked;
  // A data file is never reached through a link of its own name, as it never was.
  if (known == nullptr &&
      !walk_path(trust.cwd, name, place, trust.limited ? &trust.user : nullptr, false)) {
    cannot_open(run, name, failure_format, place.error == EIO ? place.why : "");
  }
  if (place.exists && S_ISDIR(place.st.st_mode)) cannot_open(run, name, failure_format, "");
  // The folder is written to, or the file opened for writing: its controllers must be the
  // run's, and a run that must drop does it here, before the first byte.
  if (!before_write(trust, place, name)) cannot_open(run, name, failure_format, "");
  if (!place.exists) {
    // The folder stays with the file until it is whole, for a signal to take the name back:
    // the walk's own descriptor passes to the step, the current folder's is borrowed, as it
    // outlives the step.
    const sigset_t saved = hold_signals();
    const int fd = openat(place.folder, place.name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    const bool made = record_created(run.data_files, fd, place.folder, !place.folder_borrowed,
                                     place.name.c_str());
    if (made && !place.folder_borrowed) place.folder = -1;
    release_signals(saved);
    if (made) {
      // The walk knows which folder it is: the last of the folders it went through.
      data_file_state& state = run.data_files;
      state.folder_known = !place.chain.empty();
      if (state.folder_known) state.folder_id = place.chain.back();
      return true;
    }
    const int error = errno;
    if (fd >= 0) {
      unlinkat(place.folder, place.name.c_str(), 0);
      close(fd);
    }
    // Another run, or an earlier name of this step, made it first: it is then an existing
    // file like any other.
    if (fd >= 0 || error != EEXIST) cannot_open(run, name, failure_format, "");
    place.target = openat(place.folder, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (place.target < 0 || fstat(place.target, &place.st) != 0) {
      cannot_open(run, name, failure_format, "");
    }
    // Not the file the check opened.
    if (known != nullptr) known->opens = false;
  }
  // It exists: a plain file that at least opens for reading and writing. A FIFO or device
  // under the board's name is never opened.
  if (!S_ISREG(place.st.st_mode)) cannot_open(run, name, failure_format, "");
  // The check opened it a moment ago, as the run still is: it opens.
  if (known != nullptr && known->opens && same_rule(*known, trust)) return false;
  const int existing = open_walked(place, O_RDWR | O_NONBLOCK);
  if (existing < 0) cannot_open(run, name, failure_format, "");
  dos_close(existing);
  return false;
}

// Creates a missing file and keeps it open, remembering it until it is complete.
// False if the file exists; prints the failure line and stops if it cannot be opened.
// order is the file's place in the step, for what the check found of it.
static bool open_new_file(compile_run& run, const char* name, const char* failure_format,
                          foreseen_data_files* foreseen, std::size_t order) {
  if (run.trust != nullptr) {
    foreseen_data_file* known = foreseen_walk(foreseen, order, name,
                                              run.trust->limited ? &run.trust->user : nullptr,
                                              *run.trust);
    const bool made = open_new_judged(run, name, failure_format, known);
    if (known != nullptr) {
      known->walk.close_all();
      known->walked = false;
    }
    return made;
  }
  data_file_state& state = run.data_files;
  {
    const sigset_t saved = hold_signals();
    const bool made =
        record_created(state, dos_create(name, dos_normal_file), AT_FDCWD, false, name);
    release_signals(saved);
    if (made) return true;
  }
  // It exists (or cannot be made): it must at least open for reading and writing.
  const int existing = dos_open(name, dos_read_write);
  if (existing < 0) cannot_open(run, name, failure_format, "");
  dos_close(existing);
  return false;
}

// Whether the folder noted as i is the one with this identity; looked up once, when first
// asked. A folder that cannot be looked at is taken for another.
static bool noted_is(data_file_state& state, int i, const file_id& folder) {
  if (!state.unsynced_known[i]) {
    struct stat st {};
    if (fstat(state.unsynced_folder[i], &st) != 0) return false;
    state.unsynced_id[i] = id_of(st);
    state.unsynced_known[i] = true;
  }
  return state.unsynced_id[i] == folder;
}

static bool note_folder(compile_run& run, int folder_fd, const file_id* known,
                        const char* failure) {
  data_file_state& state = run.data_files;
  file_id folder{};
  if (known != nullptr) {
    folder = *known;
  } else if (run.trust != nullptr && folder_fd >= 0 && folder_fd == run.trust->cwd.folder) {
    // The current folder's own descriptor, open for the whole run: its walk knows it.
    folder = id_of(run.trust->cwd.st);
    known = &folder;
  }
  // The first folder noted has none to be compared with.
  if (known == nullptr && state.unsynced_count > 0) {
    struct stat st {};
    if (fstatat(folder_fd, ".", &st, 0) != 0) return false;
    folder = id_of(st);
  }
  for (int i = 0; i < state.unsynced_count; ++i)
    if (noted_is(state, i, folder)) return true;
  if (state.unsynced_count >= 4) return dos_sync_folder_at(folder_fd);
  // Opened now as its sync will need it; a folder that may not be read keeps a copy of the
  // descriptor, and its sync fails at the end as it would have.
  int copy = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool opened = copy >= 0;
  if (!opened) copy = fcntl(folder_fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return dos_sync_folder_at(folder_fd);
  const int i = state.unsynced_count++;
  state.unsynced_folder[i] = copy;
  state.unsynced_open[i] = opened;
  state.unsynced_known[i] = known != nullptr || i > 0;
  state.unsynced_id[i] = folder;
  state.unsynced_failure[i] = failure;
  return true;
}

bool note_new_name(compile_run& run, int folder_fd, const char* failure) {
  return note_folder(run, folder_fd, nullptr, failure);
}

bool note_new_name(compile_run& run, int folder_fd, const file_id& folder, const char* failure) {
  return note_folder(run, folder_fd, &folder, failure);
}

void sync_new_names(compile_run& run) {
  data_file_state& state = run.data_files;
  for (int i = 0; i < state.unsynced_count; ++i) {
    const int fd = state.unsynced_folder[i];
    state.unsynced_folder[i] = -1;
    // A copy of a descriptor is opened for its sync only now, as it was noted.
    const bool opened = state.unsynced_open[i];
    const bool synced = opened ? dos_sync_close_folder(fd) : dos_sync_folder_at(fd);
    if (!opened) close(fd);
    if (!synced) {
      const char* failure = state.unsynced_failure[i];
      forget_new_names(run);
      fatal_error(run, failure);
    }
  }
  forget_new_names(run);
}

void forget_new_names(compile_run& run) {
  data_file_state& state = run.data_files;
  for (int i = 0; i < state.unsynced_count; ++i)
    if (state.unsynced_folder[i] >= 0) close(state.unsynced_folder[i]);
  state.unsynced_count = 0;
}

// The folder that holds name, for a path descriptor; -1 when it cannot be opened.
static int folder_of(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const std::string folder =
      slash == nullptr ? "." : std::string(name, slash == name ? 1 : static_cast<std::size_t>(slash - name));
  return openat(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Closes the file being made; once closed whole, with its bytes on the disk, it is no
// longer taken back on failure. Its name reaches the disk with its folder's one sync at the
// end, which failure is the line of.
static bool close_new_file(compile_run& run, const char* failure) {
  data_file_state& state = run.data_files;
  // Synced with no signal held, so an interrupt is not kept waiting on the disk; until the
  // name is released below, a signal takes the file back.
  bool closed = dos_sync_close(state.handle);
  state.handle = -1;
  if (closed && state.folder_fd == AT_FDCWD) {
    const int folder = folder_of(state.created_name);
    closed = folder >= 0 && note_new_name(run, folder, failure);
    if (folder >= 0) close(folder);
  } else if (closed) {
    closed = state.folder_known ? note_new_name(run, state.folder_fd, state.folder_id, failure)
                                : note_new_name(run, state.folder_fd, failure);
  }
  if (closed) release_created(state);
  return closed;
}

static void make_temp_file(compile_run& run, foreseen_data_files* foreseen) {
  const char* name = file_name(run, temp_file_entry);
  if (!open_new_file(run, name, "failed to open file %s\n", foreseen, 0)) return;
  std::fprintf(run.out, "Creating a NEW temp file..%s\n", name);
  flush_report(run);
  if (!close_new_file(run, "Cannot write temp file")) fatal_error(run, "Cannot write temp file");
}

static void make_ident_file(compile_run& run, foreseen_data_files* foreseen) {
  const char* name = file_name(run, ident_file_entry);
  if (!open_new_file(run, name, "failed to open ident %s\n", foreseen, 1)) return;
  std::fprintf(run.out, "Creating a NEW ident file. (AND FILLING PLEASE WAIT).%s\n", name);
  flush_report(run);
  // kilobytes x 8 records of 125 zero bytes, written at once.
  const std::uint64_t bytes = ident_file_bytes(run.header.ident_file_kilobytes);
  static const char failure[] = "Sorry couldnt fill ident file";
  if (!dos_write_zeros_at(run.data_files.handle, 0, bytes) || !close_new_file(run, failure)) {
    // A short ident file would be kept by every later run; the stop takes it back.
    fatal_error(run, failure);
  }
  // The parenthesis after the newline is what the board's users have always seen.
  std::fputs("..OK filled ident\n)", run.out);
}

static void make_user_file(compile_run& run, foreseen_data_files* foreseen) {
  const char* name = file_name(run, user_file_entry);
  if (!open_new_file(run, name, "failed to open file %s\n", foreseen, 2)) return;
  std::fprintf(run.out, "\nCreating a NEW user file..%s\n", name);
  flush_report(run);
  // The header and every record, written at once: a short write is a failure all the same.
  unsigned char records[user_record_bytes * (1 + std::size(initial_users))];
  make_user_file_header(records);
  unsigned char* next = records + user_record_bytes;
  for (const initial_user& user : initial_users) {
    make_user_record(run, user.call, user.level);
    std::memcpy(next, run.user_record, user_record_bytes);
    next += user_record_bytes;
  }
  const bool whole = dos_write(run.data_files.handle, records, sizeof records) == sizeof records;
  if (!whole || !close_new_file(run, "Cannot write user file")) {
    // The board must never see a short user file; the stop takes it back.
    fatal_error(run, "Cannot write user file");
  }
}

// The one owner of a file being made: however the step ends, by a refusal, a closed
// report or a failed write, a file not yet closed whole is closed and removed. Files that
// existed are never touched.
class unfinished_file_owner {
 public:
  explicit unfinished_file_owner(data_file_state& state) : state_(state) {}
  unfinished_file_owner(const unfinished_file_owner&) = delete;
  unfinished_file_owner& operator=(const unfinished_file_owner&) = delete;
  ~unfinished_file_owner() {
    if (state_.handle >= 0) dos_close(state_.handle);
    state_.handle = -1;
    if (state_.created_name[0] == '\0') return;
    // Removed and forgotten as one: a signal between the two would remove the name once
    // more, and by then it may be another run's file.
    const sigset_t saved = hold_signals();
    unlinkat(state_.folder_fd, state_.created_name, 0);
    release_created(state_);
    release_signals(saved);
  }

 private:
  data_file_state& state_;
};

void make_data_files(compile_run& run, foreseen_data_files* foreseen) {
  const unfinished_file_owner owner(run.data_files);
  make_temp_file(run, foreseen);
  make_ident_file(run, foreseen);
  make_user_file(run, foreseen);
  // One sync of each folder for all its new names, the compiled file's among them.
  sync_new_names(run);
}

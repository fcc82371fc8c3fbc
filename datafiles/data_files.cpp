// data_files.cpp - creates the temp, ident and user files when they are missing.
#include "datafiles/data_files.h"

#include <cstdio>
#include <cstring>

#include "io/dos_handles.h"
#include "layout/file_table.h"
#include "datafiles/user_record.h"
#include "io/run_signals.h"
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

// Creates a missing file and keeps it open, remembering it until it is complete.
// False if the file exists; prints the failure line and stops if it cannot be opened.
static bool open_new_file(compile_run& run, const char* name, const char* failure_format) {
  data_file_state& state = run.data_files;
  const std::size_t length = std::strlen(name);
  if (length < sizeof state.created_name) {
    // The name is recorded together with the file, so a signal takes back only what we made.
    const sigset_t saved = hold_signals();
    state.handle = dos_create(name, dos_normal_file);
    if (state.handle >= 0) std::memcpy(state.created_name, name, length + 1);
    release_signals(saved);
    if (state.handle >= 0) return true;
  }
  // It exists (or cannot be made): it must at least open for reading and writing.
  const int existing = dos_open(name, dos_read_write);
  if (existing < 0) {
    std::fprintf(run.out, failure_format, name);
    stop_run(1);
  }
  dos_close(existing);
  return false;
}

// Closes the file being made; once closed whole, with its bytes and its name on the disk,
// it is no longer taken back on failure.
static bool close_new_file(compile_run& run) {
  data_file_state& state = run.data_files;
  // Synced before signals are held, so an interrupt is not kept waiting on the disk.
  const bool closed = dos_sync_close(state.handle) && dos_sync_folder(state.created_name);
  const sigset_t saved = hold_signals();
  state.handle = -1;
  if (closed) state.created_name[0] = '\0';
  release_signals(saved);
  return closed;
}

static bool write_user_record(compile_run& run, const unsigned char* record) {
  return dos_write(run.data_files.handle, record, user_record_bytes) == user_record_bytes;
}

static void make_temp_file(compile_run& run) {
  const char* name = file_name(run, temp_file_entry);
  if (!open_new_file(run, name, "failed to open file %s\n")) return;
  std::fprintf(run.out, "Creating a NEW temp file..%s\n", name);
  flush_report(run);
  if (!close_new_file(run)) fatal_error(run, "Cannot write temp file");
}

static void make_ident_file(compile_run& run) {
  const char* name = file_name(run, ident_file_entry);
  if (!open_new_file(run, name, "failed to open ident %s\n")) return;
  std::fprintf(run.out, "Creating a NEW ident file. (AND FILLING PLEASE WAIT).%s\n", name);
  flush_report(run);
  // kilobytes x 8 records of 125 zero bytes, written at once.
  const std::uint64_t bytes = ident_file_bytes(run.header.ident_file_kilobytes);
  if (!dos_write_zeros(run.data_files.handle, bytes) || !close_new_file(run)) {
    // A short ident file would be kept by every later run; the stop takes it back.
    fatal_error(run, "Sorry couldnt fill ident file");
  }
  // The parenthesis after the newline is what the board's users have always seen.
  std::fputs("..OK filled ident\n)", run.out);
}

static void make_user_file(compile_run& run) {
  const char* name = file_name(run, user_file_entry);
  if (!open_new_file(run, name, "failed to open file %s\n")) return;
  std::fprintf(run.out, "\nCreating a NEW user file..%s\n", name);
  flush_report(run);
  unsigned char header[user_record_bytes];
  make_user_file_header(header);
  bool whole = write_user_record(run, header);
  for (const initial_user& user : initial_users) {
    make_user_record(run, user.call, user.level);
    whole = whole && write_user_record(run, run.user_record);
  }
  if (!whole || !close_new_file(run)) {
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
    if (state_.created_name[0] != '\0') dos_delete(state_.created_name);
    state_.created_name[0] = '\0';
  }

 private:
  data_file_state& state_;
};

void make_data_files(compile_run& run) {
  const unfinished_file_owner owner(run.data_files);
  make_temp_file(run);
  make_ident_file(run);
  make_user_file(run);
}

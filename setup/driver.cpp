// driver.cpp - the run of zqksetup: old-file check, compile, write, data files.
#include "setup/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "datafiles/data_files.h"
#include "sections/device_types.h"
#include "sections/general_settings.h"
#include "sections/messages.h"
#include "sections/ports.h"
#include "sections/swop_table.h"
#include "sections/time_events.h"
#include "setup/area_records.h"
#include "setup/check.h"
#include "setup/setup_run.h"
#include "source/dos_text.h"
#include "source/string_area.h"

static constexpr char default_source_name[] = "ZQK.CNF";
static constexpr char default_output_name[] = "ZQKCNF.BIN";

void start_run(setup_run& run) {
  std::memcpy(run.source_name, default_source_name, sizeof default_source_name);
  run.output_name = default_output_name;
  run.header = config_header{};
  std::memset(run.old_header, 0, sizeof run.old_header);
  run.area_used = 1;
  run.id_counter = 0xFFFFFFFFu;
  run.random_state = 1;
  run.data_files.handle = -1;

  run.string_area = static_cast<unsigned char*>(std::calloc(string_area_bytes, 1));
  if (run.string_area == nullptr) fatal_error(run, "Not enough memory");
  run.user_record = static_cast<unsigned char*>(std::calloc(user_record_bytes, 1));
  if (run.user_record == nullptr) fatal_error(run, "not enough mem");
}

void finish_run(setup_run& run) {
  close_sources(run);
  if (run.temp_output != nullptr) {
    std::fclose(run.temp_output);
    run.temp_output = nullptr;
  }
  if (run.temp_output_name[0] != '\0') {
    unlink(run.temp_output_name);
    run.temp_output_name[0] = '\0';
  }
  abandon_data_files(run);
  std::free(run.string_area);
  run.string_area = nullptr;
  std::free(run.user_record);
  run.user_record = nullptr;
}

// Refuses to replace a file whose board still holds unconverted mail.
static void check_old_output(setup_run& run) {
  std::FILE* old = std::fopen(run.output_name, "rb");
  if (old == nullptr) return;
  const bool whole = std::fread(run.old_header, config_header_bytes, 1, old) == 1;
  std::fclose(old);
  if (whole && run.old_header[header_offset::unconverted_mail] != 0) {
    fatal_error(run, "There is still unconverted mail in old file\n");
  }
}

void compile_source(setup_run& run, char* source_name) {
  open_source(run, source_name);
  run.input_exhausted = false;
  // The comment character is the main file's first byte, consumed before line 1 is read.
  run.comment_char = static_cast<unsigned char>(dos_text_getc(run.include_stack[0].file));

  parse_ports(run);
  parse_general_settings(run);
  parse_time_events(run);
  parse_swop_table(run);
  parse_device_types(run);
  parse_messages(run);

  reserve_working_tables(run);
  run.header.preset_long = 128;
}

void reserve_working_tables(setup_run& run) {
  config_header& h = run.header;
  std::size_t all_tables = 0;
  for (const working_table& table : working_tables) all_tables += working_table_bytes(h, table);
  area_need_last(run, all_tables);
  for (const working_table& table : working_tables) {
    h.*table.offset = area_reserve(run, working_table_bytes(h, table));
  }
}

void complete_header(setup_run& run) {
  config_header& h = run.header;
  h.format_version = format_version_value;
  h.preset_byte = 1;
  h.preset_word = 1;
  h.header_size = static_cast<std::uint16_t>(config_header_bytes);
  h.area_size = run.area_used;
}

// Mode for the new file: that of the file it replaces, else what a plain creation gives.
static void match_replaced_file(int fd, const char* output_name) {
  struct stat old {};
  if (stat(output_name, &old) == 0 && S_ISREG(old.st_mode)) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the mode below still lets the board read it.
    }
    fchmod(fd, old.st_mode & 07777);
    return;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

// The file the output name stands for: a symbolic link is followed, so a board that
// links ZQKCNF.BIN into its own folder gets the new file and keeps its link.
static const char* output_target(setup_run& run, char (&resolved)[path_bytes]) {
  struct stat link {};
  if (lstat(run.output_name, &link) == 0 && S_ISLNK(link.st_mode) &&
      realpath(run.output_name, resolved) != nullptr) {
    return resolved;
  }
  return run.output_name;
}

void write_config_file(setup_run& run) {
  char resolved[path_bytes];
  const char* target = output_target(run, resolved);
  // Written beside the output and renamed over it, so a failed write leaves the old file whole.
  const int written =
      std::snprintf(run.temp_output_name, sizeof run.temp_output_name, "%s.XXXXXX", target);
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof run.temp_output_name) {
    run.temp_output_name[0] = '\0';
    fatal_error(run, "Cannot open write file");
  }
  const int fd = mkstemp(run.temp_output_name);
  if (fd < 0) {
    run.temp_output_name[0] = '\0';
    fatal_error(run, "Cannot open write file");
  }
  match_replaced_file(fd, target);
  run.temp_output = fdopen(fd, "wb");
  if (run.temp_output == nullptr) {
    close(fd);
    fatal_error(run, "Cannot open write file");
  }

  unsigned char record[config_header_bytes];
  encode_config_header(run.header, record);
  if (std::fwrite(record, config_header_bytes, 1, run.temp_output) != 1 ||
      std::fflush(run.temp_output) != 0) {
    fatal_error(run, "error writing 1");
  }
  const std::size_t area_bytes = run.header.area_size;
  if (std::fwrite(run.string_area, area_bytes, 1, run.temp_output) != 1 ||
      std::fflush(run.temp_output) != 0 || fsync(fileno(run.temp_output)) != 0) {
    fatal_error(run, "error writing 2");
  }
  std::FILE* done = run.temp_output;
  run.temp_output = nullptr;
  if (std::fclose(done) != 0) fatal_error(run, "error writing 2");
  if (std::rename(run.temp_output_name, target) != 0) {
    fatal_error(run, "Cannot open write file");
  }
  run.temp_output_name[0] = '\0';
}

// Reports that cannot reach their reader stop the run before the next file is touched,
// so a full or closed standard output never passes for a quiet success.
static void check_output(setup_run& run) {
  if (std::fflush(run.out) != 0 || std::ferror(run.out)) stop_run(1);
}

static void print_closing_lines(setup_run& run) {
  std::fputs("\nFile successfully converted to be used with ZQKNET BBS\n", run.out);
  std::fputs("Remember this project will only succeed with your support/comments\n", run.out);
  std::fputs("\nBest 73's Tamsel\n", run.out);
}

int run_zqksetup(setup_run& run, int argc, char** argv) {
  int status = 0;
  try {
    start_run(run);
    if (argc > 1) {
      const std::size_t length = std::strlen(argv[1]);
      if (length >= sizeof run.source_name) {
        std::fprintf(run.out, "Error opening file named %s\n", argv[1]);
        fatal_error(run, "Cannot open a file");
      }
      std::memcpy(run.source_name, argv[1], length + 1);
    }
    if (argc > 2) run.output_name = argv[2];
    run.start_time = static_cast<std::uint32_t>(std::time(nullptr));

    // A check replaces nothing, so the unconverted mail of the old file does not stop it.
    if (!run.check_only) check_old_output(run);
    compile_source(run, run.source_name);
    complete_header(run);
    check_output(run);
    if (run.check_only) {
      check_data_files(run);
      stop_run(0);
    }
    write_config_file(run);
    check_output(run);
    make_data_files(run);
    print_closing_lines(run);
  } catch (const fatal_stop& stop) {
    status = stop.status;
  }
  finish_run(run);
  if (std::fflush(run.out) != 0 || std::ferror(run.out)) status = 1;
  return status;
}

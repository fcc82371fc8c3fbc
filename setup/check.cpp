// check.cpp - a run that compiles and writes nothing: --check and --explain.
#include "setup/check.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "layout/file_table.h"
#include "setup/setup_run.h"
#include "diagnostics/diagnostics.h"
#include "source/string_area.h"

bool start_checking(setup_run& run, bool explain) {
  run.check_only = true;
  run.report = std::make_unique<diagnostics>();
  diag_of(run)->err = stderr;
  if (explain) {
    diag_of(run)->explain = run.out;
    run.out = std::fopen("/dev/null", "w");
    if (run.out == nullptr) {
      std::perror("zqksetup: /dev/null");
      return false;
    }
  }
  return true;
}

// "1 warning", "2 warnings", "no errors": a count, and its noun in the plural unless one.
static std::string counted(unsigned count, const char* noun) {
  if (count == 0) return std::string("no ") + noun + "s";
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

int finish_check(setup_run& run, const char* source_name, int status, bool strict) {
  const unsigned warnings = diag_of(run) ? diag_of(run)->warning_count : 0;
  // The run stops at its first error, so there is one at most. The warnings are named
  // only when there are some: after a failure the error is the news.
  std::string summary = source_name;
  summary += ": ";
  if (warnings > 0) summary += counted(warnings, "warning") + ", ";
  summary += counted(status == 0 ? 0 : 1, "error");
  if (status == 0 && strict && warnings > 0) {
    summary += "; --strict fails the check on a warning";
    status = 1;
  }
  std::fflush(run.out);
  std::fprintf(diag_of(run) ? diag_of(run)->err : stderr, "%s\n", summary.c_str());
  return status;
}

void stop_checking(setup_run& run) {
  diag_finish(run);
  if (diag_of(run) && diag_of(run)->explain != nullptr && run.out != nullptr) {
    std::fclose(run.out);
    run.out = nullptr;
  }
  run.report.reset();
}

void check_data_files(setup_run& run) {
  if (!diag_of(run) || !diag_of(run)->ident_size_known) return;
  const std::uint16_t offset = run.header.file_table[ident_file_entry].name_offset;
  if (offset == 0 || offset >= run.area_used) return;
  const char* name = reinterpret_cast<const char*>(area_at(run, offset));
  struct stat st {};
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Only the size comes from the source: an existing ident file is never resized.
  const auto wanted = static_cast<long long>(ident_file_bytes(run.header.ident_file_kilobytes));
  if (st.st_size == wanted) return;
  diag_warning(run, diag_of(run)->ident_size_place,
               std::string("the ident file ") + name + " exists with " +
                   std::to_string(st.st_size) + " bytes, not the " + std::to_string(wanted) +
                   " this source sets; an existing ident file is never resized");
}

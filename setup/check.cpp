// check.cpp - a run that compiles and writes nothing: --check and --explain.
#include "setup/check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "io/path_trust.h"
#include "layout/file_table.h"
#include "setup/output_file.h"
#include "setup/setup_run.h"
#include "source/string_area.h"

bool start_checking(setup_run& run, bool check_only, bool explain) {
  run.check_only = check_only;
  // A check tells every error it can reach, as gcc does; a plain run stops at the first.
  run.read_past_values = check_only && !explain;
  run.report = std::make_unique<diagnostics>();
  diag_of(run)->err = stderr;
  if (explain) {
    diag_of(run)->explain = run.out;
    run.out = std::fopen("/dev/null", "w");
    if (run.out == nullptr) {
      std::fprintf(stderr, "zqksetup: /dev/null: %s\n", std::strerror(errno));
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

int finish_check(setup_run& run, const char* source_name, int status, bool check, bool strict) {
  const unsigned warnings = diag_of(run) ? diag_of(run)->warning_count : 0;
  unsigned errors = diag_of(run) ? diag_of(run)->error_count : 0;
  // A plain run that told nothing says nothing, as gcc does.
  if (!check && warnings == 0 && errors == 0) return status;
  if (status != 0 && errors == 0) errors = 1;
  // The warnings are named only when there are some: after a failure the errors are the news.
  std::string summary = diag_of(run) ? named(*diag_of(run), source_name) : std::string(source_name);
  summary += ": ";
  if (warnings > 0) summary += counted(warnings, "warning") + ", ";
  summary += counted(errors, "error");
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

void foresee_refusals(setup_run& run, trust_run& trust) {
  trust.foreseen = [&run](const std::string& what, const std::string& way_out) {
    if (run.refusal_place != nullptr) diag_error_at(run, *run.refusal_place, what);
    else diag_file_error(run, "", what);
    if (!way_out.empty()) diag_help(run, way_out);
  };
}

bool check_output(setup_run& run) {
  // The rule first, as the run asks it before its first write.
  if (!output_allowed(run)) return false;
  output_told told;
  const bool fine = foresee_output(run, told);
  if (told.refused != nullptr) {
    diag_file_error(run, "", std::string("not writing ") + run.output_name + ": " + told.refused);
  } else if (!fine) {
    diag_file_error(run, run.output_name, "Cannot open write file: " + told.why);
  }
  if (!told.replaced_by.empty()) {
    diag_file_note(run, run.output_name,
                   "root owns it; the run replaces it by a file of " + told.replaced_by);
  }
  return fine;
}

// An existing ident file of another size than the source sets: warned, since it stays.
// Told from the name's walk, so only of a file the run's user could find there itself.
static void check_ident_size(setup_run& run, const std::string& name, const path_walk& walk) {
  if (!diag_of(run)->ident_size_known) return;
  if (!walk.exists || !walk.reachable || !S_ISREG(walk.st.st_mode)) return;
  // Only the size comes from the source: an existing ident file is never resized.
  const auto wanted = static_cast<long long>(ident_file_bytes(run.header.ident_file_kilobytes));
  if (walk.st.st_size == wanted) return;
  diag_warning(run, diag_of(run)->ident_size_place,
               "the ident file " + name + " exists with " + std::to_string(walk.st.st_size) +
                   " bytes, not the " + std::to_string(wanted) +
                   " this source sets; an existing ident file is never resized");
}

// The folder a new file of this name is made in, as a name of its own.
static std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// A new file's folder that is not there, with the way out.
static void no_folder(setup_run& run, const source_place& place, const std::string& what,
                      const std::string& folder) {
  diag_error_at(run, place, what + " cannot be made: there is no folder " + folder);
  diag_help(run, "make the folder first (mkdir " + folder + "), or name one that exists");
}

// What the check learnt of a folder that a new data file would be made in, each folder
// once, as the data files most often share one: its names (listed for names in another
// case, when first needed), and whether the user judged by may make and list names there.
struct folder_seen {
  file_id id;
  bool listed = false;
  std::vector<std::string> names;
  struct rights {
    bool judged;  // as a user (uid), else as the run itself
    uid_t uid;
    bool make, list;
  };
  std::vector<rights> asked;
};
using folders_seen = std::vector<folder_seen>;

// The names in the folder open as folder_fd (O_PATH will do), read straight from the
// kernel where it can be asked so: a single pass needs no stream. Through syscall, which the
// programs import anyway, as a new import costs each run its look-up. A read that fails
// ends the list there, as readdir would. Never inlined: its buffer is on the stack only
// while a folder is listed.
[[gnu::noinline]] static void list_names(int folder_fd, std::vector<std::string>& names) {
  // Opened through the walk's own descriptor: the very folder walked. A look for a slip is
  // no use of the folder, so its access time stays where the owner may keep it so: after the
  // compiled file's rename that update would join the next file's sync, and cost it more
  // than the look itself.
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
  int fd = openat(folder_fd, ".", flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = openat(folder_fd, ".", flags);
  if (fd < 0) return;
#ifdef SYS_getdents64
  alignas(dirent64) char buffer[4096];
  for (long got; (got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      names.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  close(fd);
#else
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
#endif
}

// The folder a walk ended in, as seen before or now; nullptr when it cannot be looked at.
// The walk knows which folder it is: the last of those it went through.
static folder_seen* seen_folder(folders_seen& seen, const path_walk& walk, struct stat& folder,
                                bool& looked) {
  looked = false;
  file_id id{};
  if (walk.chain.empty()) {
    if (fstat(walk.folder, &folder) != 0) return nullptr;
    looked = true;
    id = id_of(folder);
  } else {
    id = walk.chain.back();
  }
  for (folder_seen& f : seen)
    if (f.id == id) return &f;
  seen.emplace_back();
  seen.back().id = id;
  return &seen.back();
}

// Whether as (or the run, when as is none) may make a file in the folder the walk ended in,
// and list its names; asked once for each folder and user.
static const folder_seen::rights* folder_rights(folder_seen& f, const path_walk& walk,
                                                const user_ids* as, struct stat& folder,
                                                bool looked) {
  for (const folder_seen::rights& r : f.asked)
    if (r.judged == (as != nullptr) && (as == nullptr || r.uid == as->uid)) return &r;
  folder_seen::rights r{as != nullptr, as != nullptr ? as->uid : 0, false, false};
  if (as != nullptr) {
    if (looked || fstat(walk.folder, &folder) == 0) {
      r.make = user_may(*as, walk.folder, folder, 3);
      r.list = r.make && user_may(*as, walk.folder, folder, 4);
    }
  } else {
    // The folder asked as "." of itself: an empty name needs faccessat2, which a kernel
    // before 5.8 lacks.
    r.make = faccessat(walk.folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
    r.list = true;
  }
  f.asked.push_back(r);
  return &f.asked.back();
}

// A new, empty file beside one whose name differs only in case is most often a slip.
static void warn_other_case(setup_run& run, const source_place& place, const char* role,
                            const std::string& name, folder_seen& folder, const path_walk& walk) {
  if (!folder.listed) list_names(walk.folder, folder.names);
  folder.listed = true;
  const std::string other = other_case_among(folder.names, name.c_str());
  if (!other.empty()) {
    diag_warning(run, place,
                 "there is no " + name + ", so the run makes a new, empty " + role +
                     "; did you mean " + other + "?");
  }
}

// What the data-file step will meet with name: nothing to say, a file that is made where
// one in another case was meant, or a failure, which the run would only meet after
// replacing the compiled file. Says it at the file-table line; true when the step fails.
// The name is walked as the step walks it, and what may be done there judged as the user
// the run acts as, so that a check run as root tells no more than that user could find out.
// With keep, the walk and what the open found are left there for the step.
static bool predict_data_file(setup_run& run, std::size_t entry, const char* role,
                              const std::string& name, foreseen_data_file* keep,
                              folders_seen& seen) {
  const source_place& place = diag_of(run)->file_table_places[entry];
  const bool ident = entry == ident_file_entry;
  trust_run& trust = *run.trust;
  const auto acting_as = [&trust]() -> const user_ids* {
    return trust.have_user || trust.limited ? &trust.user : nullptr;
  };
  // A check's refusal below may decide whom the run acts as; the size is told before it,
  // judged as the run acts now.
  if (trust.foreseen && ident && !name.empty()) {
    path_walk sized;
    if (walk_path(trust.cwd, name.c_str(), sized, acting_as(), false))
      check_ident_size(run, name, sized);
  }
  if (name.empty()) {
    diag_error_at(run, place, std::string("the ") + role + " has no name, so it cannot be made");
    return true;
  }
  const std::string what = std::string("the ") + role + " " + name;
  if (trust.foreseen) {
    // The step's own question of the rule, walked as the step walks it.
    path_walk step;
    if (walk_path(trust.cwd, name.c_str(), step, trust.limited ? &trust.user : nullptr, false) &&
        !(step.exists && S_ISDIR(step.st.st_mode))) {
      run.refusal_place = &place;
      const bool allowed = before_write(trust, step, name.c_str());
      run.refusal_place = nullptr;
      if (!allowed) return true;
    }
  }
  const user_ids* as = acting_as();
  path_walk own;
  path_walk& walk = keep != nullptr ? keep->walk : own;
  const bool walked = walk_path(trust.cwd, name.c_str(), walk, as, false);
  if (ident && walked && !trust.foreseen) check_ident_size(run, name, walk);
  if (!walked) {
    if (walk.error == ENOENT) {
      no_folder(run, place, what, folder_of(name));
    } else {
      diag_error_at(run, place, what + " cannot be made: " +
                                    (walk.why.empty() ? std::strerror(walk.error) : walk.why));
    }
    return true;
  }
  if (!walk.reachable) {
    diag_error_at(run, place, what + " cannot be made: " + trust.user.name +
                                  " may not search a folder on its way");
    return true;
  }
  if (keep != nullptr) {
    keep->name = name;
    keep->judged = as;
    note_rule_state(*keep, trust);
    keep->walked = true;
  }
  if (walk.exists) {
    bool opens = S_ISREG(walk.st.st_mode) && as != nullptr && user_may(*as, walk.target, walk.st, 6);
    if (S_ISREG(walk.st.st_mode) && as == nullptr) {
      const int fd = open_walked(walk, O_RDWR | O_NONBLOCK);
      opens = fd >= 0;
      if (fd >= 0) close(fd);
      // Opened as the run is: the step need not open it again while the run still is.
      if (keep != nullptr) keep->opens = opens;
    }
    if (opens) return false;
    diag_error_at(run, place,
                  what + " exists but cannot be opened for reading and writing: " +
                      (S_ISLNK(walk.st.st_mode)  ? std::string("it is a symbolic link")
                       : S_ISREG(walk.st.st_mode) ? std::string("no permission")
                                                  : std::string("it is no regular file")));
    return true;
  }
  struct stat folder {};
  bool looked = false;
  folder_seen* in = seen_folder(seen, walk, folder, looked);
  const folder_seen::rights* may =
      in != nullptr ? folder_rights(*in, walk, as, folder, looked) : nullptr;
  if (may == nullptr || !may->make) {
    diag_error_at(run, place, what + " cannot be made: the folder " + folder_of(name) +
                                  " may not be written");
    return true;
  }
  // Names in another case are looked for only where the user may list them.
  if (!may->list) return false;
  warn_other_case(run, place, role, name, *in, walk);
  return false;
}

bool check_data_files(setup_run& run, foreseen_data_files* found) {
  if (!diag_of(run)) return true;
  struct data_file {
    std::size_t entry;
    const char* role;
  };
  // In the order the step makes them: a name made earlier in the step exists by the next.
  static constexpr data_file files[] = {
      {temp_file_entry, "temp file"}, {ident_file_entry, "ident file"}, {user_file_entry, "user file"}};
  static_assert(std::size(files) == std::extent_v<decltype(foreseen_data_files::file)>);
  std::string made[std::size(files)];
  folders_seen seen;
  bool fine = true;
  for (std::size_t k = 0; k < std::size(files) && fine; ++k) {
    const std::uint16_t offset = run.header.file_table[files[k].entry].name_offset;
    const std::string name =
        offset == 0 || offset >= run.area_used ? std::string()
                                                : reinterpret_cast<const char*>(area_at(run, offset));
    made[k] = name;
    bool earlier = false;
    for (std::size_t j = 0; j < k; ++j) earlier = earlier || made[j] == name;
    // The earlier entry may make it: the step walks it again, after.
    if (earlier) continue;
    fine = !predict_data_file(run, files[k].entry, files[k].role, name,
                              found != nullptr ? &found->file[k] : nullptr, seen);
  }
  return fine;
}

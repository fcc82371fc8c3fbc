// e2e_folders.h - the example laid down in a scratch folder, a folder's files, a source with
// one line replaced, diagnostics without their echo: shared by the --check and --explain tests.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "tests/compile_support.h"
#include "tests/language_source.h"
#include "tests/test_support.h"

inline const std::string examples = std::string(ZQK_SOURCE_DIR) + "/examples/";

// Every file of a folder with its bytes, to see that a check changed nothing.
inline std::map<std::string, std::string> snapshot(const scratch_dir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : list_dir(dir.path())) files[name] = read_file(dir / name);
  return files;
}

// The minimal source with its line n (from 1) replaced by text.
inline std::string with_line(int n, const std::string& text, std::string source = minimal_source()) {
  std::size_t at = 0;
  for (int k = 1; k < n; ++k) at = source.find('\n', at) + 1;
  return source.replace(at, source.find('\n', at) - at, text);
}

// The lines of the minimal source after its general settings: the end marks of the master
// flags, the time events, the swop table and the device types, then the first message line.
// A test that fills a list replaces its end mark with its lines and the end mark.
struct minimal_lines {
  int flags_end = setting_line(general_items[general_item_count - 1].name) + 1;
  int events_end = flags_end + 1;
  int swop_end = flags_end + 2;
  int devices_end = flags_end + 3;
  int first_message = flags_end + 4;
};

// "ZQK.CNF:37:", the start of a diagnostic that names the line.
inline std::string at_line(int line, const std::string& file = "ZQK.CNF") {
  return file + ":" + std::to_string(line) + ":";
}

// A line echoed under a diagnostic, as gcc does: its number, a bar, the line.
inline std::string echoed(int line, const std::string& text) {
  char number[16];
  std::snprintf(number, sizeof number, "%5d", line);
  return std::string(number) + " | " + text + "\n";
}

inline void lay_down_example(const scratch_dir& dir) {
  for (const char* name : {"ZQK.CNF", "PORTS.CNF"}) {
    write_file(dir / name, read_file(examples + name));
  }
}

// The diagnostics without the lines indented under them: echoed lines, carets, and the
// includers after the first.
inline std::string without_echo(const std::string& errors) {
  std::string kept;
  std::size_t at = 0;
  while (at < errors.size()) {
    std::size_t end = errors.find('\n', at);
    end = end == std::string::npos ? errors.size() : end + 1;
    if (errors[at] != ' ') kept += errors.substr(at, end - at);
    at = end;
  }
  return kept;
}

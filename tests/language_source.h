// language_source.h - the one builder of test sources: a valid source, section by section,
// what zqksetup reports for it, and where a line of it lies.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "layout/general_items.h"
#include "layout/port_items.h"

// The general rows the builder gives by name below, words to at-bulletin replacement.
inline constexpr std::size_t named_general_rows = 31;

// The line a general row takes when no test is about it: the lowest value its range lets
// through (0 when it is never refused), and any word or text.
inline std::string default_setting_line(const general_item& row) {
  switch (row.reader) {
    case item_reader::number:
      return std::to_string(row.refusal != nullptr ? row.low : 0) + "\n";
    case item_reader::word:
    case item_reader::token:
      return "W\n";
    case item_reader::line_text:
      break;
  }
  return "text\n";
}

// The general rows after the at-bulletin replacement, each on its default line.
inline std::string later_setting_lines() {
  std::string lines;
  for (std::size_t row = named_general_rows; row < general_item_count; ++row) {
    lines += default_setting_line(general_items[row]);
  }
  return lines;
}

// A port line of the given fields, comm port to letter ("1 1 9600 N 0 A"), then each plain
// byte of the rows at its default (its lowest value), as a test writes a port line that is
// about its other fields.
inline std::string port_line(const std::string& leading) {
  std::string line = leading;
  for (std::size_t k = first_plain_field; k < port_line_field_count; ++k) {
    const port_line_field& field = port_line_fields[k];
    line += " " + std::to_string(field.refusal != nullptr ? field.low : 0);
  }
  return line;
}

// The port line of the built sources: comm port 1, one stop bit, 9600 baud, no parity, type
// 0, letter A.
inline std::string default_port_line() { return port_line("1 1 9600 N 0 A"); }

// A valid source, section by section; a test overrides the parts it is about.
// Every end mark is added by source_text, so a part holds only its own lines.
struct language_source {
  std::string first = ";;\n";  // its first byte is the comment character
  std::string ports = default_port_line() + "\nConsole port\n";
  std::string default_port = "A\n";
  std::string words = "w1\nw2\nw3\n";
  std::string texts = "text 1\ntext 2\ntext 3\ntext 4\ntext 5\ntext 6\n";
  std::string files = data_file_names();
  std::string numbers = "100\n2\n2\n2\n0\n300\n300\n300\n0\n";
  std::string after_numbers = "after numbers\n";
  std::string at_bulletin = "GBR\n";
  std::string later_settings = later_setting_lines();
  std::string flags = "";
  std::string flags_end = "------\n";  // "" after 32 flags, which end the list by themselves
  std::string events = "";
  std::string swop = "";
  std::string devices = "";
  std::string messages = "";
  std::string ends_after = "";  // "swop" or "devices": the source ends after that part's lines

  static std::string data_file_names() {
    std::string names;
    for (int k = 0; k < 11; ++k) names += "F" + std::to_string(k) + ".DAT\n";
    return names;
  }
};

// The general section's value lines, words to the last row, without the master flags.
inline std::string general_lines(const language_source& s) {
  return s.words + s.texts + s.files + s.numbers + s.after_numbers + s.at_bulletin +
         s.later_settings;
}

inline std::string source_text(const language_source& s) {
  const std::string end = "------\n";
  std::string text = s.first + s.ports + end + s.default_port + general_lines(s) + s.flags +
                     s.flags_end + s.events + end + s.swop;
  if (s.ends_after == "swop") return text;
  text += end + s.devices;
  if (s.ends_after == "devices") return text;
  return text + end + s.messages + end;
}

// The parts of the smallest source that compiles (minimal_source), for a test to change.
inline language_source minimal_parts() { return {.ports = default_port_line() + "\nConsole\n"}; }

// The minimal source with the parts change(s) sets.
template <class Change>
std::string minimal_with(Change change) {
  language_source s = minimal_parts();
  change(s);
  return source_text(s);
}

// How many lines source has, a last one without its LF counted.
inline int line_count(const std::string& source) {
  int lines = 0;
  for (char c : source) lines += c == '\n' ? 1 : 0;
  return lines + (!source.empty() && source.back() != '\n' ? 1 : 0);
}

// The report line of a fatal error the compiler finds once the whole source is read: it
// names the main file's last line.
inline std::string error_at_end(const std::string& source, const std::string& message,
                                const std::string& file = "ZQK.CNF") {
  return "Major error in line " + std::to_string(line_count(source)) + ".of file " + file + "." +
         message + "\n";
}

// The number (from 1) of the first line of source that reads line, LF aside; 0 for none.
inline int line_of(const std::string& source, const std::string& line) {
  int number = 1;
  for (std::size_t at = 0; at < source.size(); ++number) {
    std::size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    if (source.compare(at, end - at, line) == 0) return number;
    at = end + 1;
  }
  return 0;
}

// The line of a source built from s that holds the general row of that name.
inline int setting_line(const char* name, const language_source& s = {}) {
  const std::string before = s.first + s.ports + "------\n" + s.default_port;
  int line = 1;  // the first line after them
  for (char c : before) line += c == '\n' ? 1 : 0;
  for (std::size_t row = 0; row < general_item_count; ++row) {
    if (std::strcmp(general_items[row].name, name) == 0) return line + static_cast<int>(row);
  }
  return 0;
}

inline const std::string console_line = "Port  1 Coms E3 Type consol describe..Console port\n";
inline const std::string summary_line = "maximum Channels 16, maximum devices 1\n";
inline const std::string flags_line = "Master flags $00000000\n";
inline const std::string report = console_line + summary_line + flags_line;

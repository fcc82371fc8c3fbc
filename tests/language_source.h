// language_source.h - a valid source, section by section, and what zqksetup reports for
// it, for the language tests.
#pragma once

#include <string>

// A valid source, section by section; a test overrides the parts it is about.
// Every end mark is added by source_text, so a part holds only its own lines.
struct language_source {
  std::string ports = "1 1 9600 N 0 A 0\nConsole port\n";
  std::string default_port = "A\n";
  std::string words = "w1\nw2\nw3\n";
  std::string texts = "text 1\ntext 2\ntext 3\ntext 4\ntext 5\ntext 6\n";
  std::string files = data_file_names();
  std::string numbers = "100\n2\n2\n2\n0\n300\n300\n300\n0\n";
  std::string after_numbers = "after numbers\n";
  std::string at_bulletin = "GBR\n";
  std::string flags = "";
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

inline std::string source_text(const language_source& s) {
  const std::string end = "------\n";
  std::string text = ";;\n" + s.ports + end + s.default_port + s.words + s.texts + s.files +
                     s.numbers + s.after_numbers + s.at_bulletin + s.flags + end + s.events + end +
                     s.swop;
  if (s.ends_after == "swop") return text;
  text += end + s.devices;
  if (s.ends_after == "devices") return text;
  return text + end + s.messages + end;
}

inline const std::string console_line = "Port  1 Coms E3 Type consol describe..Console port\n";
inline const std::string summary_line = "maximum Channels 16, maximum devices 1\n";
inline const std::string flags_line = "Master flags $00000000\n";
inline const std::string report = console_line + summary_line + flags_line;


// compile_support.cpp - compiler runs held in-process, source fixtures and compiled files.
#include "tests/compile_support.h"

#include <cstdio>
#include <stdexcept>

#include "compile/compile_source.h"
#include "setup/driver.h"
#include "source/dos_text.h"
#include "source/line_reader.h"
#include "source/string_area.h"
#include "tests/language_source.h"

// Helpers that run the compiler inside the test process. A run_holder owns one started run whose
// reports go to a capture file; a source_fixture writes a source and opens it on such a run, and
// compiled_file finds texts in the bytes read back. A fatal stop during compile arrives as an
// exception and leaves as a status number.
std::string minimal_source(const std::string& messages) {
  language_source s = minimal_parts();
  s.ends_after = "devices";
  return source_text(s) + "------\n" + messages;
}

run_holder::run_holder() : run(std::make_unique<setup_run>()) {
  run->out = capture_file();
  start_run(*run);
}

run_holder::~run_holder() {
  // The run is finished while its report stream is still open; the setup_run itself is freed after
  // this body, with the unique_ptr.
  finish_run(*run);
  std::fclose(run->out);
}

std::string run_holder::output() { return read_stream(run->out); }

int run_holder::compile(const std::string& main_name) {
  std::snprintf(run->source_name, sizeof run->source_name, "%s", main_name.c_str());
  try {
    compile_source(*run, run->source_name);
  } catch (const fatal_stop& stop) {
    return stop.status;
  }
  return 0;
}

static void open_file(run_holder& run, const std::string& name, const std::string& text) {
  write_file(name, text);
  std::snprintf(run->source_name, sizeof run->source_name, "%s", name.c_str());
  open_source(*run, run->source_name);
}

void source_fixture::open_main(const std::string& name, const std::string& text) {
  open_file(run, name, text);
  // Reading the byte also moves the stream on, so the run's next read starts at the second byte.
  run->comment_char = static_cast<unsigned char>(dos_text_getc(run->include_stack[0].file));
}

void source_fixture::open_plain(const std::string& name, const std::string& text,
                                char comment_char) {
  open_file(run, name, text);
  run->comment_char = static_cast<unsigned char>(comment_char);
}

std::string source_fixture::text_at(std::uint16_t offset) {
  return reinterpret_cast<const char*>(area_at(*run, offset));
}

std::string compiled_file::text(unsigned area_offset) const {
  // Area offset 5 is byte 1083. Without a NUL, end is npos and the rest of the file comes back.
  const std::size_t at = 1078 + area_offset;
  const std::size_t end = bytes.find('\0', at);
  return bytes.substr(at, end - at);
}

// compile_support.h - compiler runs held in-process, source fixtures and compiled files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "layout/config_header.h"
#include "setup/setup_run.h"
#include "tests/test_support.h"

// The smallest source that compiles, messages last (by default none, just their end mark).
// Its data files are named F0.DAT to F10.DAT, so a folder holding those has nothing to make.
std::string minimal_source(const std::string& messages = "------\n");

// A fresh run with its buffers allocated and reports going to a temporary file.
struct run_holder {
  run_holder();
  ~run_holder();
  setup_run& operator*() { return *run; }
  setup_run* operator->() { return run.get(); }
  std::string output();  // everything printed so far
  // Compiles main_name from the current folder; 0, or the status of the fatal stop.
  int compile(const std::string& main_name);
  std::unique_ptr<setup_run> run;
};

// A fresh folder entered for the test, a fresh run, and one source file opened in it.
struct source_fixture {
  source_fixture() : enter(dir.path()) {}
  // Writes name and opens it as the driver does: its first byte is the comment character.
  void open_main(const std::string& name, const std::string& text);
  // Writes name and opens it without taking a byte, so its first line is line 1.
  void open_plain(const std::string& name, const std::string& text, char comment_char);
  // 0 when step returns, else the status of the fatal stop it raised.
  template <class F>
  int attempt(F&& step) {
    try {
      step();
    } catch (const fatal_stop& stop) {
      return stop.status;
    }
    return 0;
  }
  // The text stored at an area offset, up to its NUL.
  std::string text_at(std::uint16_t offset);

  scratch_dir dir;
  enter_dir enter;
  run_holder run;
};

// The 1078 + area bytes of a compiled file, as read back.
struct compiled_file {
  std::string bytes;
  unsigned u8(std::size_t at) const { return u8_at(bytes, at); }
  unsigned u16(std::size_t at) const { return u16_at(bytes, at); }
  unsigned long u32(std::size_t at) const { return u32_at(bytes, at); }
  // The text at an area offset, up to its NUL.
  std::string text(unsigned area_offset) const;
};

// The bytes with every file_id cleared: those come from the clock, so two compiles of one
// source differ only there.
inline std::string without_file_ids(std::string bytes) {
  for (std::size_t k = 0; k < file_table_entries && bytes.size() >= config_header_bytes; ++k) {
    bytes.replace(file_id_offset(k), file_id_bytes, file_id_bytes, '\0');
  }
  return bytes;
}

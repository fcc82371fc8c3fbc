// fuzz_dump.cpp - one stored message of any size and content through the export.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dump/msg_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // fmemopen refuses an empty buffer; one byte is just as far short of a header.
  static const std::uint8_t empty = 0;
  std::FILE* in =
      fmemopen(const_cast<std::uint8_t*>(size > 0 ? data : &empty), size > 0 ? size : 1, "rb");
  if (in == nullptr) std::abort();
  auto run = std::make_unique<dump_run>();
  run->out = std::fopen("/dev/null", "w");
  run->errors = run->out;
  if (run->out == nullptr || !start_dump(*run)) std::abort();
  convert_message(*run, in, "FUZZ.MSG");
  std::fclose(in);
  finish_dump(*run);
  std::fclose(run->out);
  return 0;
}

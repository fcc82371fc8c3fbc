// config_file.cpp - reads a compiled configuration into memory and checks its structure.
#include "show/config_file.h"

#include "io/terminal_text.h"
bool load_config_file(const char* name, loaded_config& loaded, std::FILE* out, std::FILE* errors) {
  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) {
    std::fprintf(errors, "zqkshow: cannot open %s\n", terminal_text(name).c_str());
    return false;
  }
  // One byte more than any valid file can hold, so an overlong file is seen as such.
  const std::size_t room = max_config_file_bytes + 1;
  loaded.bytes = std::make_unique<unsigned char[]>(room);
  const std::size_t size = std::fread(loaded.bytes.get(), 1, room, in);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(errors, "zqkshow: cannot read %s\n", terminal_text(name).c_str());
    return false;
  }
  loaded.run.name = name;
  loaded.run.out = out;
  if (!check_config_file(loaded.run, loaded.bytes.get(), size)) {
    std::fprintf(errors, "zqkshow: %s\n", terminal_text(loaded.run.why).c_str());
    return false;
  }
  return true;
}

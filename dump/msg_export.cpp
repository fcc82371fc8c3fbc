// msg_export.cpp - converts FidoNet stored messages (*.MSG) to the board's import text.
#include "dump/msg_export.h"

#include <string>

#include "dump/dir_search.h"

static_assert(at_field + 6 <= message_header_bytes && type_byte < message_header_bytes);
static_assert(max_piece + 1 < piece_bytes);

void print_usage(dump_run& run) {
  std::fputs(
      "Use to convert 1 or more OPUS/FIDO messages to text\n"
      "usage ZQKDUMP *.MSG >> outfile.txt\n"
      "or    ZQKDUMP *.MSG\n"
      "Note MUST be in same directory as messages\n",
      run.out);
}

// Signed-byte compare: a field is present when its first byte is 33 to 127; a space,
// a control byte or a byte of 128 and up leaves it out.
static bool field_present(const dump_run& run, std::size_t offset) {
  return static_cast<signed char>(run.header[offset]) > 32;
}

// Upper-cases a to z from offset up to the first zero byte. A full name has no zero,
// so the run goes on into the next field, but never past the header.
static void upper_case_run(dump_run& run, std::size_t offset) {
  for (std::size_t i = offset; i < message_header_bytes && run.header[i] != 0; ++i)
    if (run.header[i] >= 'a' && run.header[i] <= 'z')
      run.header[i] = static_cast<unsigned char>(run.header[i] - 'a' + 'A');
}

static const char* field(const dump_run& run, std::size_t offset) {
  return reinterpret_cast<const char*>(run.header + offset);
}

// Reads one piece: up to and including a line feed, at most max_piece bytes.
// False at the end of the file or on a read error; either way the text ends there,
// so a failing read is never retried.
static bool read_piece(dump_run& run, std::FILE* in) {
  return std::fgets(run.piece, static_cast<int>(max_piece + 1), in) != nullptr;
}

void convert_message(dump_run& run, std::FILE* in, const char* name) {
  if (std::fread(run.header, 1, message_header_bytes, in) < message_header_bytes) {
    std::fprintf(run.out, "Bad message %s\n", name);
    return;
  }
  if (run.header[type_byte] == 0) run.header[type_byte] = ' ';
  upper_case_run(run, from_user);
  upper_case_run(run, to_user);

  std::fprintf(run.out, "S%c %.6s < %.6s ", run.header[type_byte], field(run, to_user),
               field(run, from_user));
  if (field_present(run, at_field)) std::fprintf(run.out, "@ %.6s ", field(run, at_field));
  if (field_present(run, dollar_field)) std::fprintf(run.out, "$ %.13s ", field(run, dollar_field));
  std::fprintf(run.out, "\n%.47s\n", field(run, subject));

  // Each piece prints up to its first zero byte: the zero ending a stored text, and
  // whatever follows it in the same piece, is not printed.
  while (read_piece(run, in)) std::fputs(run.piece, run.out);
  std::fputs("\n/EX\n", run.out);
}

void export_message(dump_run& run, const char* path, const char* name) {
  // Read only: the tool never writes a message, and a read-only one is converted.
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) {
    std::fprintf(run.out, "Bad message %s\n", name);
    return;
  }
  convert_message(run, in, name);
  std::fclose(in);
}

int dump_patterns(dump_run& run, int pattern_count, const char* const* patterns) {
  if (pattern_count <= 0) {
    print_usage(run);
    return 0;
  }
  dir_search search;
  std::string path;
  for (int i = 0; i < pattern_count; ++i) {
    const char* name = find_first(search, patterns[i]);
    if (name == nullptr) {
      std::fputs("None found\n", run.out);
      continue;
    }
    for (; name != nullptr; name = find_next(search)) {
      // Opened in the folder the pattern named, and reported by that same path.
      path.assign(search.folder).append(name);
      export_message(run, path.c_str(), path.c_str());
    }
  }
  return 0;
}

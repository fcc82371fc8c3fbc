// source_run.h - what reading the source holds: files, line, tokens, string area, report stream.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "source/line_reader.h"
#include "source/read_report.h"
#include "source/tokenizer.h"

// A file known by device and inode, whatever name reaches it.
struct file_identity {
  bool known;  // false when there was no such file
  dev_t device;
  ino_t inode;
};

struct trust_run;
struct path_walk;

// The fields every line touches first; the include files' blocks and the names, pages that
// a small source never touches, last.
struct source_run {
  std::uint8_t depth;
  std::uint16_t main_last_line;  // line count of the main file once it has closed
  char line_buffer[line_buffer_bytes];
  unsigned char comment_char;
  bool section_end;
  bool input_exhausted;

  struct token_list token_list;

  unsigned char* string_area;  // string_area_bytes, zero-filled
  std::uint16_t area_used;     // next free offset; byte 0 belongs to no item

  file_identity output_identity;  // the file the compile will write; never read as a source

  // Whom the run acts as; with it every source is walked and judged before it is opened.
  // Without it (a compile inside a test) names are opened as they stand.
  trust_run* trust;
  const path_walk* main_source;  // the main source, walked when the run was decided
  bool main_source_typed;        // named on the command line: a FIFO or device may serve

  std::FILE* out;  // every report and error line goes here

  // --check reads on past a refused value to tell the next: the report then goes nowhere,
  // so standard output stays the first error's, as a plain run prints it.
  bool read_past_values;
  unsigned values_refused;
  std::FILE* report_kept;  // out, while it is replaced by the null stream

  std::unique_ptr<read_report> report;  // null only where a unit test runs a reader alone

  include_entry include_stack[max_include_depth];
  // The main file's name; cut in place when it is opened.
  char source_name[path_bytes];
  char include_names[max_include_depth - 1][path_bytes];  // an include's, at its depth
  // Made for a large main source, which is then read through it, not its entry's block.
  std::unique_ptr<dos_text_room> main_room;
};

// The readers' calls, report_NAME(run, ...) for each on_NAME of read_report, with its
// parameters: in a plain run, one test each. A call added to read_report goes on this list.
#define ZQK_READ_REPORTS(ZQK_REPORT)                                                    \
  ZQK_REPORT(section) ZQK_REPORT(record) ZQK_REPORT(values_from_this_line)             \
  ZQK_REPORT(values_checked) ZQK_REPORT(sections_read) ZQK_REPORT(piece)               \
  ZQK_REPORT(line) ZQK_REPORT(file_name) ZQK_REPORT(include_ended) ZQK_REPORT(file_cut) \
  ZQK_REPORT(open_failed) ZQK_REPORT(error) ZQK_REPORT(refused_token)                  \
  ZQK_REPORT(list_full) ZQK_REPORT(number) ZQK_REPORT(token_number) ZQK_REPORT(word)   \
  ZQK_REPORT(line_text) ZQK_REPORT(flag) ZQK_REPORT(device_flag)                       \
  ZQK_REPORT(fields_read) ZQK_REPORT(baud) ZQK_REPORT(unclosed_quote)                  \
  ZQK_REPORT(swop_fields) ZQK_REPORT(swop_without_field)

template <auto call>
struct report_forward;
template <class... Params, void (read_report::*call)(source_run&, Params...)>
struct report_forward<call> {
  static void to(source_run& run, Params... given) {
    if (run.report) (*run.report.*call)(run, std::forward<Params>(given)...);
  }
};
#define ZQK_FORWARD(name) \
  inline constexpr auto report_##name = &report_forward<&read_report::on_##name>::to;
ZQK_READ_REPORTS(ZQK_FORWARD)
#undef ZQK_FORWARD

// A reader's own error, with a note or none.
inline void report_reader_error(source_run& run, std::string note = {}) {
  if (run.report) run.report->on_reader_error(run, std::move(note));
}

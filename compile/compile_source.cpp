// compile_source.cpp - one source compiled: the sections in order, then the working tables.
#include "compile/compile_source.h"

#include <cstddef>

#include "layout/area_records.h"
#include "sections/compile_run.h"
#include "sections/device_types.h"
#include "sections/general_settings.h"
#include "sections/messages.h"
#include "sections/ports.h"
#include "sections/swop_table.h"
#include "sections/time_events.h"
#include "source/dos_text.h"
#include "source/string_area.h"

// Order matters here: open_source comes first because the comment character is read straight from
// include_stack[0].file, and the sections then read on from the byte after it.
void compile_source(compile_run& run, char* source_name) {
  open_source(run, source_name);
  run.input_exhausted = false;
  // The comment character is the main file's first byte, consumed before line 1 is read.
  run.comment_char = static_cast<unsigned char>(dos_text_getc(run.include_stack[0].file));

  parse_ports(run);
  parse_general_settings(run);
  parse_time_events(run);
  parse_swop_table(run);
  parse_device_types(run);
  parse_messages(run);
  report_sections_read(run);

  // Table sizes are computed from the header, so this waits until every section has run.
  reserve_working_tables(run);
  run.header.preset_long = 128;
}

void reserve_working_tables(compile_run& run) {
  config_header& h = run.header;
  std::size_t all_tables = 0;
  for (const working_table& table : working_tables) all_tables += working_table_bytes(h, table);
  // The total of all the tables is passed on before the first one is reserved.
  area_need_last(run, all_tables);
  for (const working_table& table : working_tables) {
    // Each table entry points to the header member that receives its offset.
    h.*table.offset = area_reserve(run, working_table_bytes(h, table));
  }
}

void complete_header(compile_run& run) {
  config_header& h = run.header;
  h.format_version = format_version_value;
  h.preset_byte = 1;
  h.preset_word = 1;
  h.header_size = static_cast<std::uint16_t>(config_header_bytes);
  // Takes the area's fill at this moment, so anything added to the area later would not be
  // counted.
  h.area_size = run.area_used;
}

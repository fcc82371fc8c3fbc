// messages.cpp - compiles the numbered messages, the last section.
#include "sections/messages.h"

#include <cstdint>

#include "sections/compile_run.h"
#include "layout/message_items.h"
#include "source/source_run.h"
#include "source/field_readers.h"
#include "source/line_reader.h"

void parse_messages(compile_run& run) {
  std::int16_t number = 0;
  std::uint16_t offset = 0;
  report_section(run, section_id::messages);
  // Ends at the end mark or at the end of the input; nothing after the end mark is read.
  while (read_numbered_text(run, number, offset)) {
    if (number < first_message_number || number >= static_cast<std::int16_t>(message_slots)) {
      refuse_value(run, 0, message_refusal);
      continue;  // under --check, on to the next message
    }
    if (number >= run.header.message_count) {
      run.header.message_count = static_cast<std::uint8_t>(number + 1);
    }
    run.header.message_offsets[number] = offset;  // a number given twice keeps the later text
  }
}

// device_types.cpp - compiles up to five device types with their input responses.
#include "sections/device_types.h"

#include <cstdint>

#include "sections/compile_run.h"
#include "layout/device_items.h"
#include "source/source_run.h"
#include "source/field_readers.h"
#include "source/line_reader.h"
#include "source/tokenizer.h"

// The first line, tokenized: the device's number and its flag.
static void read_first_line(compile_run& run, device_type_record& device) {
  const auto& tokens = run.token_list.token;
  device.device_number = static_cast<std::uint8_t>(
      static_cast<std::uint16_t>(token_number(run, tokens[0], number_width::u8)) & 0xFF);
  if (tokens[1][0] == 'Y') device.device_flags |= device_flag_y;
}

// The "number text" lines up to their end mark.
static void read_responses(compile_run& run, device_type_record& device) {
  std::size_t responses = 0;
  std::int16_t number = 0;
  std::uint16_t offset = 0;
  while (read_numbered_text(run, number, offset)) {
    if (responses == max_input_responses) refuse_list_full(run, too_many_responses);
    input_response& response = device.input_responses[responses++];
    response.response_text = offset;
    response.response_number = static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) & 0xFF);
  }
}

// Reads the rest of a device type after its first line has been tokenized.
static void read_device_type(compile_run& run, device_type_record& device) {
  for (const device_item& item : device_items) {
    switch (item.reader) {
      case device_reader::number_and_flag:
        read_first_line(run, device);
        break;
      case device_reader::text:
        device.*item.text = read_text(run);
        break;
      case device_reader::line_text:
        device.*item.text = read_line_text(run);
        break;
    }
  }
  read_responses(run, device);
}

void parse_device_types(compile_run& run) {
  std::size_t count = 0;
  report_section(run, section_id::device_types);
  // At the end of the input every turn reads an empty device type, so the count
  // check below ends the run there rather than looping.
  while (next_section_line(run) != line_found::end_mark) {
    tokenize_line(run.token_list, run.comment_char, run.line_buffer);
    report_fields_read(run, 2);
    report_device_flag(run);
    device_type_record device{};
    read_device_type(run, device);
    // Refused only now, so the report names the end mark of its response lines.
    if (count == max_device_types) refuse_list_full(run, too_many_device_types);
    run.header.device_types[count++] = device;
  }
}

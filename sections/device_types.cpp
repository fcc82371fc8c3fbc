// device_types.cpp - compiles up to five device types with their input responses.
#include "sections/device_types.h"

#include <cstdint>

#include "compile/compile_run.h"
#include "source/diagnostics.h"
#include "source/field_readers.h"
#include "source/line_reader.h"
#include "source/tokenizer.h"

// Reads the rest of a device type after its first line has been tokenized.
static void read_device_type(compile_run& run, device_type_record& device) {
  const auto& tokens = run.token_list.token;
  device.device_number = static_cast<std::uint8_t>(
      static_cast<std::uint16_t>(token_number(run, tokens[0], number_width::u8)) & 0xFF);
  if (tokens[1][0] == 'Y') device.device_flags |= 0x01;

  // The second and third texts are stored crosswise; the board expects them so.
  device.device_text_1 = read_text(run);
  device.device_text_2 = read_text(run);
  device.device_text_3 = read_text(run);
  device.device_text_4 = read_text(run);
  device.device_line_text = read_line_text(run);

  std::size_t responses = 0;
  std::int16_t number = 0;
  std::uint16_t offset = 0;
  while (read_numbered_text(run, number, offset)) {
    if (responses == max_input_responses) {
      fatal_error(run, "too many input responce lines (max 5)");
    }
    input_response& response = device.input_responses[responses++];
    response.response_text = offset;
    response.response_number = static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) & 0xFF);
  }
}

void parse_device_types(compile_run& run) {
  std::size_t count = 0;
  run.section_end = false;
  begin_section(run, section_id::device_types);
  next_line(run);
  // At the end of the input every turn reads an empty device type, so the count
  // check below ends the run there rather than looping.
  while (!run.section_end) {
    tokenize_line(run.token_list, run.comment_char, run.line_buffer);
    device_type_record device{};
    read_device_type(run, device);
    // Refused only now, so the report names the end mark of its response lines.
    if (count == max_device_types) fatal_error(run, "too many device types");
    run.header.device_types[count++] = device;
    next_line(run);
  }
}

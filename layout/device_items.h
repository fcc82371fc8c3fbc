// device_items.h - the device types: one row per line of a device type, then its responses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/config_header.h"

// How a device type's line is read.
enum class device_reader : std::uint8_t {
  number_and_flag,  // one tokenized line: its number, and Y for flag bit 0
  text,             // read_text: the whole line
  line_text,        // read_line_text: up to the first control byte
};

// The lines before the responses, in source order. The member says where each lands, so
// the second and third texts, which lie crosswise in the record, need no case of their own.
struct device_item {
  const char* name;   // after "device type N"; "" for the first line, which that name names
  const char* words;  // for --explain
  device_reader reader;
  std::uint16_t device_type_record::*text;  // nullptr for the first line
};
inline constexpr device_item device_items[] = {
    {"", "its number and Y or N", device_reader::number_and_flag, nullptr},
    {"text 1", "a text for the device", device_reader::text, &device_type_record::device_text_1},
    {"text 2", "a text for the device", device_reader::text, &device_type_record::device_text_2},
    {"text 3", "a text for the device", device_reader::text, &device_type_record::device_text_3},
    {"text 4", "a text for the device", device_reader::text, &device_type_record::device_text_4},
    {"line text", "the device's line text", device_reader::line_text,
     &device_type_record::device_line_text},
};
inline constexpr std::size_t device_item_count = sizeof device_items / sizeof device_items[0];
inline constexpr std::uint8_t device_flag_y = 0x01;  // the first line's Y

// The input responses follow, up to max_input_responses "number text" lines and an end mark.
inline constexpr char device_type_name[] = "device type";  // "device type 2"
inline constexpr char response_name[] = "response";        // "device type 2 response 1"
inline constexpr char response_words[] = "a number and its text";
// A response slot the source filled; the compiler leaves the others zero.
constexpr bool response_used(const input_response& response) {
  return response.response_text != 0 || response.response_number != 0;
}
inline constexpr char too_many_responses[] = "too many input responce lines (max 5)";
inline constexpr char too_many_device_types[] = "too many device types";

// item_text.cpp - the printed forms of stored values, shared by the listing and the diff.
#include "show/item_text.h"

#include <cstdio>
#include <cstring>

#include "layout/file_table.h"
#include "layout/event_items.h"
#include "layout/port_items.h"
#include "layout/swop_items.h"

// Builds printable strings from the raw bytes of a checked configuration. Texts, fixed fields and
// single characters all go through one quoting step, and the event, swop and port forms are put
// together from those pieces. Nothing here prints or changes the run. Offsets are followed into
// its area with no range test at this level, which is why the file must have passed the check
// first.
std::string quoted_bytes(const unsigned char* bytes, std::size_t length) {
  std::string text = "\"";
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned c = bytes[i];
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text + '"';
}

std::string text_value(const show_run& run, std::uint16_t offset) {
  // Offset 0 means the text is absent; an empty text has an offset of its own and prints as "".
  if (offset == 0) return "(none)";
  const char* text = area_text(run, offset);
  return quoted_bytes(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

std::string field_value(const unsigned char* field, std::size_t width) {
  // A field that fills its whole width has no NUL, so the scan must stop at the width or it would
  // run on into the next bytes.
  std::size_t length = 0;
  while (length < width && field[length] != 0) ++length;
  return quoted_bytes(field, length);
}

std::string time_event_value(const show_run& run, const time_event_record& event) {
  char head[80];
  std::snprintf(head, sizeof head, "day %u, %02u:%02u, action %u, argument ", event.event_day,
                event.event_hour, event.event_minute, event.event_action);
  // The argument is an area offset from this action number up, and a character below it.
  if (event.event_action >= text_argument_action)
    return head + text_value(run, event.event_argument);
  const unsigned char c = static_cast<unsigned char>(event.event_argument & 0xFF);
  char code[16];
  // The whole word follows the character in hex, so a high byte still shows: 0x0141 gives "A"
  // (0141).
  std::snprintf(code, sizeof code, " (%04X)", event.event_argument);
  return head + quoted_bytes(&c, 1) + code;
}

std::string swop_entry_value(const show_run& run, std::size_t at) {
  const unsigned flags = run.area[at];
  char head[16];
  std::snprintf(head, sizeof head, "flags %02X ", flags);
  std::string text = head + field_value(run.area + at + 1, swop_field_bytes);
  if ((flags & swop_two_fields) != 0) {
    text += ' ' + field_value(run.area + at + 1 + swop_field_bytes, swop_field_bytes);
  }
  text += ", marks";
  for (const swop_mark& m : swop_marks) {
    // A mark that clears its bit is printed when the bit is off, the others when it is on.
    if (((flags & m.bit) != 0) != m.clears) {
      text += ' ';
      text += m.mark;
    }
  }
  return text;
}

std::string comm_port_value(unsigned comms_port) {
  if (comms_port == no_comms_port) return "no comm port";
  // Ports are stored from 0, so a stored 1 prints as "comm port 2".
  return "comm port " + std::to_string(comms_port + 1);
}

std::string parity_value(unsigned setting) {
  const unsigned parity = parity_code_of(setting);
  if (parity == mark_parity_code) return "code 2";
  return std::string(1, parity_letters[parity]);
}

std::string port_field_value(const unsigned char* record, port_token token) {
  const port_line_field& field = port_line_field_of(token);
  // Stop bits, baud and parity are all unpacked from this one word.
  const unsigned setting = get_u16(record + port_field::line_setting);
  switch (token) {
    case port_token::comm_port:
      return comm_port_value(get_u8(record + field.at));
    case port_token::stop_bits:
      return std::to_string(stop_bits_of(setting));
    case port_token::baud:
      return std::to_string(baud_rate(setting >> line_baud_shift));
    case port_token::parity:
      return parity_value(setting);
    case port_token::type: {
      const unsigned type = get_u8(record + field.at);
      const char* name = port_type_name(type);
      return std::to_string(type) + ' ' + (name != nullptr ? name : "(unknown)");
    }
    case port_token::letter:
      return quoted_bytes(record + field.at, 1);
    default:
      return std::to_string(get_u8(record + field.at));  // a plain byte
  }
}

unsigned port_type_field_value(const unsigned char* record, const port_type_field& field) {
  return field.width == number_width::u8 ? get_u8(record + field.at) : get_u16(record + field.at);
}

const char* item_role_words(const general_item& item) {
  // Tested before the cast, which would turn -1 into a huge row number.
  if (item.entry < 0) return "";
  return file_role_words(role_of_entry(static_cast<std::size_t>(item.entry)));
}

// ports.cpp - the port section: port records, modem blocks and the default port.
#include "sections/ports.h"

#include <cstdio>

#include "sections/compile_run.h"
#include "source/field_readers.h"
#include "source/source_run.h"
#include "source/string_area.h"
#include "source/tokenizer.h"

int baud_code(const char* token) {
  for (std::size_t row = 0; row < baud_row_count; ++row) {
    const char* digits = baud_rows[row].digits;
    if (token[0] == digits[0] && token[1] == digits[1]) return static_cast<int>(row);
  }
  return -1;
}

// Parity code 0, 1 or 3 of the letter c; -1 when it is none of N, O, E.
static int parity_code(char c) {
  for (int code = 0; parity_letters[code] != '\0'; ++code) {
    if (c == parity_letters[code]) return code;
  }
  return -1;
}

void read_modem_block(compile_run& run) {
  const std::uint16_t block = area_reserve(run, modem_block_bytes);
  for (std::size_t row = first_modem_item; row < port_item_count; ++row) {
    const port_item& item = port_items[row];
    if (item.place == port_place::modem_number) {
      const std::int16_t number = read_number(run);
      put_u8(area_at(run, block) + item.at, static_cast<std::uint8_t>(number));
    } else {
      put_u16(area_at(run, block) + item.at, read_line_text(run));
    }
  }
}

static std::int16_t port_number(compile_run& run, port_token field) {
  const auto at = static_cast<std::size_t>(field);
  return token_number(run, run.token_list.token[at], port_line_field_of(field).width);
}

[[noreturn]] static void refuse(compile_run& run, port_token field, const char* message) {
  refuse_token(run, static_cast<unsigned>(field), message);
}

[[noreturn]] static void refuse(compile_run& run, port_token field) {
  refuse(run, field, port_line_field_of(field).refusal);
}

// A field refused where the line's other fields are still read as they stand.
static void refuse_field(compile_run& run, port_token field) {
  refuse_value(run, static_cast<unsigned>(field), port_line_field_of(field).refusal);
}

// Whether the field's row refuses value.
static bool refused(port_token field, int value) {
  const port_line_field& row = port_line_field_of(field);
  return row.refusal != nullptr && (value < row.low || value > row.high);
}

// Refuses a letter or comm port that a port compiled before this one already has.
static void check_earlier_ports(compile_run& run, std::size_t count, const port_record& port) {
  for (std::size_t j = 0; j < count; ++j) {
    const port_record earlier = decode_port_record(area_at(run, run.header.port_record_offsets[j]));
    if (earlier.reference_letter == port.reference_letter)
      refuse(run, port_token::letter, letter_used);
    if (earlier.comms_port != no_comms_port && earlier.comms_port == port.comms_port) {
      refuse(run, port_token::comm_port, comms_port_used);
    }
  }
}

// The fields of the port line tokenized last, each tested in token order; the type is
// tested later, by the caller. n is the comm port as written, for the report.
static port_record read_port_line(compile_run& run, std::size_t count, std::int16_t& n) {
  const char* const* token = run.token_list.token;
  port_record port{};
  n = port_number(run, port_token::comm_port);
  if (refused(port_token::comm_port, n)) refuse_field(run, port_token::comm_port);
  port.comms_port = n >= 1 ? static_cast<std::uint8_t>(n - 1) : no_comms_port;

  // A refused field reads on (under --check) as its first code, which fits the others.
  const int stop_bits = port_number(run, port_token::stop_bits);
  const bool stop_bits_refused = refused(port_token::stop_bits, stop_bits);
  if (stop_bits_refused) refuse_field(run, port_token::stop_bits);
  const int s = stop_bits_refused ? 0 : stop_bits - 1;
  int b = baud_code(token[static_cast<std::size_t>(port_token::baud)]);
  if (b == -1) {
    refuse_field(run, port_token::baud);
    b = 0;
  } else {
    report_baud(run, token[static_cast<std::size_t>(port_token::baud)],
                baud_rows[static_cast<std::size_t>(b)].rate);
  }
  int p = parity_code(token[static_cast<std::size_t>(port_token::parity)][0]);
  if (p == -1) {
    refuse_field(run, port_token::parity);
    p = 0;
  }
  // b, p and s are codes from 0 to 7 here, so their bits do not overlap.
  port.line_setting =
      line_setting_of(static_cast<unsigned>(b), static_cast<unsigned>(p), static_cast<unsigned>(s));

  port.port_type = static_cast<std::uint8_t>(port_number(run, port_token::type));
  port.reference_letter =
      static_cast<std::uint8_t>(token[static_cast<std::size_t>(port_token::letter)][0]);
  for (std::size_t k = 0; k < plain_field_count; ++k) {
    const auto field = static_cast<port_token>(first_plain_field + k);
    plain_byte(port, k) = static_cast<std::uint8_t>(port_number(run, field));
    if (refused(field, plain_byte(port, k))) refuse(run, field);
  }
  if (refused(port_token::letter, port.reference_letter)) refuse_field(run, port_token::letter);
  check_earlier_ports(run, count, port);
  return port;
}

// One port: its port line has been read; the description and any modem block follow.
static void compile_port(compile_run& run, std::size_t i) {
  config_header& h = run.header;
  tokenize_line(run.token_list, run.comment_char, run.line_buffer);
  report_fields_read(run, port_line_field_count);
  report_values_from_this_line(run);

  const std::uint16_t record = area_reserve(run, port_record_bytes);
  h.port_record_offsets[i] = record;
  // The description is read before the port line is tested, so a bad field is
  // reported with the description's line number.
  const std::uint16_t description = read_line_text(run);
  h.port_description_offsets[i] = description;
  const std::uint16_t modem_at = run.area_used;

  std::int16_t n = 0;
  port_record port = read_port_line(run, i, n);
  port.modem_block_offset = modem_at;
  std::fprintf(run.out, "Port %2u Coms %2.2X Type ",
               static_cast<unsigned>(static_cast<std::uint16_t>(n)),
               static_cast<unsigned>(port.line_setting));
  // Tested after the print, so a bad type leaves the report line unfinished.
  if (refused(port_token::type, port.port_type)) refuse(run, port_token::type);
  encode_port_record(port, area_at(run, record));
  if (port.port_type == hayes_port_type) read_modem_block(run);
  std::fputs(port_types[port.port_type].name, run.out);

  std::fprintf(run.out, " describe..%s\n",
               reinterpret_cast<const char*>(area_at(run, description)));
  report_values_checked(run);
}

// The line after the end mark names the default port by its letter.
static void read_default_port(compile_run& run, std::size_t count) {
  config_header& h = run.header;
  next_line(run);
  tokenize_line(run.token_list, run.comment_char, run.line_buffer);
  report_fields_read(run, 1);
  h.default_port_letter = run.token_list.first_token_char;
  for (std::size_t j = 0; j < count; ++j) {
    if (decode_port_record(area_at(run, h.port_record_offsets[j])).reference_letter ==
        h.default_port_letter)
      return;
  }
  // Read on past a refused letter, the default port may well be that port's: not told again.
  if (run.values_refused > 0) return;
  refuse_token(run, 0, default_port_missing);
}

void parse_ports(compile_run& run) {
  config_header& h = run.header;
  std::size_t i = 0;
  report_section(run, section_id::ports);
  for (;;) {
    report_record(run);
    if (next_section_line(run) == line_found::end_mark) break;
    if (i == max_ports) refuse_list_full(run, too_many_ports);
    compile_port(run, i);
    ++i;
  }

  h.port_count = static_cast<std::uint8_t>(i);
  h.channel_count = static_cast<std::uint8_t>(channels_per_port * i);
  std::fprintf(run.out, "maximum Channels %u, maximum devices %u\n",
               static_cast<unsigned>(h.channel_count), static_cast<unsigned>(h.port_count));
  read_default_port(run, i);
}

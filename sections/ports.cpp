// ports.cpp - the port section: port records, modem blocks and the default port.
#include "sections/ports.h"

#include <cstdio>

#include "compile/compile_run.h"
#include "source/diagnostics.h"
#include "source/field_readers.h"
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
  for (std::size_t k = 0; k < modem_texts; ++k) {
    const std::uint16_t text = read_line_text(run);
    put_u16(area_at(run, block) + modem_field::first_text + 2 * k, text);
  }
  const std::int16_t number = read_number(run);
  put_u8(area_at(run, block) + modem_field::modem_number, static_cast<std::uint8_t>(number));
}

// Refuses a letter or comm port that a port compiled before this one already has.
static void check_earlier_ports(compile_run& run, std::size_t count, std::uint8_t letter,
                                std::uint8_t comms) {
  for (std::size_t j = 0; j < count; ++j) {
    const unsigned char* earlier = area_at(run, run.header.port_record_offsets[j]);
    if (get_u8(earlier + port_field::reference_letter) == letter) {
      fatal_error(run, "Port reference letter allready used");
    }
    const std::uint8_t earlier_comms = get_u8(earlier + port_field::comms_port);
    if (earlier_comms != no_comms_port && earlier_comms == comms) {
      fatal_error(run, "Comms port allready used");
    }
  }
}

void parse_ports(compile_run& run) {
  config_header& h = run.header;
  std::size_t i = 0;
  begin_section(run, section_id::ports);
  for (;;) {
    begin_record(run);
    next_line(run);
    if (run.section_end) break;
    if (i == max_ports) fatal_error(run, "Too many ports");
    tokenize_line(run.token_list, run.comment_char, run.line_buffer);
    const char* const* token = run.token_list.token;
    values_from_this_line(run);

    const std::uint16_t record = area_reserve(run, port_record_bytes);
    h.port_record_offsets[i] = record;
    // The description is read before the port line is tested, so a bad field is
    // reported with the description's line number.
    const std::uint16_t description = read_line_text(run);
    h.port_description_offsets[i] = description;
    put_u16(area_at(run, record) + port_field::modem_block_offset, run.area_used);

    const std::int16_t n = token_number(run, token[0], number_width::i16);
    if (n > max_comms_port) fatal_error(run, "max comm port 26");
    const std::uint8_t comms = n >= 1 ? static_cast<std::uint8_t>(n - 1) : no_comms_port;

    const int s = token_number(run, token[1], number_width::i16) - 1;
    if (s != 0 && s != 1) fatal_error(run, "Invalid number of stop bits");
    const int b = baud_code(token[2]);
    if (b == -1) fatal_error(run, "Bad baud rate");
    const int p = parity_code(token[3][0]);
    if (p == -1) fatal_error(run, "Parity not N, E, or O");
    // b, p and s are codes from 0 to 7 here, so their bits do not overlap.
    const std::uint16_t coms_setting =
        static_cast<std::uint16_t>(static_cast<unsigned>(b) << coms_baud_shift |
                                   static_cast<unsigned>(p) << coms_parity_shift |
                                   static_cast<unsigned>(s) << coms_stop_shift | coms_data_bits);

    const std::uint8_t port_type =
        static_cast<std::uint8_t>(token_number(run, token[4], number_width::u8));
    const std::uint8_t letter = static_cast<std::uint8_t>(token[5][0]);
    const std::uint8_t seventh =
        static_cast<std::uint8_t>(token_number(run, token[6], number_width::u8));
    if (letter < first_port_letter || letter > last_port_letter)
      fatal_error(run, "Bad reference letter for port");
    check_earlier_ports(run, i, letter, comms);

    unsigned char* fields = area_at(run, record);
    put_u8(fields + port_field::reference_letter, letter);
    put_u8(fields + port_field::comms_port, comms);
    put_u16(fields + port_field::coms_setting, coms_setting);
    put_u8(fields + port_field::port_type, port_type);
    put_u8(fields + port_field::seventh_value, seventh);

    std::fprintf(run.out, "Port %2u Coms %2.2X Type ",
                 static_cast<unsigned>(static_cast<std::uint16_t>(n)),
                 static_cast<unsigned>(coms_setting));
    // Tested after the print, so a bad type leaves the report line unfinished.
    if (port_type >= port_type_count) fatal_error(run, "Bad type in init");
    const port_type_entry& type = port_types[port_type];
    put_u16(fields + port_field::type_word, type.type_word);
    put_u8(fields + port_field::type_byte, type.type_byte);
    if (port_type == hayes_port_type) read_modem_block(run);
    std::fputs(type.name, run.out);

    std::fprintf(run.out, " describe..%s\n",
                 reinterpret_cast<const char*>(area_at(run, description)));
    values_checked(run);
    ++i;
  }

  h.port_count = static_cast<std::uint8_t>(i);
  h.channel_count = static_cast<std::uint8_t>(channels_per_port * i);
  std::fprintf(run.out, "maximum Channels %u, maximum devices %u\n",
               static_cast<unsigned>(h.channel_count), static_cast<unsigned>(h.port_count));

  next_line(run);
  tokenize_line(run.token_list, run.comment_char, run.line_buffer);
  h.default_port_letter = run.token_list.first_token_char;
  for (std::size_t j = 0; j < i; ++j) {
    if (get_u8(area_at(run, h.port_record_offsets[j]) + port_field::reference_letter) ==
        h.default_port_letter) {
      return;
    }
  }
  fatal_error(run, "Default connection PORT not in list");
}

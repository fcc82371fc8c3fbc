// listing.cpp - lists a checked compiled configuration section by section.
#include "show/listing.h"

#include "show/item_text.h"
#include "show/source_writer.h"
#include "source/terminal_text.h"

static void print_text(const show_run& run, std::uint16_t offset) {
  std::fputs(text_value(run, offset).c_str(), run.out);
}

static void print_field(std::FILE* out, const unsigned char* field, std::size_t width) {
  std::fputs(field_value(field, width).c_str(), out);
}

static void print_bytes(std::FILE* out, const unsigned char* bytes, std::size_t length) {
  std::fputs(quoted_bytes(bytes, length).c_str(), out);
}

static void list_ports(show_run& run) {
  const config_header& h = run.header;
  std::fprintf(run.out, "Ports: %u, %u channels, default port ", h.port_count, h.channel_count);
  print_bytes(run.out, &h.default_port_letter, 1);
  std::fputc('\n', run.out);
  for (unsigned i = 0; i < h.port_count; ++i) {
    const std::uint16_t record = h.port_record_offsets[i];
    const unsigned char* r = run.area + record;
    const unsigned comms = get_u8(r + port_field::comms_port);
    const unsigned setting = get_u16(r + port_field::line_setting);
    const unsigned type = get_u8(r + port_field::port_type);
    std::fprintf(run.out, "  port %u at %u: ", i + 1, record);
    std::fputs(comm_port_value(comms).c_str(), run.out);
    std::fprintf(run.out, ", %u stop bit%s, %u baud, parity ", stop_bits_of(setting),
                 stop_bits_of(setting) == 2 ? "s" : "", baud_rate(setting >> line_baud_shift));
    std::fputs(parity_value(setting).c_str(), run.out);
    std::fprintf(run.out, " (setting %02X), type %u ", setting, type);
    const char* name = port_type_name(type);
    std::fputs(name != nullptr ? name : "(unknown)", run.out);
    std::fputs(", letter ", run.out);
    print_bytes(run.out, r + port_field::reference_letter, 1);
    std::fprintf(run.out, ", seventh value %u, type word %u, type byte %u\n",
                 get_u8(r + port_field::seventh_value), get_u16(r + port_field::type_word),
                 get_u8(r + port_field::type_byte));
    std::fputs("    description ", run.out);
    print_text(run, h.port_description_offsets[i]);
    std::fputc('\n', run.out);
    if (type != hayes_port_type) continue;
    const std::uint16_t modem = get_u16(r + port_field::modem_block_offset);
    const unsigned char* block = run.area + modem;
    std::fprintf(run.out, "    modem block at %u, number %u\n", modem,
                 get_u8(block + modem_field::modem_number));
    for (std::size_t k = 0; k < modem_texts; ++k) {
      std::fprintf(run.out, "      text %zu ", k + 1);
      print_text(run, get_u16(block + modem_field::first_text + 2 * k));
      std::fputc('\n', run.out);
    }
  }
}

// A file-table row: its entry, id, name and role, under the table's heading.
static void list_file_entry(show_run& run, const general_item& item) {
  const auto k = static_cast<unsigned>(item.entry);
  if (k == 0) std::fputs("  file table\n", run.out);
  std::fprintf(run.out, "    %2u id %08lX ", k,
               static_cast<unsigned long>(run.header.file_table[k].file_id));
  print_text(run, general_offset(run.header, item));
  std::fprintf(run.out, "%s\n", item_role_words(item));
}

static void list_general(show_run& run) {
  const config_header& h = run.header;
  std::fputs("General settings\n", run.out);
  for (const general_item& item : general_items) {
    if (item.entry >= 0) {
      list_file_entry(run, item);
      continue;
    }
    std::fputs(item.list_before, run.out);
    switch (item.reader) {
      case item_reader::word:
      case item_reader::line_text:
        print_text(run, general_offset(h, item));
        break;
      case item_reader::number:
        std::fprintf(run.out, "%ld", general_number(h, item));
        break;
      case item_reader::token:
        print_field(run.out, h.at_bulletin_replacement, at_bulletin_bytes);
        break;
    }
    std::fputs(item.list_after, run.out);
  }
  std::fprintf(run.out, "  master flags $%08lX\n", static_cast<unsigned long>(h.master_flags));
}

static void list_events(show_run& run) {
  const config_header& h = run.header;
  std::fprintf(run.out, "Time events: %u\n", h.time_event_count);
  for (unsigned e = 0; e < h.time_event_count; ++e) {
    const time_event_record& event = h.time_events[e];
    std::fprintf(run.out, "  %2u: %s\n", e + 1, time_event_value(run, event).c_str());
  }
}

static void list_swop_table(show_run& run) {
  std::size_t at = run.header.swop_table_offset;
  std::size_t count = 0;
  for (std::size_t p = at; run.area[p] != 0; p += swop_entry_bytes(run.area[p])) ++count;
  std::fprintf(run.out, "Swop table at %zu: %zu entr%s\n", at, count, count == 1 ? "y" : "ies");
  for (std::size_t n = 1; run.area[at] != 0; ++n) {
    const unsigned flags = run.area[at];
    // The compiler sets @ on a line with neither > nor <, so it may not have been written.
    const bool implied =
        (flags & swop_flag_at) != 0 && (flags & (swop_flag_out | swop_flag_in)) == 0;
    std::fprintf(run.out, "  %2zu: %s%s\n", n, swop_entry_value(run, at).c_str(),
                 implied ? " (@ is set on any line without > or <)" : "");
    at += swop_entry_bytes(flags);
  }
}

static void list_devices(show_run& run) {
  const std::size_t count = device_type_count(run.header);
  std::fprintf(run.out, "Device types: %zu\n", count);
  for (std::size_t d = 0; d < count; ++d) {
    const device_type_record& device = run.header.device_types[d];
    std::fprintf(run.out, "  %zu: number %u, flags %u (%c)\n", d + 1, device.device_number,
                 device.device_flags, (device.device_flags & 1) != 0 ? 'Y' : 'N');
    const std::uint16_t texts[] = {device.device_text_1, device.device_text_2, device.device_text_3,
                                   device.device_text_4};
    for (unsigned i = 0; i < 4; ++i) {
      std::fprintf(run.out, "    text %u ", i + 1);
      print_text(run, texts[i]);
      std::fputc('\n', run.out);
    }
    std::fputs("    line text ", run.out);
    print_text(run, device.device_line_text);
    std::fputc('\n', run.out);
    for (const input_response& response : device.input_responses) {
      if (response.response_text == 0 && response.response_number == 0) continue;
      std::fprintf(run.out, "    response %u ", response.response_number);
      print_text(run, response.response_text);
      std::fputc('\n', run.out);
    }
  }
}

static void list_messages(show_run& run) {
  std::fprintf(run.out, "Messages: count %u\n", run.header.message_count);
  for (unsigned n = 0; n < message_slots; ++n) {
    const std::uint16_t offset = run.header.message_offsets[n];
    if (offset == 0) continue;
    std::fprintf(run.out, "  %3u ", n);
    print_text(run, offset);
    std::fputc('\n', run.out);
  }
}

static void list_tables(show_run& run) {
  const config_header& h = run.header;
  std::fputs("Working tables\n", run.out);
  for (const working_table& table : working_tables) {
    std::fprintf(run.out, "  %s at %u, %zu bytes\n", table.name, h.*table.offset,
                 working_table_bytes(h, table));
  }
}

unsigned list_config_file(show_run& run) {
  const config_header& h = run.header;
  std::fprintf(run.out, "%s: format %u, %u-byte header, %u-byte area, unconverted mail %u\n",
               terminal_text(run.name).c_str(), h.format_version, h.header_size, h.area_size, h.unconverted_mail);
  list_ports(run);
  list_general(run);
  list_events(run);
  list_swop_table(run);
  list_devices(run);
  list_messages(run);
  list_tables(run);
  return name_unsourceable_values(run, run.out);
}

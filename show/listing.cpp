// listing.cpp - lists a checked compiled configuration section by section.
#include "show/listing.h"

#include "layout/device_items.h"
#include "layout/port_items.h"
#include "layout/swop_items.h"

#include "io/terminal_text.h"
#include "show/item_text.h"
#include "show/decompiler.h"

// Writes a checked configuration to run.out as readable sections. list_config_file calls one
// function for each section, and these take counts and offsets from run.header and bytes from
// run.area. The labels come mostly from the layout tables, while the values are formatted by the
// shared item text functions, so a change to either shows up here. The last step names the values
// that have no source line, and its count is the result of the whole listing.
static void print_text(const show_run& run, std::uint16_t offset) {
  std::fputs(text_value(run, offset).c_str(), run.out);
}

static void print_field(std::FILE* out, const unsigned char* field, std::size_t width) {
  std::fputs(field_value(field, width).c_str(), out);
}

static void print_bytes(std::FILE* out, const unsigned char* bytes, std::size_t length) {
  std::fputs(quoted_bytes(bytes, length).c_str(), out);
}

// A port line, field by field, then the fields its type gives. The listing adds a plural
// and the line setting that stop bits, baud and parity share.
static void list_port_line(show_run& run, const unsigned char* r) {
  const unsigned setting = get_u16(r + port_field::line_setting);
  for (std::size_t t = 0; t < port_line_field_count; ++t) {
    // The table index is used as the token, so port_line_fields must keep the order of port_token.
    const auto token = static_cast<port_token>(t);
    const port_line_field& field = port_line_fields[t];
    std::fprintf(run.out, "%s%s%s", field.list_before, port_field_value(r, token).c_str(),
                 field.list_after);
    if (token == port_token::stop_bits && stop_bits_of(setting) == 2) std::fputc('s', run.out);
    // The whole setting word is shown in hex, so bits that the three decoded values do not reveal
    // can still be seen.
    if (token == port_token::parity) std::fprintf(run.out, " (setting %02X)", setting);
  }
  // There is no test of the port type here: each field in the table is printed, whatever the type.
  for (const port_type_field& field : port_type_fields) {
    std::fprintf(run.out, "%s%u", field.list_before, port_type_field_value(r, field));
  }
  std::fputc('\n', run.out);
}

// The modem block line with its number, then the texts.
static void list_modem_block(show_run& run, std::uint16_t modem) {
  const unsigned char* block = run.area + modem;
  std::fprintf(run.out, "    %s at %u%s%u\n", modem_block_name, modem, modem_number_item.list_label,
               get_u8(block + modem_number_item.at));
  for (std::size_t k = first_modem_item; k < port_item_count; ++k) {
    const port_item& row = port_items[k];
    // The number already stands on the heading line above, so its row is passed over among the
    // texts.
    if (row.place == port_place::modem_number) continue;
    std::fputs(row.list_label, run.out);
    print_text(run, get_u16(block + row.at));
    std::fputc('\n', run.out);
  }
}

static void list_ports(show_run& run) {
  const config_header& h = run.header;
  std::fprintf(run.out, "Ports: %u, %u channels, %s ", h.port_count, h.channel_count,
               default_port_name);
  // The letter goes through the quoting as a string of one byte, so an unprintable one shows as an
  // escape.
  print_bytes(run.out, &h.default_port_letter, 1);
  std::fputc('\n', run.out);
  for (unsigned i = 0; i < h.port_count; ++i) {
    const std::uint16_t record = h.port_record_offsets[i];
    const unsigned char* r = run.area + record;
    // Ports are numbered from 1 in print, while the header arrays count from 0.
    std::fprintf(run.out, "  %s at %u: ", numbered(port_record_name, i + 1).c_str(), record);
    list_port_line(run, r);
    std::fputs(description_item.list_label, run.out);
    print_text(run, h.port_description_offsets[i]);
    std::fputc('\n', run.out);
    const port_record port = decode_port_record(r);
    // The modem offset is followed for the Hayes type alone; for another type it is not taken as
    // the place of a block.
    if (port.port_type == hayes_port_type) list_modem_block(run, port.modem_block_offset);
  }
}

// A file-table row: its entry, id, name and role, under the table's heading.
static void list_file_entry(show_run& run, const general_item& item) {
  const auto k = static_cast<unsigned>(item.entry);
  // The heading is printed with row 0, so general_items must give that row before the other file
  // rows.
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
    // File rows have a layout of their own and skip the labels printed before and after the other
    // items.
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
        // The width is fixed for this reader, so another item read as a token would be printed
        // with the at-bulletin width too.
        print_field(run.out, general_bytes(h, item), at_bulletin_bytes);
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
  // The heading needs the count before the entries are printed, so the table is walked twice.
  // Entries differ in length: the flags byte gives the size of each, and a zero flags byte ends
  // the table.
  for (std::size_t p = at; run.area[p] != 0; p += swop_entry_bytes(run.area[p])) ++count;
  std::fprintf(run.out, "Swop table at %zu: %zu entr%s\n", at, count, count == 1 ? "y" : "ies");
  for (std::size_t n = 1; run.area[at] != 0; ++n) {
    const unsigned flags = run.area[at];
    // The compiler sets @ on a line with neither > nor <, so it may not have been written.
    const bool implied = (flags & swop_flag_at) != 0 && !swop_direction_given(flags);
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
    // The flags are shown both as a number and as a letter, since the letter reflects one bit
    // only.
    std::fprintf(run.out, "  %zu: number %u, flags %u (%c)\n", d + 1, device.device_number,
                 device.device_flags, (device.device_flags & device_flag_y) != 0 ? 'Y' : 'N');
    for (const device_item& row : device_items) {
      // A row without a text member has nothing to print here, and its null member pointer must
      // not be applied to the device.
      if (row.text == nullptr) continue;
      std::fprintf(run.out, "    %s ", row.name);
      print_text(run, device.*row.text);
      std::fputc('\n', run.out);
    }
    for (const input_response& response : device.input_responses) {
      // Unused slots are passed over one by one, so a used response after a gap is still listed.
      if (!response_used(response)) continue;
      std::fprintf(run.out, "    %s %u ", response_name, response.response_number);
      print_text(run, response.response_text);
      std::fputc('\n', run.out);
    }
  }
}

static void list_messages(show_run& run) {
  std::fprintf(run.out, "Messages: count %u\n", run.header.message_count);
  // The loop covers every slot and does not rely on the stored count, which is printed as it is.
  // With texts in slots 3 and 7 only, the lines are numbered 3 and 7.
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
    // Each row points to its own offset member in the header, so a new table needs only a row in
    // working_tables.
    std::fprintf(run.out, "  %s at %u, %zu bytes\n", table.name, h.*table.offset,
                 working_table_bytes(h, table));
  }
}

// The sections have no effect on the result. A count other than 0 makes the program exit with
// status 1, even though the listing is complete.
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

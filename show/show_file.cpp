// show_file.cpp - checks a compiled configuration and lists it section by section.
#include "show/show_file.h"

#include <cstdarg>
#include <cstring>
#include <memory>

#include "sections/ports.h"
#include "sections/swop_table.h"
#include "sections/time_events.h"

// Checks a compiled configuration held in memory and then prints it section by section, or hands
// it to a writer that produces its source form. A show_run carries the decoded header, a pointer
// to the area behind it, the output stream and the refusal text from step to step. The check
// functions test the offsets and counts that the list functions later follow without testing
// again, so check_config_file must succeed before list_config_file runs. Each refusal goes through
// one helper that writes the file name and the reason into the run and returns false, so a check
// can return its result directly.
__attribute__((format(printf, 2, 3))) static bool refuse(show_run& run, const char* format, ...) {
  const int used = std::snprintf(run.why, sizeof run.why, "%s: ", run.name);
  const std::size_t at = used > 0 && static_cast<std::size_t>(used) < sizeof run.why
                             ? static_cast<std::size_t>(used)
                             : 0;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(run.why + at, sizeof run.why - at, format, args);
  va_end(args);
  return false;
}

// Returns a pointer into the area itself, so the text lives only as long as the file buffer.
// Offset 0 gives an empty string and a bad offset gives nullptr, which lets check_text tell a
// missing text from a broken one.
const char* area_text(const show_run& run, std::uint16_t offset) {
  if (offset == 0) return "";
  if (offset >= run.area_size) return nullptr;
  // The search is limited to the bytes left in the area, so an unterminated text cannot lead the
  // scan past the end.
  const void* end = std::memchr(run.area + offset, 0, run.area_size - offset);
  return end == nullptr ? nullptr : reinterpret_cast<const char*>(run.area + offset);
}

// "what number", or "what" alone for a number below 0.
struct item_name {
  char text[64];
  // A number below 0 is the caller's way of saying that the item has no index, as with the text
  // after the numbers. The name is cut to fit the buffer if it is too long.
  item_name(const char* what, long number) {
    if (number < 0) {
      std::snprintf(text, sizeof text, "%s", what);
    } else {
      std::snprintf(text, sizeof text, "%s %ld", what, number);
    }
  }
};

// A text that an offset field names: 0 is no text, anything else must end inside the area.
static bool check_text(show_run& run, std::uint16_t offset, const char* what, long number) {
  if (offset == 0) return true;
  const item_name name(what, number);
  if (offset >= run.area_size) {
    return refuse(run, "%s at area offset %u lies past the end of the %zu-byte area", name.text,
                  offset, run.area_size);
  }
  if (area_text(run, offset) == nullptr) {
    return refuse(run, "%s at area offset %u is not terminated inside the area", name.text, offset);
  }
  return true;
}

// Tests that a block of fixed size lies wholly inside the area. Offset 0 gets no exemption here,
// unlike in check_text, because a block has to be present.
static bool check_block(show_run& run, std::uint16_t offset, std::size_t bytes, const char* what,
                        long number) {
  // With a 100-byte area and a 9-byte block, offset 91 passes since 91 + 9 = 100, and 92 is
  // refused. The second test matters for a block of zero bytes, which would otherwise pass at
  // offset 100. The sum is made in size_t, so a large 16-bit offset does not wrap.
  if (offset + bytes <= run.area_size && offset < run.area_size) return true;
  const item_name name(what, number);
  return refuse(run, "%s at area offset %u (%zu bytes) runs past the end of the %zu-byte area",
                name.text, offset, bytes, run.area_size);
}

// An offset that names a place rather than an item still has to lie in the area.
static bool check_place(show_run& run, std::uint16_t offset, const char* what, long number) {
  if (offset == 0 || offset < run.area_size) return true;
  const item_name name(what, number);
  return refuse(run, "%s area offset %u lies past the end of the %zu-byte area", name.text, offset,
                run.area_size);
}

// Works through each port slot, the used ones first. A used slot needs a whole record and a
// readable description; list_ports depends on both.
static bool check_ports(show_run& run) {
  const config_header& h = run.header;
  // This comes before the loop because list_ports indexes the fixed slot arrays up to port_count.
  if (h.port_count > max_ports) return refuse(run, "port count %u, at most 4", h.port_count);
  for (unsigned i = 0; i < max_ports; ++i) {
    const std::uint16_t record = h.port_record_offsets[i];
    // Slots past the count are not listed, so their offsets need only be 0 or lie in the area;
    // nothing is read through them here.
    if (i >= h.port_count) {
      if (!check_place(run, record, "record offset of unused port slot", i + 1) ||
          !check_place(run, h.port_description_offsets[i], "description offset of unused port slot",
                       i + 1)) {
        return false;
      }
      continue;
    }
    if (!check_block(run, record, port_record_bytes, "record of port", i + 1) ||
        !check_text(run, h.port_description_offsets[i], "description of port", i + 1)) {
      return false;
    }
    // The record may be read only now, after check_block has shown that its full length is in the
    // area.
    const unsigned char* r = run.area + record;
    const std::uint16_t modem = get_u16(r + port_field::modem_block_offset);
    // Only a port of the hayes type has its modem block followed, here and in list_ports. For
    // other types the offset is merely held to be a place in the area.
    if (get_u8(r + port_field::port_type) != hayes_port_type) {
      if (!check_place(run, modem, "modem block offset of port", i + 1)) return false;
      continue;
    }
    // The whole block must be proved present before the loop below reads text offsets out of it.
    if (!check_block(run, modem, modem_block_bytes, "modem block of port", i + 1)) return false;
    for (std::size_t k = 0; k < modem_texts; ++k) {
      // The text offsets are 16-bit values stored one after another, hence the step of 2 bytes:
      // the third text (k = 2) has its offset 4 bytes after the first.
      const unsigned char* text = run.area + modem + modem_field::first_text + 2 * k;
      if (!check_text(run, get_u16(text), "modem text of port", i + 1)) {
        return false;
      }
    }
  }
  return true;
}

// Covers the offsets that list_general prints as text.
static bool check_general(show_run& run) {
  const config_header& h = run.header;
  for (unsigned i = 0; i < 3; ++i) {
    if (!check_text(run, h.word_settings[i], "word", i + 1)) return false;
  }
  for (unsigned i = 0; i < 4; ++i) {
    if (!check_text(run, h.text_settings_1_4[i], "general text", i + 1)) return false;
  }
  for (unsigned i = 0; i < 2; ++i) {
    // The numbering continues from the four texts above, so i = 0 is reported as general text 5,
    // the same number that list_general shows.
    if (!check_text(run, h.text_settings_5_6[i], "general text", i + 5)) return false;
  }
  for (unsigned k = 0; k < file_table_entries; ++k) {
    if (!check_text(run, h.file_table[k].name_offset, "file name", k)) return false;
  }
  return check_text(run, h.text_after_numbers, "text after the numbers", -1);
}

static bool check_events(show_run& run) {
  const config_header& h = run.header;
  // Bounds the count before it is used as an index into the fixed event array, here and in
  // list_events.
  if (h.time_event_count > max_time_events) {
    return refuse(run, "time event count %u, at most 28", h.time_event_count);
  }
  for (unsigned e = 0; e < h.time_event_count; ++e) {
    const time_event_record& event = h.time_events[e];
    // The argument is a text offset only from text_argument_action upwards. Below that it holds a
    // character value, which must not be tested as an offset. list_events makes the same split.
    if (event.event_action >= text_argument_action &&
        !check_text(run, event.event_argument, "argument of time event", e + 1)) {
      return false;
    }
  }
  return true;
}

// Walks the table entry by entry, since entry length depends on the flags and no count is stored.
// A flags byte of 0 ends the table.
static bool check_swop_table(show_run& run) {
  std::size_t at = run.header.swop_table_offset;
  if (at >= run.area_size) {
    return refuse(run, "swop table at area offset %zu lies past the end of the %zu-byte area", at,
                  run.area_size);
  }
  for (;;) {
    // The position is tested before each flags byte is read. An entry that runs over the end moves
    // the position past the area and is caught here on the next turn, so reaching a 0 byte proves
    // that the entries before it fit as well.
    if (at >= run.area_size) return refuse(run, "swop table is not ended inside the area");
    const unsigned flags = run.area[at];
    if (flags == 0) return true;
    at += swop_entry_bytes(flags);
  }
}

// Goes through the full set of slots, not just those that device_type_count would report, so a
// listed slot has always been checked.
static bool check_devices(show_run& run) {
  for (unsigned d = 0; d < max_device_types; ++d) {
    const device_type_record& device = run.header.device_types[d];
    const std::uint16_t texts[] = {device.device_text_1, device.device_text_2, device.device_text_3,
                                   device.device_text_4, device.device_line_text};
    for (std::uint16_t text : texts) {
      if (!check_text(run, text, "text of device type", d + 1)) return false;
    }
    for (const input_response& response : device.input_responses) {
      if (!check_text(run, response.response_text, "response of device type", d + 1)) {
        return false;
      }
    }
  }
  return true;
}

static bool check_messages(show_run& run) {
  // Messages are numbered from 0, as in the listing. Every slot is tested because list_messages
  // does not stop at the stored message count.
  for (unsigned n = 0; n < message_slots; ++n) {
    if (!check_text(run, run.header.message_offsets[n], "message", n)) return false;
  }
  return true;
}

static bool check_tables(show_run& run) {
  const config_header& h = run.header;
  for (const working_table& table : working_tables) {
    // The table's offset member is a pointer to a header field, so h.*table.offset fetches the
    // offset stored for that table. The size is worked out from the header, and -1 leaves the
    // number out of the message.
    if (!check_block(run, h.*table.offset, working_table_bytes(h, table), table.name, -1)) {
      return false;
    }
  }
  return true;
}

// Fills the run from the file image and returns false with the reason in run.why at the first
// fault. The run keeps pointers into the given buffer and copies no area bytes, so the buffer must
// outlive any use of the run.
bool check_config_file(show_run& run, const unsigned char* file, std::size_t size) {
  run.file = file;
  run.file_size = size;
  run.header = config_header{};
  run.area = nullptr;
  run.area_size = 0;
  run.why[0] = '\0';
  if (run.name == nullptr) run.name = "ZQKCNF.BIN";

  // The size test has to come first: the format byte and the header decoding below both read from
  // these leading bytes.
  if (size < config_header_bytes) {
    return refuse(
        run, "too short for a compiled configuration: %zu bytes, the header alone is 1078", size);
  }
  if (file[header_offset::format_version] != format_version_value) {
    return refuse(run, "not a compiled configuration of format 5 (format version %u)",
                  file[header_offset::format_version]);
  }
  decode_config_header(file, run.header);
  if (run.header.header_size != config_header_bytes) {
    return refuse(run, "header size %u, not 1078", run.header.header_size);
  }
  // The file must be exactly header plus area. With an area size of 200 the expected length is
  // 1278: a file of 1277 bytes is cut short, and one of 1280 is refused as 2 bytes too long.
  const std::size_t expected = config_header_bytes + run.header.area_size;
  if (size < expected) {
    return refuse(run, "cut short: %zu bytes, the header gives 1078 + %u area bytes = %zu", size,
                  run.header.area_size, expected);
  }
  if (size > expected) {
    return refuse(run, "%zu bytes, %zu more than the header's 1078 + %u area bytes", size,
                  size - expected, run.header.area_size);
  }
  // The area is published only once its full length is known to be in the buffer; the section
  // checks read through these two fields.
  run.area = file + config_header_bytes;
  run.area_size = run.header.area_size;

  // The chain stops at the first check that fails, so run.why describes that one fault.
  return check_ports(run) && check_general(run) && check_events(run) && check_swop_table(run) &&
         check_devices(run) && check_messages(run) && check_tables(run);
}

// Gives the number of the last slot with any nonzero field, not the number of filled slots. With
// slots 1 and 3 filled and slot 2 blank the result is 3, which keeps the blank one in the listing
// and the numbering intact. All slots blank gives 0.
std::size_t device_type_count(const config_header& header) {
  std::size_t count = 0;
  for (std::size_t d = 0; d < max_device_types; ++d) {
    const device_type_record& device = header.device_types[d];
    bool used = device.device_number != 0 || device.device_flags != 0 ||
                device.device_text_1 != 0 || device.device_text_2 != 0 ||
                device.device_text_3 != 0 || device.device_text_4 != 0 ||
                device.device_line_text != 0;
    for (const input_response& response : device.input_responses) {
      used = used || response.response_text != 0 || response.response_number != 0;
    }
    if (used) count = d + 1;
  }
  return count;
}

// Returns nullptr for a number outside the table, so callers must supply their own wording.
const char* port_type_name(unsigned port_type) {
  return port_type < port_type_count ? port_types[port_type].name : nullptr;
}

// The modulo keeps the index inside the table for any code, so the caller can shift the setting
// down without masking off higher bits.
unsigned baud_rate(unsigned code) { return baud_rows[code % baud_row_count].rate; }

// The shift binds tighter than the &, so one bit is picked out: 0 means 1 stop bit, 1 means 2.
unsigned stop_bits_of(unsigned setting) { return (setting >> coms_stop_shift & 1) + 1; }

// Masks to two bits, so the result is 0 to 3 and can index the parity letters.
unsigned parity_code_of(unsigned setting) { return setting >> coms_parity_shift & 3; }

// --- the listing ------------------------------------------------------------

// Quoted, with every byte that would not show plainly escaped.
static void print_bytes(std::FILE* out, const unsigned char* text, std::size_t length) {
  std::fputc('"', out);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned c = text[i];
    if (c == '"' || c == '\\') {
      std::fprintf(out, "\\%c", c);
    } else if (c == '\n') {
      std::fputs("\\n", out);
    } else if (c == '\r') {
      std::fputs("\\r", out);
    } else if (c == '\t') {
      // The named escapes must be tested before the general range below, which would also match
      // these control characters.
      std::fputs("\\t", out);
    } else if (c < 32 || c >= 127) {
      std::fprintf(out, "\\x%02X", c);
    } else {
      std::fputc(static_cast<int>(c), out);
    }
  }
  std::fputc('"', out);
}

// Relies on check_text having passed the offset, since area_text would otherwise give nullptr to
// strlen. Offset 0 prints (none), which stays distinct from a stored empty text, printed as "".
static void print_text(const show_run& run, std::uint16_t offset) {
  if (offset == 0) {
    std::fputs("(none)", run.out);
    return;
  }
  const char* text = area_text(run, offset);
  print_bytes(run.out, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// A fixed field: up to its first NUL.
static void print_field(std::FILE* out, const unsigned char* field, std::size_t width) {
  std::size_t length = 0;
  while (length < width && field[length] != 0) ++length;
  print_bytes(out, field, length);
}

// Follows record, description and modem offsets with no tests of its own; check_ports has covered
// them for the slots below port_count.
static void list_ports(show_run& run) {
  const config_header& h = run.header;
  std::fprintf(run.out, "Ports: %u, %u channels, default port ", h.port_count, h.channel_count);
  // A single byte is printed through print_bytes so that a value that is not a plain character
  // shows as an escape.
  print_bytes(run.out, &h.default_port_letter, 1);
  std::fputc('\n', run.out);
  for (unsigned i = 0; i < h.port_count; ++i) {
    const std::uint16_t record = h.port_record_offsets[i];
    const unsigned char* r = run.area + record;
    const unsigned comms = get_u8(r + port_field::comms_port);
    const unsigned setting = get_u16(r + port_field::coms_setting);
    const unsigned type = get_u8(r + port_field::port_type);
    const unsigned parity = parity_code_of(setting);
    std::fprintf(run.out, "  port %u at %u: ", i + 1, record);
    if (comms == no_comms_port) {
      std::fputs("no comm port", run.out);
    } else {
      // Comm ports are stored from 0 and shown from 1, so a stored 0 prints as comm port 1.
      std::fprintf(run.out, "comm port %u", comms + 1);
    }
    std::fprintf(run.out, ", %u stop bit%s, %u baud, parity ", stop_bits_of(setting),
                 stop_bits_of(setting) == 2 ? "s" : "", baud_rate(setting >> coms_baud_shift));
    // This parity is shown by its code number instead of a letter from the table.
    if (parity == mark_parity_code) {
      std::fputs("code 2", run.out);
    } else {
      std::fputc(parity_letters[parity], run.out);
    }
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
    // Must match the type test in check_ports: for other types the block was not proved to fit in
    // the area.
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

static void list_general(show_run& run) {
  const config_header& h = run.header;
  std::fputs("General settings\n  words", run.out);
  for (std::uint16_t word : h.word_settings) {
    std::fputc(' ', run.out);
    print_text(run, word);
  }
  std::fputc('\n', run.out);
  // The six texts sit in two header arrays and are gathered here so that they print under one run
  // of numbers.
  const std::uint16_t texts[] = {h.text_settings_1_4[0], h.text_settings_1_4[1],
                                 h.text_settings_1_4[2], h.text_settings_1_4[3],
                                 h.text_settings_5_6[0], h.text_settings_5_6[1]};
  for (unsigned i = 0; i < 6; ++i) {
    std::fprintf(run.out, "  text %u ", i + 1);
    print_text(run, texts[i]);
    std::fputc('\n', run.out);
  }
  // Indexed by file table slot, so the position of each label matters: slots 0, 5 and 10 are
  // labelled and the others get an empty string.
  static constexpr const char* roles[file_table_entries] = {
      " (user file)", "", "", "", "", " (temp file)", "", "", "", "", " (ident file)"};
  std::fputs("  file table\n", run.out);
  for (unsigned k = 0; k < file_table_entries; ++k) {
    std::fprintf(run.out, "    %2u id %08lX ", k,
                 static_cast<unsigned long>(h.file_table[k].file_id));
    print_text(run, h.file_table[k].name_offset);
    std::fprintf(run.out, "%s\n", roles[k]);
  }
  std::fprintf(run.out, "  ident file %d kilobytes\n", h.ident_file_kilobytes);
  std::fprintf(run.out, "  kill days: normal %u, private %u, bulletin %u; private keep days %u\n",
               h.normal_kill_days, h.private_kill_days, h.bulletin_kill_days, h.private_keep_days);
  std::fprintf(run.out, "  prime1 %d, prime2 %d, mail mat size %d\n", h.prime1, h.prime2,
               h.mail_mat_size);
  std::fprintf(run.out, "  number after mail mat %d\n  text after numbers ",
               h.number_after_mail_mat);
  print_text(run, h.text_after_numbers);
  std::fputs("\n  at-bulletin replacement ", run.out);
  // This text is stored in the header itself, not in the area, so it is printed as a fixed field.
  print_field(run.out, h.at_bulletin_replacement, at_bulletin_bytes);
  std::fprintf(run.out, "\n  master flags $%08lX\n", static_cast<unsigned long>(h.master_flags));
}

static void list_events(show_run& run) {
  const config_header& h = run.header;
  std::fprintf(run.out, "Time events: %u\n", h.time_event_count);
  for (unsigned e = 0; e < h.time_event_count; ++e) {
    const time_event_record& event = h.time_events[e];
    std::fprintf(run.out, "  %2u: day %u, %02u:%02u, action %u, argument ", e + 1, event.event_day,
                 event.event_hour, event.event_minute, event.event_action);
    // Uses the same limit as check_events; an argument below it was not checked as an offset and
    // must not be followed.
    if (event.event_action >= text_argument_action) {
      print_text(run, event.event_argument);
    } else {
      // The low byte is shown as a character and the whole word in hex, so nothing in the high
      // byte is hidden: 0141 hex prints as "A" (0141).
      const unsigned char c = static_cast<unsigned char>(event.event_argument & 0xFF);
      print_bytes(run.out, &c, 1);
      std::fprintf(run.out, " (%04X)", event.event_argument);
    }
    std::fputc('\n', run.out);
  }
}

// Both walks here run without a bound and depend on check_swop_table having found the ending 0
// byte inside the area.
static void list_swop_table(show_run& run) {
  std::size_t at = run.header.swop_table_offset;
  std::size_t count = 0;
  // A separate pass counts the entries, because the heading with the count is printed before them.
  for (std::size_t p = at; run.area[p] != 0; p += swop_entry_bytes(run.area[p])) ++count;
  std::fprintf(run.out, "Swop table at %zu: %zu entr%s\n", at, count, count == 1 ? "y" : "ies");
  for (std::size_t n = 1; run.area[at] != 0; ++n) {
    const unsigned flags = run.area[at];
    std::fprintf(run.out, "  %2zu: flags %02X ", n, flags);
    // The first field follows the flags byte directly. A second one is present only when its flag
    // is set, and swop_entry_bytes must agree with this layout for the walk to stay in step.
    print_field(run.out, run.area + at + 1, swop_field_bytes);
    if ((flags & swop_two_fields) != 0) {
      std::fputc(' ', run.out);
      print_field(run.out, run.area + at + 1 + swop_field_bytes, swop_field_bytes);
    }
    std::fputs(", marks", run.out);
    for (const swop_mark& m : swop_marks) {
      // An ordinary mark prints when its bit is set. A mark with clears prints when its bit is not
      // set, which is why the two truth values are compared for being different.
      if (((flags & m.bit) != 0) != m.clears) std::fprintf(run.out, " %c", m.mark);
    }
    std::fputc('\n', run.out);
    at += swop_entry_bytes(flags);
  }
}

static void list_devices(show_run& run) {
  const std::size_t count = device_type_count(run.header);
  std::fprintf(run.out, "Device types: %zu\n", count);
  // Stops after the last used slot; blank slots before it are printed so that the numbers match
  // the slots in the header.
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
      // Only a response with neither text nor number is skipped. One with a number alone is still
      // listed, with (none) as its text.
      if (response.response_text == 0 && response.response_number == 0) continue;
      std::fprintf(run.out, "    response %u ", response.response_number);
      print_text(run, response.response_text);
      std::fputc('\n', run.out);
    }
  }
}

// Prints the stored count as it is but goes through all slots, so a message beyond that count
// still appears. Empty slots are left out and the others keep their slot numbers.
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

// Shows only where each table lies and how long it is; the contents are not read.
static void list_tables(show_run& run) {
  const config_header& h = run.header;
  std::fputs("Working tables\n", run.out);
  for (const working_table& table : working_tables) {
    std::fprintf(run.out, "  %s at %u, %zu bytes\n", table.name, h.*table.offset,
                 working_table_bytes(h, table));
  }
}

// Needs a run that check_config_file has accepted and whose out stream is set. It reports no write
// errors itself, so the caller has to look at the stream afterwards.
void list_config_file(show_run& run) {
  const config_header& h = run.header;
  std::fprintf(run.out, "%s: format %u, %u-byte header, %u-byte area, unconverted mail %u\n",
               run.name, h.format_version, h.header_size, h.area_size, h.unconverted_mail);
  list_ports(run);
  list_general(run);
  list_events(run);
  list_swop_table(run);
  list_devices(run);
  list_messages(run);
  list_tables(run);
}

// --- the program --------------------------------------------------------------

static void usage(std::FILE* out) {
  std::fputs(
      "Usage: zqkshow [--source] [FILE]\n"
      "Lists the compiled ZQKNET BBS configuration FILE (default ZQKCNF.BIN) section\n"
      "by section, or with --source prints a ZQK.CNF that compiles back to it.\n"
      "\n"
      "  --source   print the configuration source instead of the listing\n"
      "  --help     print this help and exit\n"
      "  --version  print the version and exit\n"
      "\n"
      "Exit status: 0; 1 for a damaged or foreign file, or when a stored value\n"
      "cannot come from any source line.\n",
      out);
}

#ifndef ZQK_VERSION
// The value must be a string literal, because it is joined to the neighbouring literals in the
// version line.
#define ZQK_VERSION "unknown"
#endif

// Returns the exit status. Errors go to the same stream as the listing, and the buffer and the run
// are freed on every return path by their owners.
int run_zqkshow(int argc, char** argv, std::FILE* out) {
  bool source = false;
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Acts as soon as it is reached, so later arguments are not looked at, while a bad argument
    // before it has already ended the run with 1.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0) {
      // The two accepted words differ at their third character, so that one is enough to tell them
      // apart.
      if (arg[2] == 'h') {
        usage(out);
      } else {
        std::fputs("zqkshow (zqknet) " ZQK_VERSION "\n", out);
      }
      // Output may still be buffered, so it is flushed before success is reported; a failed write
      // gives 1.
      return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
    }
    // A second --source does not match here, and since it starts with a dash it falls through to
    // the error branch.
    if (std::strcmp(arg, "--source") == 0 && !source) {
      source = true;
    } else if (name == nullptr && (arg[0] != '-' || arg[1] == '\0')) {
      name = arg;
    } else {
      std::fprintf(out, "zqkshow: unexpected argument %s\n", arg);
      usage(out);
      return 1;
    }
  }
  if (name == nullptr) name = "ZQKCNF.BIN";

  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) {
    std::fprintf(out, "zqkshow: cannot open %s\n", name);
    return 1;
  }
  // One byte more than any valid file can hold, so an overlong file is seen as such.
  const std::size_t room = max_config_file_bytes + 1;
  auto bytes = std::make_unique<unsigned char[]>(room);
  // A short count is normal, as the room exceeds any valid file. It does not tell end of file from
  // a read error, so ferror is asked before the stream is closed.
  const std::size_t size = std::fread(bytes.get(), 1, room, in);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(out, "zqkshow: cannot read %s\n", name);
    return 1;
  }

  auto run = std::make_unique<show_run>();
  run->name = name;
  run->out = out;
  // Checking comes before both kinds of output, so a refused file yields only the reason and no
  // partial listing.
  if (!check_config_file(*run, bytes.get(), size)) {
    std::fprintf(out, "zqkshow: %s\n", run->why);
    return 1;
  }
  int status = 0;
  if (source) {
    // Any nonzero result from the source writer becomes exit status 1.
    status = write_config_source(*run) == 0 ? 0 : 1;
  } else {
    list_config_file(*run);
  }
  // Catches writes that failed earlier or fail only at the flush, so incomplete output does not
  // end with status 0.
  if (std::fflush(out) != 0 || std::ferror(out)) status = 1;
  return status;
}

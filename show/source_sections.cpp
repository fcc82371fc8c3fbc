// source_sections.cpp - the port, general settings, time event and swop sections of a source.
#include "show/source_sections.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "layout/general_items.h"
#include "sections/general_settings.h"
#include "sections/ports.h"
#include "sections/swop_table.h"
#include "sections/time_events.h"

// Writes the header and area back as source lines and, beside them, builds in st.expected the area
// that the compiler would make of those lines. Each stored offset is compared with the place the
// rebuilt area has reached before the item there is added, so the items must be visited in the
// order of the layout. The sections share st.cursor, and each goes on where the one before it
// stopped. A value that no line can give is reported through problem, and writing continues with
// the nearest thing that can be written. The structure check must have passed first, because
// offsets are followed here without a range test.
void write_ports(source_state& st) {
  const show_run& run = *st.run;
  const config_header& h = run.header;
  comment(st, "Ports: comm port (0 for none), stop bits, baud, parity, type, letter, seventh");
  comment(st, "value; then the description, and for type 3 six texts and a number.");
  if (h.port_count == 0) problem(st, "a port count of 0; the compiler needs at least one port");
  // The channel count is not in the source; it follows from the number of ports. Two ports give
  // 32, so 16 belong to each.
  if (h.channel_count != channels_per_port * h.port_count) {
    problem(st, "channel count %u with %u ports", h.channel_count, h.port_count);
  }
  for (unsigned i = h.port_count; i < max_ports; ++i) {
    if (h.port_record_offsets[i] != 0 || h.port_description_offsets[i] != 0) {
      problem(st, "offsets in the unused port slot %u", i + 1);
    }
  }
  // Both arrays keep what earlier ports used, for the duplicate test in the loop; the letters are
  // needed once more for the default port. They cannot overflow, since a count above max_ports is
  // refused by the structure check.
  unsigned char letters[max_ports] = {};
  unsigned char comms_ports[max_ports] = {};
  for (unsigned i = 0; i < h.port_count; ++i) {
    char what[64];
    std::snprintf(what, sizeof what, "port %u", i + 1);
    expect_at(st, h.port_record_offsets[i], what);
    const unsigned char* r = run.area + h.port_record_offsets[i];
    const unsigned comms = get_u8(r + port_field::comms_port);
    const unsigned setting = get_u16(r + port_field::coms_setting);
    const unsigned type = get_u8(r + port_field::port_type);
    const unsigned type_word = get_u16(r + port_field::type_word);
    const unsigned type_byte = get_u8(r + port_field::type_byte);
    const unsigned seventh = get_u8(r + port_field::seventh_value);
    letters[i] = get_u8(r + port_field::reference_letter);
    comms_ports[i] = static_cast<unsigned char>(comms);

    // The file stores the comm port less one, and no_comms_port where the source says 0.
    if (comms >= max_comms_port && comms != no_comms_port)
      problem(st, "%s: comm port code %u", what, comms);
    // The high byte must be zero and the data bits all set, as no token on the line controls
    // either. 00E3 passes; 01E3 is reported for its high byte.
    if ((setting & (0xFF00 | coms_data_bits)) != coms_data_bits) {
      problem(st, "%s: line setting %04X", what, setting);
    }
    unsigned parity = parity_code_of(setting);
    // No parity letter stands for code 2. After the report the code becomes 0, so a complete line
    // can still be written.
    if (parity == mark_parity_code) {
      problem(st, "%s: parity code 2", what);
      parity = 0;
    }
    // Tests the range before indexing the table. A null pointer marks an unknown type for the rest
    // of the loop, where its type word and type byte count as 0.
    const port_type_entry* known = type < port_type_count ? &port_types[type] : nullptr;
    if (known == nullptr) {
      problem(st, "%s: port type %u", what, type);
    } else if (type_word != known->type_word || type_byte != known->type_byte) {
      problem(st, "%s: type word %u and type byte %u for type %u", what, type_word, type_byte,
              type);
    }
    if (letters[i] < first_port_letter || letters[i] > last_port_letter)
      problem(st, "%s: reference letter %u", what, letters[i]);
    // Looks at earlier ports only, so a clash is reported once, at the later port. Ports without a
    // comm port may repeat, and a pair that shares both letter and comm port is reported for the
    // letter alone.
    for (unsigned j = 0; j < i; ++j) {
      if (letters[j] == letters[i]) {
        problem(st, "%s: the reference letter of port %u", what, j + 1);
      } else if (comms_ports[j] != no_comms_port && comms_ports[j] == comms) {
        problem(st, "%s: the comm port of port %u", what, j + 1);
      }
    }

    const std::string tokens[] = {
        decimal(comms == no_comms_port ? 0 : static_cast<long>(comms) + 1),
        decimal(stop_bits_of(setting)),
        decimal(baud_rate(setting >> coms_baud_shift)),
        std::string(1, parity_letters[parity]),
        decimal(type),
        std::string(1, static_cast<char>(letters[i])),
        decimal(seventh)};
    emit_tokens(st, tokens, 7, what);

    // The record as the compiler builds it from that line; its last field comes later.
    const std::size_t record_at = st.cursor;
    unsigned char record[port_record_bytes] = {};
    // Three baud bits and one stop bit are taken from the file. Parity and data bits are put in
    // again below, so the rebuilt setting holds just what the line can express: a stored F3 is
    // rebuilt as E3.
    const unsigned kept_bits = 7u << coms_baud_shift | 1u << coms_stop_shift;
    put_u16(record + port_field::type_word, known != nullptr ? known->type_word : 0);
    put_u8(record + port_field::reference_letter, letters[i]);
    put_u8(record + port_field::comms_port, static_cast<std::uint8_t>(comms));
    put_u16(record + port_field::coms_setting,
            static_cast<std::uint16_t>((setting & kept_bits) | parity << coms_parity_shift |
                                       coms_data_bits));
    put_u8(record + port_field::port_type, static_cast<std::uint8_t>(type));
    put_u8(record + port_field::type_byte, known != nullptr ? known->type_byte : 0);
    put_u8(record + port_field::seventh_value, static_cast<std::uint8_t>(seventh));
    // The modem offset is still zero here. The description comes between record and modem block,
    // so the block's place is known only after that text has been added.
    append(st, record, sizeof record);

    std::snprintf(what, sizeof what, "description of port %u", i + 1);
    value_text(st, reader::line_text, h.port_description_offsets[i], what);
    const std::uint16_t modem = get_u16(r + port_field::modem_block_offset);
    std::snprintf(what, sizeof what, "modem block of port %u", i + 1);
    // Done for every port type. A port without a modem still stores the offset at which its block
    // would begin: in the test fixture, port 1 at 1 has 11 bytes of record and 8 of description,
    // which gives 20.
    expect_at(st, modem, what);
    // The rebuilt area can outgrow the limit even when the file did not, so the late write is made
    // only if the whole record fits.
    if (record_at + port_record_bytes <= max_area_bytes) {
      put_u16(st.expected + record_at + port_field::modem_block_offset,
              static_cast<std::uint16_t>(st.cursor));
    }
    if (type != hayes_port_type) continue;

    // Read only after the type test, because for other types the offset leads to whatever follows
    // the port and not to a block.
    const unsigned char* block = run.area + modem;
    const std::size_t block_at = st.cursor;
    // The block is added before its texts, as it is stored, with the text offsets left zero. The
    // loop fills in each one once value_text has returned where the text went.
    unsigned char fresh[modem_block_bytes] = {};
    const std::uint8_t modem_number = get_u8(block + modem_field::modem_number);
    put_u8(fresh + modem_field::modem_number, modem_number);
    append(st, fresh, sizeof fresh);
    for (std::size_t k = 0; k < modem_texts; ++k) {
      const std::size_t field = modem_field::first_text + 2 * k;
      std::snprintf(what, sizeof what, "modem text %zu of port %u", k + 1, i + 1);
      const std::uint16_t at = value_text(st, reader::line_text, get_u16(block + field), what);
      if (block_at + modem_block_bytes <= max_area_bytes)
        put_u16(st.expected + block_at + field, at);
    }
    // The number lies in the block, ahead of the texts, but its source line comes after all six of
    // them.
    const std::string number = decimal(modem_number);
    std::snprintf(what, sizeof what, "modem number of port %u", i + 1);
    emit_tokens(st, &number, 1, what);
  }
  emit_end_mark(st);

  comment(st, "The default connection port.");
  bool listed = false;
  for (unsigned i = 0; i < h.port_count; ++i)
    listed = listed || letters[i] == h.default_port_letter;
  // With no ports at all nothing is listed, so the default letter is reported as well as the port
  // count.
  if (!listed) problem(st, "default port letter %u, which no port has", h.default_port_letter);
  const std::string letter(1, static_cast<char>(h.default_port_letter));
  emit_tokens(st, &letter, h.default_port_letter == 0 ? 0 : 1, "default port");
}

static void number_line(source_state& st, long value, const char* what) {
  const std::string token = decimal(value);
  emit_tokens(st, &token, 1, what);
}

// The comment over a row: a heading over each group of words, texts and file names, else
// the row's own name.
static void general_comment(source_state& st, std::size_t row) {
  // Matched by item name. If a name changes in the table of items, its heading silently disappears
  // and the general rules below apply to that row.
  static constexpr struct {
    const char* name;
    const char* heading;
  } headings[] = {
      {"word 1", "General settings: three words."},
      {"general text 1", "Six texts."},
      {"file table 0", "The eleven files: 0 the user file, 5 the temp file, 10 the ident file."},
  };
  const general_item& item = general_items[row];
  for (const auto& h : headings) {
    if (std::strcmp(h.name, item.name) == 0) return comment(st, "%s", h.heading);
  }
  // Rows of one part share a single comment, written over the first. The first row of the table
  // has no predecessor to compare with.
  const char* before = row > 0 ? general_items[row - 1].part : nullptr;
  if (item.part != nullptr && before != nullptr && std::strcmp(item.part, before) == 0) return;
  // Turns the first letter into a capital by arithmetic, so "prime1" becomes "Prime1."; the name
  // must start with a lower-case letter.
  comment(st, "%c%s.", item.name[0] - 'a' + 'A', item.name + 1);
}

static void write_number_item(source_state& st, const general_item& item) {
  const long value = general_number(st.run->header, item);
  // A value out of range is reported but still written as it stands: 299 for prime1, which starts
  // at 300, appears in the source below the report.
  if (value < item.low || value > item.high) {
    problem(st, "%s %ld, outside %d to %d", item.name, value, item.low, item.high);
  }
  number_line(st, value, item.name);
}

static void write_at_bulletin(source_state& st) {
  const config_header& h = st.run->header;
  // The field has a fixed width and may fill it without a closing zero, so the scan stops at the
  // width and the string is built from the counted length.
  std::size_t length = 0;
  while (length < at_bulletin_bytes && h.at_bulletin_replacement[length] != 0) ++length;
  // Bytes behind the first zero cannot come from the text, so they must be zero too. One report
  // covers them all.
  for (std::size_t i = length; i < at_bulletin_bytes; ++i) {
    if (h.at_bulletin_replacement[i] != 0) {
      problem(st, "at-bulletin replacement: a byte after its end");
      break;
    }
  }
  const std::string replacement(reinterpret_cast<const char*>(h.at_bulletin_replacement), length);
  emit_tokens(st, &replacement, length == 0 ? 0 : 1, "at-bulletin replacement");
}

// The list ends at its end mark, or by itself after the 32nd line.
static void write_master_flags(source_state& st) {
  const config_header& h = st.run->header;
  comment(st, "Master flags, bit 0 first.");
  // Counts lines up to the highest set bit and leaves out the N lines after it, as unset bits are
  // zero anyway. Flags of 5 have bits 0 and 2 set and give three lines: Y, N, Y.
  int lines = 0;
  for (int bit = 0; bit < max_master_flags; ++bit) {
    if ((h.master_flags >> bit & 1) != 0) lines = bit + 1;
  }
  for (int bit = 0; bit < lines; ++bit) emit_line(st, (h.master_flags >> bit & 1) != 0 ? "Y" : "N");
  // After a full 32 lines the reader has already stopped, and an end mark would be left over for
  // whatever is read next.
  if (lines < max_master_flags) emit_end_mark(st);
}

// The order of the table is the order of the source lines, so a new setting is placed by its row.
// The master flags are no row of the table and follow all of them.
void write_general(source_state& st) {
  for (std::size_t row = 0; row < general_item_count; ++row) {
    const general_item& item = general_items[row];
    general_comment(st, row);
    switch (item.reader) {
      case item_reader::word:
        value_text(st, reader::word, general_offset(st.run->header, item), item.name);
        break;
      case item_reader::line_text:
        value_text(st, reader::line_text, general_offset(st.run->header, item), item.name);
        break;
      case item_reader::number:
        write_number_item(st, item);
        break;
      // This case always writes the at-bulletin field and ignores the item, so a second row with
      // this reader would need its own handling.
      case item_reader::token:
        write_at_bulletin(st);
        break;
    }
  }
  write_master_flags(st);
}

void write_events(source_state& st) {
  const config_header& h = st.run->header;
  comment(st, "Time events: day, hour, minute, action, argument.");
  // Runs over all slots, not only the counted ones: a record past the count must be all zero,
  // since the source has no line for it.
  for (unsigned e = 0; e < max_time_events; ++e) {
    const time_event_record& event = h.time_events[e];
    char what[32];
    std::snprintf(what, sizeof what, "time event %u", e + 1);
    if (e >= h.time_event_count) {
      if (event.event_day != 0 || event.event_hour != 0 || event.event_minute != 0 ||
          event.event_action != 0 || event.event_argument != 0) {
        problem(st, "%s, stored past the event count", what);
      }
      continue;
    }
    if (event.event_day > max_event_day || event.event_hour > max_event_hour ||
        event.event_minute > max_event_minute) {
      problem(st, "%s: day %u, hour %u, minute %u", what, event.event_day, event.event_hour,
              event.event_minute);
    }
    std::string argument;
    // The action decides what the argument means. From text_argument_action on it is an offset to
    // a text, which must be the next item in the area; below that it is the character itself.
    if (event.event_action >= text_argument_action) {
      expect_at(st, event.event_argument, what);
      argument = area_text(*st.run, event.event_argument);
      append_text(st, argument);
    } else {
      // A single character, widened with its sign.
      const unsigned c = event.event_argument & 0xFF;
      // The high byte must repeat the sign of the low one: 58 is stored as 0058 and E9 as FFE9, so
      // 0158 would be reported. Only the low byte goes into the source.
      if (event.event_argument >> 8 != (c >= 128 ? 0xFFu : 0u)) {
        problem(st, "%s: argument %04X is no widened character", what, event.event_argument);
      }
      argument = std::string(1, static_cast<char>(c));
    }
    const std::string tokens[] = {decimal(event.event_day), decimal(event.event_hour),
                                  decimal(event.event_minute), decimal(event.event_action),
                                  argument};
    emit_tokens(st, tokens, event_fields, what);
  }
  emit_end_mark(st);
}

// The flag byte that a swop line of these tokens gets.
static unsigned swop_flags(const token_line& line) {
  // Applies the compiler's own helpers to the tokens, so the result can be compared with the
  // stored flags. The number of fields is settled last, because it is known only when the whole
  // line has been seen.
  unsigned flags = swop_flags_start;
  std::size_t fields = 0;
  for (unsigned i = 0; i < line.count; ++i) {
    const char first = line.token[i][0];
    if (is_swop_mark(first)) {
      flags = with_swop_mark(flags, first);
    } else {
      ++fields;
    }
  }
  return settle_swop_flags(flags, fields);
}

// Reads a field that may fill its width without a closing zero. Anything after an early end is
// reported once and left out of the returned text.
static std::string swop_field(const unsigned char* field, source_state& st, const char* what) {
  std::size_t length = 0;
  while (length < swop_field_bytes && field[length] != 0) ++length;
  for (std::size_t i = length; i < swop_field_bytes; ++i) {
    if (field[i] != 0) {
      problem(st, "%s: a byte after the end of a field", what);
      break;
    }
  }
  return std::string(reinterpret_cast<const char*>(field), length);
}

void write_swop_table(source_state& st) {
  const show_run& run = *st.run;
  comment(st, "Swop table: one or two fields and the marks @ > < - & $.");
  expect_at(st, run.header.swop_table_offset, "swop table");
  std::size_t at = run.header.swop_table_offset;
  // Entries vary in length and a zero flag byte ends them. The loop has no limit of its own and
  // relies on the structure check having found that byte inside the area.
  for (unsigned n = 1; run.area[at] != 0; ++n) {
    char what[32];
    std::snprintf(what, sizeof what, "swop line %u", n);
    const unsigned flags = run.area[at];
    const bool second = (flags & swop_two_fields) != 0;
    // Eight is the most a line can need: two fields and the six marks.
    std::string tokens[8];
    unsigned count = 0;
    tokens[count++] = swop_field(run.area + at + 1, st, what);
    if (second) tokens[count++] = swop_field(run.area + at + 1 + swop_field_bytes, st, what);
    // A field that begins like a mark can only be the first mark of a line without fields;
    // the entry check below refuses it anywhere else.
    const char given =
        !second && !tokens[0].empty() && is_swop_mark(tokens[0][0]) ? tokens[0][0] : 0;
    // Leaves out a mark that already stands as the first token, so it is not written twice.
    const auto mark = [&](bool wanted, char c) {
      if (wanted && c != given) tokens[count++] = std::string(1, c);
    };
    // @ is written only beside a direction: without one the compiler sets its bit anyway.
    mark((flags & swop_flag_out) != 0, '>');
    mark((flags & swop_flag_in) != 0, '<');
    mark((flags & swop_flag_at) != 0 && (flags & (swop_flag_out | swop_flag_in)) != 0, '@');
    mark((flags & swop_flag_minus) != 0, '-');
    // These two bits mean that the mark is absent, so the mark is written when its bit is clear.
    mark((flags & swop_flag_no_ampersand) == 0, '&');
    mark((flags & swop_flag_no_dollar) == 0, '$');
    // A field that ends in a line feed was left open to the end of its line: it goes last.
    const std::size_t last_field = second ? 1 : 0;
    // Moves the last field behind the marks and keeps the order of the rest: A, B with its line
    // feed, >, & becomes A, >, &, B with its line feed.
    if (given == 0 && !tokens[last_field].empty() && tokens[last_field].back() == '\n')
      std::rotate(tokens + last_field, tokens + last_field + 1, tokens + count);
    const bool written = emit_tokens(st, tokens, count, what);

    // The entry the compiler makes of that line: flags, then the fields as it finds them.
    token_line line{};
    line.count = count;
    for (unsigned i = 0; i < count; ++i) line.token[i] = tokens[i];
    unsigned char entry[swop_entry_max_bytes] = {};
    entry[0] = static_cast<unsigned char>(swop_flags(line));
    std::string fields[2];
    unsigned found = 0;
    // Takes the first two tokens that are not marks, wherever the rotation has put them.
    for (unsigned i = 0; i < count && found < 2; ++i) {
      if (!is_swop_mark(line.token[i][0])) fields[found++] = line.token[i];
    }
    // A line made only of marks has its first token as its field, which is the case that "given"
    // prepared for.
    if (found == 0) fields[0] = line.token[0];
    // The entry starts out zeroed, so a short field is padded with zeros, and the copy never runs
    // into the next field.
    std::memcpy(entry + 1, fields[0].data(), std::min(swop_field_bytes, fields[0].size()));
    std::memcpy(entry + 1 + swop_field_bytes, fields[1].data(),
                std::min(swop_field_bytes, fields[1].size()));
    const std::size_t length = swop_entry_bytes(flags);
    // Flags and fields are compared over the stored entry's length, so the second field is left
    // out when the entry has only one. A line that could not be written is not compared.
    if (written && (entry[0] != flags || std::memcmp(entry, run.area + at, length) != 0)) {
      problem(st, "%s: flags %02X with these fields", what, flags);
    }
    // Adds the stored bytes, not the rebuilt ones. After a mismatch has been reported, the rebuilt
    // area stays in step with the file and later offsets are still judged correctly.
    append(st, run.area + at, length);
    at += length;
  }
  // The zero flag byte that ends the table has no entry of its own and must be added, or
  // everything after it would be expected one byte too early.
  const unsigned char end = 0;
  append(st, &end, 1);
  emit_end_mark(st);
}

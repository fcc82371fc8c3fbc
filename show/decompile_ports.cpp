// decompile_ports.cpp - the port section of a recovered source: port lines, descriptions, modem
// blocks and the default port.
#include <string>

#include "layout/port_items.h"
#include "show/decompile_sections.h"
#include "show/item_text.h"

namespace {

// What the ports written so far hold, for the tests of the later ones.
struct ports_seen {
  // Slot i is filled by write_port before port i is tested, and port_problems reads only the slots
  // below i, so a port is not compared with itself. Both arrays are indexed without a check, so
  // the port count must be at most max_ports.
  unsigned char letters[max_ports];
  unsigned char comms_ports[max_ports];
};

std::string port_name(unsigned i) { return numbered(port_record_name, i + 1); }

// "port 2 modem text 1": a row's name after its port's.
std::string row_name(unsigned i, const port_item& row) { return port_name(i) + ' ' + row.name; }

void check_port_counts(source_state& st) {
  const config_header& h = st.run->header;
  if (h.port_count == 0) problem(st, "a port count of 0; the compiler needs at least one port");
  // The channel count is a fixed multiple of the port count, so a stored value that breaks the
  // relation is a problem even when both numbers look plausible.
  if (h.channel_count != channels_per_port * h.port_count) {
    problem(st, "channel count %u with %u ports", h.channel_count, h.port_count);
  }
  // Slots from port_count up get no port line, so both their offsets must be zero. A slot with
  // both set still counts as one problem.
  for (unsigned i = h.port_count; i < max_ports; ++i) {
    if (h.port_record_offsets[i] != 0 || h.port_description_offsets[i] != 0) {
      problem(st, "offsets in the unused port slot %u", i + 1);
    }
  }
}

// The stored fields that no port line gives. Returns the parity code the line writes.
unsigned port_problems(source_state& st, const std::string& what, unsigned i,
                       const port_record& port, const ports_seen& seen) {
  const char* name = what.c_str();
  if (port.comms_port >= max_comms_port && port.comms_port != no_comms_port)
    problem(st, "%s: comm port code %u", name, port.comms_port);
  // One masked compare tests two things: the high byte must be zero and the data bits must be set.
  // The baud, stop and parity settings are read separately, because the port line has tokens for
  // them.
  if ((port.line_setting & (0xFF00 | line_data_bits)) != line_data_bits) {
    problem(st, "%s: line setting %04X", name, port.line_setting);
  }
  // The code returned here serves twice in write_port, as an index into parity_letters and as the
  // parity bits of the rebuilt line setting. The refused code becomes 0 so that a line can still
  // be written after the problem is counted.
  unsigned parity = parity_code_of(port.line_setting);
  if (parity == mark_parity_code) {
    problem(st, "%s: parity code 2", name);
    parity = 0;
  }
  const unsigned type_word = port.type_word;
  const unsigned type_byte = port.type_byte;
  // The range test comes first because port_type then indexes port_types. A known type fixes both
  // the type word and the type byte, so the line gives only the type number.
  if (port.port_type >= port_type_count) {
    problem(st, "%s: port type %u", name, port.port_type);
  } else if (type_word != port_types[port.port_type].type_word ||
             type_byte != port_types[port.port_type].type_byte) {
    problem(st, "%s: type word %u and type byte %u for type %u", name, type_word, type_byte,
            port.port_type);
  }
  if (port.reference_letter < first_port_letter || port.reference_letter > last_port_letter)
    problem(st, "%s: reference letter %u", name, port.reference_letter);
  // port_line_fields describes the whole port line, while plain_byte counts from the first plain
  // field, hence the shift by first_plain_field. A field with a null refusal has no limits to
  // test.
  for (std::size_t k = 0; k < plain_field_count; ++k) {
    const port_line_field& field = port_line_fields[first_plain_field + k];
    const int value = plain_byte(port, k);
    if (field.refusal != nullptr && (value < field.low || value > field.high))
      problem(st, "%s: %s %d", name, field.name, value);
  }
  // Looking back only at earlier ports reports a clash once, at the later port. If one earlier
  // port shares both letter and comm port, only the letter is named. Ports without a comm port may
  // repeat.
  for (unsigned j = 0; j < i; ++j) {
    if (seen.letters[j] == port.reference_letter) {
      problem(st, "%s: the reference letter of port %u", name, j + 1);
    } else if (seen.comms_ports[j] != no_comms_port && seen.comms_ports[j] == port.comms_port) {
      problem(st, "%s: the comm port of port %u", name, j + 1);
    }
  }
  return parity;
}

// The modem block behind the description of a Hayes port, with its texts and number.
void write_modem_block(source_state& st, unsigned i, std::uint16_t modem) {
  const unsigned char* block = st.run->area + modem;
  // The block's place in the rebuilt area is the cursor, which can differ from modem, the stored
  // offset, after a mismatch. Patches below therefore count from block_at, while stored values are
  // read from block.
  const std::size_t block_at = st.cursor;
  unsigned char fresh[modem_block_bytes] = {};
  const std::uint8_t modem_number = get_u8(block + modem_field::modem_number);
  put_u8(fresh + modem_field::modem_number, modem_number);
  // The block goes in before its texts because they follow it in the area. Its text offsets stay
  // zero until value_text returns where each one landed.
  append_expected(st, fresh, sizeof fresh);
  for (std::size_t k = first_modem_item; k < port_item_count; ++k) {
    const port_item& row = port_items[k];
    const std::string what = row_name(i, row);
    if (row.place == port_place::modem_number) {
      const std::string number = decimal(modem_number);
      emit_tokens(st, &number, 1, what.c_str(), line_shape::number);
      continue;
    }
    const std::uint16_t at =
        value_text(st, reader::line_text, get_u16(block + row.at), what.c_str());
    // A rebuilt area can outgrow the expected array, so the offset is patched in only when the
    // whole block fits.
    if (block_at + modem_block_bytes <= max_area_bytes)
      put_u16(st.expected + block_at + row.at, at);
  }
}

void write_port(source_state& st, unsigned i, ports_seen& seen) {
  const config_header& h = st.run->header;
  const std::string what = port_name(i);
  // This must run before anything is appended for the port, while the cursor still marks where its
  // record would begin.
  expect_at(st, h.port_record_offsets[i], what.c_str());
  const port_record stored = decode_port_record(st.run->area + h.port_record_offsets[i]);
  seen.letters[i] = stored.reference_letter;
  seen.comms_ports[i] = stored.comms_port;
  const unsigned parity = port_problems(st, what, i, stored, seen);

  // Comm port codes count from 0 but are written from 1, with 0 for none: code 0 gives "1" and
  // code 3 gives "4". The tokens must stay in the order of port_line_fields.
  std::string tokens[port_line_field_count] = {
      decimal(stored.comms_port == no_comms_port ? 0 : long{stored.comms_port} + 1),
      decimal(stop_bits_of(stored.line_setting)),
      decimal(baud_rate(stored.line_setting >> line_baud_shift)),
      std::string(1, parity_letters[parity]),
      decimal(stored.port_type),
      std::string(1, static_cast<char>(stored.reference_letter))};
  for (std::size_t k = 0; k < plain_field_count; ++k)
    tokens[first_plain_field + k] = decimal(plain_byte(stored, k));
  emit_tokens(st, tokens, port_line_field_count, what.c_str(), line_shape::port_line);

  // The record as the compiler builds it from that line; its modem block offset is where
  // the area stands after the description.
  port_record port = stored;
  // Only the three baud bits and the stop bit are taken over from the stored setting. Parity comes
  // from the code actually written and the data bits are constant, so stray stored bits do not
  // reach the expected record.
  const unsigned kept_bits = 7u << line_baud_shift | 1u << line_stop_shift;
  port.line_setting = static_cast<std::uint16_t>((stored.line_setting & kept_bits) |
                                                 parity << line_parity_shift | line_data_bits);
  // Zeros hold the record's place because its modem block offset is known only once the
  // description has been appended. The finished record is then encoded over them at record_at.
  const std::size_t record_at = st.cursor;
  const unsigned char placeholder[port_record_bytes] = {};
  append_expected(st, placeholder, sizeof placeholder);
  value_text(st, reader::line_text, h.port_description_offsets[i],
             row_name(i, port_items[1]).c_str());
  // This is tested for ports of every type: without a modem block, the stored offset must still be
  // the position just after the description.
  expect_at(st, stored.modem_block_offset, (what + " modem block").c_str());
  port.modem_block_offset = static_cast<std::uint16_t>(st.cursor);
  if (record_at + port_record_bytes <= max_area_bytes) {
    encode_port_record(port, st.expected + record_at);
  }
  if (stored.port_type == hayes_port_type) write_modem_block(st, i, stored.modem_block_offset);
}

void write_default_port(source_state& st, const ports_seen& seen) {
  const config_header& h = st.run->header;
  comment(st, "The default connection port.");
  bool listed = false;
  for (unsigned i = 0; i < h.port_count; ++i)
    listed = listed || seen.letters[i] == h.default_port_letter;
  if (!listed) problem(st, "default port letter %u, which no port has", h.default_port_letter);
  const std::string letter(1, static_cast<char>(h.default_port_letter));
  // A stored letter of 0 is written as a line without tokens; any other value gives one
  // single-character token.
  emit_tokens(st, &letter, h.default_port_letter == 0 ? 0 : 1, default_port_name,
              line_shape::letter);
}

}  // namespace

void write_ports(source_state& st) {
  const config_header& h = st.run->header;
  std::string fields;
  for (const port_line_field& field : port_line_fields) {
    fields += (fields.empty() ? "" : ", ") + std::string(field.name);
    if (field.source_note != nullptr) fields += " (" + std::string(field.source_note) + ")";
  }
  wrapped_comment(
      st, "Ports: " + fields + "; then the description, and for type 3 six texts and a number.");
  check_port_counts(st);
  // One record is shared by the whole section: write_port fills it port by port, and
  // write_default_port then searches it, so the default port line has to come last.
  ports_seen seen{};
  for (unsigned i = 0; i < h.port_count; ++i) write_port(st, i, seen);
  emit_end_mark(st);
  write_default_port(st, seen);
}

// decompile_tables.cpp - the device types and messages of a source, and the checks that close it.
#include <algorithm>
#include <cstring>
#include <string>

#include "layout/device_items.h"

#include "show/decompile_tables.h"
#include "source/item_words.h"
#include "source/string_area.h"

// The responses of a device type, up to its end mark: they end at the first empty entry.
static void write_responses(source_state& st, const device_type_record& device,
                            const std::string& name) {
  // Once a slot is empty, a later filled one is a problem, yet its line is still written. With
  // slots 1, 2 and 4 filled, slot 4 is reported and its text becomes the third line, so the gap is
  // lost.
  bool ended = false;
  for (unsigned r = 0; r < max_input_responses; ++r) {
    const input_response& response = device.input_responses[r];
    const std::string what = name + ' ' + numbered(response_name, r + 1);
    if (response.response_text == 0) {
      ended = true;
      if (response.response_number != 0) problem(st, "%s: a number without a text", what.c_str());
      continue;
    }
    if (ended) problem(st, "%s: after an empty entry", what.c_str());
    numbered_line(st, response.response_number, response.response_text, what.c_str());
  }
  // The end mark is written even when every response slot is filled.
  emit_end_mark(st);
}

static void write_device(source_state& st, const device_type_record& device, std::size_t d) {
  const std::string name = numbered(device_type_name, d + 1);
  for (const device_item& row : device_items) {
    // A row with an empty name stands for the device itself, so its problems carry the device name
    // alone.
    const std::string what = row.name[0] == '\0' ? name : name + ' ' + row.name;
    switch (row.reader) {
      case device_reader::number_and_flag: {
        // Y or N can express a single bit. Inverting the flag widens it to an int with high bits
        // set, and 0xFF cuts the test back to the byte's other seven bits.
        if ((device.device_flags & ~device_flag_y & 0xFF) != 0)
          problem(st, "%s: flags %02X", what.c_str(), device.device_flags);
        const std::string tokens[] = {decimal(device.device_number),
                                      (device.device_flags & device_flag_y) != 0 ? "Y" : "N"};
        emit_tokens(st, tokens, 2, what.c_str(), line_shape::number_and_flag);
        break;
      }
      case device_reader::text:
        value_text(st, reader::text, device.*row.text, what.c_str());
        break;
      case device_reader::line_text:
        value_text(st, reader::line_text, device.*row.text, what.c_str());
        break;
    }
  }
  write_responses(st, device, name);
}

void write_devices(source_state& st) {
  const config_header& h = st.run->header;
  comment(st, "Device types: number and Y or N, four texts, a line text, up to five");
  comment(st, "numbered responses and an end mark.");
  for (std::size_t d = 0; d < device_type_count(h); ++d) write_device(st, h.device_types[d], d);
  // This mark closes the list of devices and comes on top of the one write_responses puts after
  // each device.
  emit_end_mark(st);
}

// Lines are written in the order the texts lie in the area, not by number, because the compiler
// appends them as it reads. The cursor must stand where write_devices left it, and the loop relies
// on numbered_line to move it past each text.
void write_messages(source_state& st) {
  const show_run& run = *st.run;
  const config_header& h = run.header;
  comment(st, "Messages: number, one space, the text.");
  // Slot 0 is no message, which lets 0 mean "none found" for number, next and highest below.
  if (h.message_offsets[0] != 0) problem(st, "an offset in message slot 0");
  bool written[message_slots] = {};
  unsigned highest = 0;
  for (unsigned n = 1; n < message_slots; ++n) {
    if (h.message_offsets[n] != 0) highest = n;
  }
  const std::size_t end = h.prime2_table_offset;
  // Both limits are needed: the stored table offset may lie past the end of the area, and run.area
  // is read at the cursor.
  while (st.cursor < end && st.cursor < run.area_size) {
    unsigned number = 0;
    std::size_t next = 0;  // the nearest message after a text that nothing refers to
    for (unsigned n = 1; n < message_slots; ++n) {
      const std::uint16_t offset = h.message_offsets[n];
      // If messages 4 and 9 hold the same offset, 4 gets the line and 9 is reported. Both are
      // marked written, so the closing loop does not report 9 again.
      if (offset == st.cursor && !written[n]) {
        if (number != 0) problem(st, "messages %u and %u share one text", number, n);
        if (number == 0) number = n;
        written[n] = true;
      }
      if (offset > st.cursor && (next == 0 || offset < h.message_offsets[next])) next = n;
    }
    char what[48];
    if (number == 0) {
      // An earlier line of a number given again later: the later line wins.
      if (next == 0) {
        problem(st, "a text at area offset %zu after the last message, referred to by nothing",
                st.cursor);
        next = 1;
      }
      number = static_cast<unsigned>(next);
      std::snprintf(what, sizeof what, "replaced message %u", number);
    } else {
      std::snprintf(what, sizeof what, "message %u", number);
    }
    // A text is read up to its zero byte, so one must exist before the area ends. Stopping here
    // leaves later messages unwritten, and the loop below names them.
    if (std::memchr(run.area + st.cursor, 0, run.area_size - st.cursor) == nullptr) {
      problem(st, "bytes at area offset %zu end no text", st.cursor);
      break;
    }
    numbered_line(st, number, static_cast<std::uint16_t>(st.cursor), what);
  }
  // What remains are offsets the cursor never stopped at. If a text fills bytes 500 to 505, the
  // cursor goes from 500 to 506, and a message at 502 is reported here.
  for (unsigned n = 1; n < message_slots; ++n) {
    if (h.message_offsets[n] != 0 && !written[n]) {
      problem(st, "message %u at area offset %u is not where a message text begins", n,
              h.message_offsets[n]);
    }
  }
  // The count includes the unused slot 0: a highest message of 40 gives 41, whatever gaps lie
  // below it, while no messages at all give 0.
  const unsigned count = highest == 0 ? 0 : highest + 1;
  if (h.message_count != count) {
    problem(st, "message count %u, where the messages give %u", h.message_count, count);
  }
  emit_end_mark(st);
}

// The first byte from from to end that is not zero, or end: compared a block at a time
// with zeros, since the tables are some thousands of bytes that are zero in every file.
static std::size_t first_nonzero(const unsigned char* bytes, std::size_t from, std::size_t end) {
  static const unsigned char zeros[1024] = {};
  while (from < end) {
    // The last block may be shorter than zeros. The byte loop below needs no bound of its own,
    // since the compare has just found a nonzero byte within this length. A from at or past end
    // returns end.
    const std::size_t length = std::min(end - from, sizeof zeros);
    if (std::memcmp(bytes + from, zeros, length) != 0) {
      while (bytes[from] == 0) ++from;
      return from;
    }
    from += length;
  }
  return end;
}

// The working tables close the area in a fixed order, all zero.
void note_table_problems(source_state& st) {
  const show_run& run = *st.run;
  const config_header& h = run.header;
  for (const working_table& table : working_tables) {
    expect_at(st, h.*table.offset, table.name);
    // Only the cursor moves, and nothing is appended: walk has already cleared the expected bytes
    // to zero, which is what these tables must hold.
    st.cursor += working_table_bytes(h, table);
  }
  if (st.cursor != run.area_size) {
    problem(st, "an area of %zu bytes, where its tables end at %zu", run.area_size, st.cursor);
  }
  if (run.area_size > string_area_bytes) {
    problem(st, "an area of %zu bytes, more than the compiler's %zu", run.area_size,
            string_area_bytes);
  }
  const std::size_t at = first_nonzero(run.area, h.prime2_table_offset, run.area_size);
  if (at < run.area_size) {
    problem(st, "a nonzero byte at area offset %zu in the working tables", at);
  }
}

// Header values that no section sets, and bytes that nothing writes.
void check_header(source_state& st) {
  const show_run& run = *st.run;
  const config_header& h = run.header;
  if (h.unconverted_mail != 0) {
    problem(st, "unconverted mail %u; the compiler writes 0, and the board sets it",
            h.unconverted_mail);
  }
  if (h.preset_word != 1 || h.preset_byte != 1 || h.preset_long != 128) {
    problem(st, "preset values %u, %u and %lu", h.preset_word, h.preset_byte,
            static_cast<unsigned long>(h.preset_long));
  }
  unsigned char again[config_header_bytes];
  encode_config_header(h, again);
  // Encoding the decoded header again reproduces what its fields carry, so a byte that differs
  // from the file belongs to no field. Only the first such byte is named.
  for (std::size_t at = 0; at < config_header_bytes; ++at) {
    if (again[at] != run.file[at]) {
      problem(st, "header byte %zu is %u, and nothing writes it", at, run.file[at]);
      break;
    }
  }
  // walk starts the cursor at 1, so no item lies at offset 0, and an offset of 0 can stand for an
  // empty entry.
  if (run.area[0] != 0) problem(st, "area byte 0 is %u; it belongs to no item", run.area[0]);
}

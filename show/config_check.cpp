// config_check.cpp - checks that a compiled configuration holds together before it is read.
#include "show/config_check.h"

#include <cstdarg>
#include <cstring>

#include <string>

#include "layout/device_items.h"
#include "layout/event_items.h"
#include "layout/general_items.h"
#include "layout/message_items.h"
#include "layout/port_items.h"
#include "show/item_text.h"

// Proves that the counts, offsets and texts of a compiled configuration stay inside its bytes
// before other code follows them. check_config_file settles size and format, decodes the header,
// then runs one pass per kind of record; the passes share the show_run and lean on check_text,
// check_block and check_place. The first fault ends the work: refuse puts the file's name and the
// reason into run.why and gives false, which the callers hand straight up. The small functions at
// the end turn decoded header values into counts, names and rates.
__attribute__((format(printf, 2, 3))) static bool refuse(show_run& run, const char* format, ...) {
  const int used = std::snprintf(run.why, sizeof run.why, "%s: ", run.name);
  // snprintf gives the length it wanted, not what fitted. A name of 254 characters and ": " want
  // 256, which is not below the 256 bytes of run.why, so at becomes 0 and the reason is written
  // over the cut name.
  const std::size_t at = used > 0 && static_cast<std::size_t>(used) < sizeof run.why
                             ? static_cast<std::size_t>(used)
                             : 0;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(run.why + at, sizeof run.why - at, format, args);
  va_end(args);
  return false;
}

// The range test comes before memchr, so area_size - offset cannot wrap below zero. A text found
// is not copied: the pointer leads into the file's own bytes and lives only as long as they do.
const char* area_text(const show_run& run, std::uint16_t offset) {
  if (offset == 0) return "";
  if (offset >= run.area_size) return nullptr;
  const void* end = std::memchr(run.area + offset, 0, run.area_size - offset);
  return end == nullptr ? nullptr : reinterpret_cast<const char*>(run.area + offset);
}

// A text that an offset field names: 0 is no text, anything else must end inside the area.
static bool check_text(show_run& run, std::uint16_t offset, const std::string& name) {
  if (offset == 0) return true;
  // Tested here although area_text tests it too, because its nullptr does not tell an offset past
  // the end from a text without its zero byte.
  if (offset >= run.area_size) {
    return refuse(run, "%s at area offset %u lies past the end of the %zu-byte area", name.c_str(),
                  offset, run.area_size);
  }
  if (area_text(run, offset) == nullptr) {
    return refuse(run, "%s at area offset %u is not terminated inside the area", name.c_str(),
                  offset);
  }
  return true;
}

// Offset 0 gets no pass here, unlike in check_text: the block must really fit there.
static bool check_block(show_run& run, std::uint16_t offset, std::size_t bytes,
                        const std::string& name) {
  // The sum is made in size_t, so a 16-bit offset near 65535 does not wrap. In a 100-byte area,
  // offset 90 with 10 bytes fits and with 11 does not; the second test refuses offset 100 even for
  // a block of 0 bytes.
  if (offset + bytes <= run.area_size && offset < run.area_size) return true;
  return refuse(run, "%s at area offset %u (%zu bytes) runs past the end of the %zu-byte area",
                name.c_str(), offset, bytes, run.area_size);
}

// An offset that names a place rather than an item still has to lie in the area.
static bool check_place(show_run& run, std::uint16_t offset, const std::string& name) {
  if (offset == 0 || offset < run.area_size) return true;
  return refuse(run, "%s area offset %u lies past the end of the %zu-byte area", name.c_str(),
                offset, run.area_size);
}

// The texts of a Hayes port's modem block, or the place a port of another type points to.
static bool check_modem_block(show_run& run, const unsigned char* record, const std::string& p) {
  const port_record port = decode_port_record(record);
  const std::string block_name = p + modem_block_name;
  // Only a Hayes port's offset is followed to a block of texts; for another type it need only be 0
  // or lie in the area.
  if (port.port_type != hayes_port_type) return check_place(run, port.modem_block_offset, block_name);
  // Must pass before the loop, which reads text offsets out of the block.
  if (!check_block(run, port.modem_block_offset, modem_block_bytes, block_name)) return false;
  const unsigned char* block = run.area + port.modem_block_offset;
  for (std::size_t k = first_modem_item; k < port_item_count; ++k) {
    const port_item& row = port_items[k];
    // This row holds no text offset, so its value must not be tested as one.
    if (row.place == port_place::modem_number) continue;
    if (!check_text(run, get_u16(block + row.at), p + row.name)) return false;
  }
  return true;
}

static bool check_ports(show_run& run) {
  const config_header& h = run.header;
  if (h.port_count > max_ports) return refuse(run, "port count %u, at most %zu", h.port_count, max_ports);
  for (unsigned i = 0; i < max_ports; ++i) {
    const std::uint16_t record = h.port_record_offsets[i];
    // Slots past the count are not decoded, but their offsets must still be 0 or lie in the area.
    if (i >= h.port_count) {
      const std::string slot = numbered(unused_port_name, i + 1);
      if (!check_place(run, record, slot) ||
          !check_place(run, h.port_description_offsets[i],
                       slot + ' ' + description_item.name)) {
        return false;
      }
      continue;
    }
    const std::string port = numbered(port_record_name, i + 1);
    const std::string p = port + ' ';
    // The order matters: check_modem_block decodes the record, so the record's block has to be
    // proved first, and || stops at the first failure.
    if (!check_block(run, record, port_record_bytes, port) ||
        !check_text(run, h.port_description_offsets[i], p + description_item.name) ||
        !check_modem_block(run, run.area + record, p)) {
      return false;
    }
  }
  return true;
}

static bool check_general(show_run& run) {
  for (const general_item& item : general_items) {
    // Only these two readers leave an area offset in the header field; the other items have
    // nothing to follow.
    const bool text = item.reader == item_reader::word || item.reader == item_reader::line_text;
    if (text && !check_text(run, general_offset(run.header, item), item.name)) return false;
  }
  return true;
}

static bool check_events(show_run& run) {
  const config_header& h = run.header;
  // The count comes from the file and bounds the loop over h.time_events, so it is limited before
  // the first event is read.
  if (h.time_event_count > max_time_events) {
    return refuse(run, "time event count %u, at most %zu", h.time_event_count,
                  max_time_events);
  }
  for (unsigned e = 0; e < h.time_event_count; ++e) {
    const time_event_record& event = h.time_events[e];
    // The argument is an area offset only from text_argument_action up; below that it is left
    // unchecked.
    if (event.event_action >= text_argument_action &&
        !check_text(run, event.event_argument, numbered(time_event_name, e + 1) + " argument")) {
      return false;
    }
  }
  return true;
}

// The table has no stored length: the walk goes from entry to entry, each one's size following
// from its flags byte, until a zero byte ends it. An empty area is refused here, since even offset
// 0 is not below size 0.
static bool check_swop_table(show_run& run) {
  std::size_t at = run.header.swop_table_offset;
  if (at >= run.area_size) {
    return refuse(run, "swop table at area offset %zu lies past the end of the %zu-byte area", at,
                  run.area_size);
  }
  for (;;) {
    // Asked again for each entry, since the step below may leave the area. With 100 area bytes, a
    // 6-byte entry at 95 leads to 101, which is refused before any byte there is read.
    if (at >= run.area_size) return refuse(run, "swop table is not ended inside the area");
    const unsigned flags = run.area[at];
    if (flags == 0) return true;
    at += swop_entry_bytes(flags);
  }
}

// Goes through all the device slots, also those device_type_count would leave out, so a stray
// offset in an unused slot is refused too.
static bool check_devices(show_run& run) {
  for (unsigned d = 0; d < max_device_types; ++d) {
    const device_type_record& device = run.header.device_types[d];
    const std::string p = numbered(device_type_name, d + 1) + ' ';
    for (const device_item& row : device_items) {
      if (row.text != nullptr && !check_text(run, device.*row.text, p + row.name)) return false;
    }
    for (unsigned r = 0; r < max_input_responses; ++r) {
      if (!check_text(run, device.input_responses[r].response_text,
                      p + numbered(response_name, r + 1))) {
        return false;
      }
    }
  }
  return true;
}

static bool check_messages(show_run& run) {
  for (unsigned n = 0; n < message_slots; ++n) {
    if (!check_text(run, run.header.message_offsets[n], numbered(message_name, n))) return false;
  }
  return true;
}

static bool check_tables(show_run& run) {
  const config_header& h = run.header;
  for (const working_table& table : working_tables) {
    // The length is worked out from the header's own values, so it can be as wrong as the offset;
    // both are tested together.
    if (!check_block(run, h.*table.offset, working_table_bytes(h, table), table.name)) {
      return false;
    }
  }
  return true;
}

// The run keeps pointers into the caller's bytes, so these must outlive it. A refusal before the
// size is settled leaves area null and area_size 0.
bool check_config_file(show_run& run, const unsigned char* file, std::size_t size) {
  run.file = file;
  run.file_size = size;
  run.header = config_header{};
  run.area = nullptr;
  run.area_size = 0;
  run.why[0] = '\0';
  if (run.name == nullptr) run.name = "ZQKCNF.BIN";

  // Has to come first: the version byte and the decoding below read inside the header.
  if (size < config_header_bytes) {
    return refuse(
        run, "too short for a compiled configuration: %zu bytes, the header alone is %zu", size,
        config_header_bytes);
  }
  if (file[header_offset::format_version] != format_version_value) {
    return refuse(run, "not a compiled configuration of format %u (format version %u)",
                  format_version_value, file[header_offset::format_version]);
  }
  decode_config_header(file, run.header);
  if (run.header.header_size != config_header_bytes) {
    return refuse(run, "header size %u, not %zu", run.header.header_size, config_header_bytes);
  }
  // The size must match exactly, neither less nor more, so that area_size can serve as the bound
  // in every later check.
  const std::size_t expected = config_header_bytes + run.header.area_size;
  if (size < expected) {
    return refuse(run, "cut short: %zu bytes, the header gives %zu + %u area bytes = %zu", size,
                  config_header_bytes, run.header.area_size, expected);
  }
  if (size > expected) {
    return refuse(run, "%zu bytes, %zu more than the header's %zu + %u area bytes", size,
                  size - expected, config_header_bytes, run.header.area_size);
  }
  run.area = file + config_header_bytes;
  run.area_size = run.header.area_size;

  // && stops at the first failing pass, so run.why keeps the first fault.
  return check_ports(run) && check_general(run) && check_events(run) && check_swop_table(run) &&
         check_devices(run) && check_messages(run) && check_tables(run);
}

std::size_t device_type_count(const config_header& header) {
  std::size_t count = 0;
  for (std::size_t d = 0; d < max_device_types; ++d) {
    const device_type_record& device = header.device_types[d];
    bool used = device.device_number != 0 || device.device_flags != 0;
    for (const device_item& row : device_items) {
      used = used || (row.text != nullptr && device.*row.text != 0);
    }
    for (const input_response& response : device.input_responses) {
      used = used || response_used(response);
    }
    // Keeps the last used position, not a tally: with only the first and third records in use the
    // count is 3, and the gap stays in.
    if (used) count = d + 1;
  }
  return count;
}

const char* port_type_name(unsigned port_type) {
  return port_type < port_type_count ? port_types[port_type].name : nullptr;
}

// The remainder keeps the index inside the table; a code past the last row wraps round to the
// first ones.
unsigned baud_rate(unsigned code) { return baud_rows[code % baud_row_count].rate; }

// The shift binds before the mask: a clear bit gives 1 stop bit, a set one gives 2.
unsigned stop_bits_of(unsigned setting) { return (setting >> line_stop_shift & 1) + 1; }

unsigned parity_code_of(unsigned setting) { return setting >> line_parity_shift & 3; }

// source_writer.cpp - writes the ZQK.CNF that compiles back to a compiled configuration.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "sections/general_settings.h"
#include "sections/ports.h"
#include "sections/swop_table.h"
#include "sections/time_events.h"
#include "show/show_file.h"
#include "source/dos_text.h"
#include "source/field_readers.h"
#include "source/line_reader.h"
#include "source/string_area.h"
#include "source/tokenizer.h"

static constexpr std::size_t max_piece = max_line_piece;

namespace {

// One source being written. The walk over the file runs twice: silent first, to learn the
// first byte of every significant line so the comment character can be one that none
// begins with, then printing.
struct source_state {
  show_run* run;
  std::FILE* out;  // nullptr in the silent walk
  unsigned char comment_char;
  bool first_bytes[256];
  unsigned problems;
  std::size_t cursor;                          // where the compiler would append next
  unsigned char expected[max_area_bytes + 1];  // what the written source compiles into
};

enum class reader { text, line_text, word };

struct token_line {
  unsigned count;
  std::string token[max_tokens];
};

}  // namespace

static bool printing(const source_state& st) { return st.out != nullptr; }

// One comment line: the comment character, lead, then the formatted text.
static void emit_comment(source_state& st, const char* lead, const char* format,
                         std::va_list args) {
  char text[200];
  std::vsnprintf(text, sizeof text, format, args);
  std::fprintf(st.out, "%c %s%s\n", st.comment_char, lead, text);
}

__attribute__((format(printf, 2, 3))) static void comment(source_state& st, const char* format,
                                                          ...) {
  if (!printing(st)) return;
  std::va_list args;
  va_start(args, format);
  emit_comment(st, "", format, args);
  va_end(args);
}

// A stored value that no source line can give: named in a comment where it belongs.
__attribute__((format(printf, 2, 3))) static void problem(source_state& st, const char* format,
                                                          ...) {
  ++st.problems;
  if (!printing(st)) return;
  std::va_list args;
  va_start(args, format);
  emit_comment(st, "cannot come from any source line: ", format, args);
  va_end(args);
}

// Writes a physical line; one that does not end in its own LF gets one.
static void emit_line(source_state& st, const std::string& line) {
  std::size_t first = 0;
  while (first < line.size() && line[first] == ' ') ++first;
  if (first < line.size()) st.first_bytes[static_cast<unsigned char>(line[first])] = true;
  if (!printing(st)) return;
  std::fwrite(line.data(), 1, line.size(), st.out);
  if (line.empty() || line.back() != '\n') std::fputc('\n', st.out);
}

static void emit_end_mark(source_state& st) { emit_line(st, end_mark_text); }

static void append(source_state& st, const void* bytes, std::size_t length) {
  if (st.cursor + length > max_area_bytes) {
    st.cursor = max_area_bytes;  // the table check reports a file this far out
    return;
  }
  std::memcpy(st.expected + st.cursor, bytes, length);
  st.cursor += length;
}

static void append_text(source_state& st, const std::string& text) {
  append(st, text.c_str(), text.size() + 1);
}

// An item the source appends now must lie where the compiler would put it. After a
// mismatch the walk follows the file, so one fault is reported once.
static void expect_at(source_state& st, std::size_t offset, const char* what) {
  if (offset == st.cursor) return;
  problem(st, "%s lies at area offset %zu, where the source would put it at %zu", what, offset,
          st.cursor);
  st.cursor = offset;
}

// What the compiler's line reader makes of one physical line: the line buffer it hands on,
// or false with the reason the line would not reach a reader as it is.
static bool read_back_line(const source_state& st, const std::string& line, std::string& buffer,
                           const char*& why) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == 0 || c == '\r' || c == ctrl_z || (c == '\n' && i + 1 != line.size())) {
      why = c == '\r'     ? "it holds a carriage return, which the compiler drops"
            : c == ctrl_z ? "it holds a Ctrl-Z, which ends a source file"
            : c == '\n'   ? "it holds a line feed before its end"
                          : "it holds a NUL byte";
      return false;
    }
  }
  std::string piece = line;
  if (piece.empty() || piece.back() != '\n') piece += '\n';
  // A line of exactly 254 bytes arrives as itself and then a lone LF, which is skipped.
  if (piece.size() > max_piece + 1) {
    why = "it is longer than a source line";
    return false;
  }
  if (piece.size() == max_piece + 1) piece.pop_back();
  char read[line_buffer_bytes];
  std::memcpy(read, piece.c_str(), piece.size() + 1);
  switch (classify_piece(read, st.comment_char)) {
    case piece_kind::directive:
      why = "it would be taken as an include line";
      return false;
    case piece_kind::end_mark:
      why = "it would be taken as an end mark";
      return false;
    case piece_kind::skipped:
      why = read[0] == '\n' || read[0] == '\0' ? "it would be skipped as an empty line"
                                               : "it would be taken as a comment";
      return false;
    case piece_kind::significant:
      break;
  }
  // Only a piece of spaces gets here empty; the writer makes none it could read back.
  if (read[0] == '\0') {
    why = "it would be skipped as an empty line";
    return false;
  }
  buffer = read;
  return true;
}

// The text the compiler's reader of that kind makes of a line it was handed.
static std::string apply_reader(reader kind, const std::string& line) {
  char text[line_buffer_bytes];
  std::memcpy(text, line.c_str(), line.size() + 1);
  switch (kind) {
    case reader::text:
      bar_to_cr(text);
      break;
    case reader::line_text:
      cut_line_text(text);
      bar_to_cr(text);
      break;
    case reader::word:
      cut_word(text);
      break;
  }
  return text;
}

// Why a text cannot come back through a reader, for the texts that cannot.
static const char* text_fault(reader kind, const std::string& text) {
  if (kind == reader::text && text.empty())
    return "it is empty, which only the end of the input gives";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|' && kind != reader::word) return "it holds a '|', which the compiler turns into CR";
    if (kind == reader::line_text && c != '\r' && signed_at_most(c, 13)) {
      return "it holds a control byte or a byte above 127, where the compiler cuts the line";
    }
    if (kind == reader::word && (c == ';' || signed_at_most(c, ' '))) {
      return "it holds a blank, a ';', a control byte or a byte above 127, where the compiler "
             "cuts the word";
    }
    if (kind == reader::text && c == '\n' && i + 1 != text.size()) {
      return "it holds a line feed before its end";
    }
  }
  if (kind == reader::text && text.back() != '\n' && text.size() != max_piece) {
    return "it does not end with a line feed";
  }
  if (!text.empty() && text[0] == ' ') return "it begins with a space, which the compiler strips";
  return nullptr;
}

// The source line that gives text through a reader.
static std::string line_for(reader kind, const std::string& text) {
  if (text.empty()) return "\t";  // a tab ends the value at once
  std::string line;
  // The include test sees the line before its leading spaces go.
  if (kind != reader::word &&
      text.compare(0, sizeof include_directive - 1, include_directive) == 0) {
    line = " ";
  }
  for (char c : text) line += c == '\r' && kind != reader::word ? '|' : c;
  return line;
}

// One value line read by read_text, read_line_text or read_word. Offset 0 is an end mark
// in the value's place. Returns the offset the compiler gives the value.
static std::uint16_t value_text(source_state& st, reader kind, std::uint16_t offset,
                                const char* what) {
  if (offset == 0) {
    emit_end_mark(st);
    return 0;
  }
  expect_at(st, offset, what);
  const std::string text = area_text(*st.run, offset);
  const std::string line = line_for(kind, text);
  std::string buffer;
  const char* why = text_fault(kind, text);
  if (why == nullptr && read_back_line(st, line, buffer, why) &&
      apply_reader(kind, buffer) != text) {
    why = "the compiler would not read it back unchanged";
  }
  if (why != nullptr) problem(st, "%s: %s", what, why);
  emit_line(st, line);
  const std::size_t at = st.cursor;
  append_text(st, text);
  return static_cast<std::uint16_t>(at);
}

// A "number text" line, read by read_numbered_text: the text is copied as written.
static void numbered_line(source_state& st, unsigned number, std::uint16_t offset,
                          const char* what) {
  expect_at(st, offset, what);
  const std::string text = area_text(*st.run, offset);
  std::string line = std::to_string(number);
  if (!text.empty()) line += ' ' + text;
  std::string buffer;
  const char* why = nullptr;
  if (read_back_line(st, line, buffer, why)) {
    const std::size_t space = buffer.find(' ');
    std::string got = space == std::string::npos ? "" : buffer.substr(space + 1);
    got = got.substr(0, got.find('\n'));
    if (got != text) why = "the compiler would not read it back unchanged";
  }
  if (why != nullptr) problem(st, "%s: %s", what, why);
  emit_line(st, line);
  append_text(st, text);
}

// --- tokenized lines ------------------------------------------------------------

static bool is_single(unsigned char c) { return token_char_class(c, 0) == single_char; }

// How a token is written so the tokenizer gives it back: bare when it is plain, else
// between quotes. A token that ends in LF can only be the last, with its quote left open.
static const char* token_form(const std::string& token, bool last, std::string& form) {
  if (token.empty()) return "an empty token cannot be written";
  bool plain = true;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (c >= 'a' && c <= 'z') return "it holds lower-case letters, which the compiler upper-cases";
    if (c == '"') return "it holds a double quote, which the compiler never keeps in a token";
    if (c == 0 || c == '\r' || c == 26) return "it holds a byte that no source line carries";
    if (c == '\n' && (i + 1 != token.size() || !last)) return "it holds a line feed";
    // Bare when the tokenizer takes it as a word character: quotes cost two bytes of a
    // line that may need them.
    // DEL is a word byte, but shows nothing, so it goes quoted too.
    if (token_char_class(c, 0) != word_char || c == 127) plain = false;
  }
  // A one-character mark stands alone between blanks, even as the comment character.
  if (token.size() == 1 && is_single(static_cast<unsigned char>(token[0]))) plain = true;
  if (plain && token.compare(0, 2, "--") != 0) {
    form = token;
  } else if (token.back() == '\n') {
    form = '"' + token.substr(0, token.size() - 1);
  } else {
    form = '"' + token + '"';
  }
  return nullptr;
}

// One tokenized line; true when the compiler would split it into exactly these tokens.
static bool emit_tokens(source_state& st, const std::string* tokens, unsigned count,
                        const char* what) {
  std::string line;
  const char* why = nullptr;
  for (unsigned i = 0; i < count; ++i) {
    std::string form;
    const char* fault = token_form(tokens[i], i + 1 == count, form);
    if (fault != nullptr && why == nullptr) why = fault;
    if (i > 0) line += ' ';
    line += fault == nullptr ? form : tokens[i];
  }
  if (count == 0) line = "\t";  // significant, and holds no token
  std::string buffer;
  if (why == nullptr && read_back_line(st, line, buffer, why)) {
    token_list got{};
    tokenize_line(got, st.comment_char, buffer.c_str());
    bool same = got.token_count == count;
    for (unsigned i = 0; same && i < count; ++i) same = got.token[i] == tokens[i];
    if (!same) why = "its tokens do not fit one source line";
  }
  if (why != nullptr) problem(st, "%s: %s", what, why);
  emit_line(st, line);
  return why == nullptr;
}

static std::string decimal(long value) { return std::to_string(value); }

// --- the sections ------------------------------------------------------------------

static void write_ports(source_state& st) {
  const show_run& run = *st.run;
  const config_header& h = run.header;
  comment(st, "Ports: comm port (0 for none), stop bits, baud, parity, type, letter, seventh");
  comment(st, "value; then the description, and for type 3 six texts and a number.");
  if (h.port_count == 0) problem(st, "a port count of 0; the compiler needs at least one port");
  if (h.channel_count != channels_per_port * h.port_count) {
    problem(st, "channel count %u with %u ports", h.channel_count, h.port_count);
  }
  for (unsigned i = h.port_count; i < max_ports; ++i) {
    if (h.port_record_offsets[i] != 0 || h.port_description_offsets[i] != 0) {
      problem(st, "offsets in the unused port slot %u", i + 1);
    }
  }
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

    if (comms >= max_comms_port && comms != no_comms_port)
      problem(st, "%s: comm port code %u", what, comms);
    if ((setting & (0xFF00 | coms_data_bits)) != coms_data_bits) {
      problem(st, "%s: line setting %04X", what, setting);
    }
    unsigned parity = parity_code_of(setting);
    if (parity == mark_parity_code) {
      problem(st, "%s: parity code 2", what);
      parity = 0;
    }
    const port_type_entry* known = type < port_type_count ? &port_types[type] : nullptr;
    if (known == nullptr) {
      problem(st, "%s: port type %u", what, type);
    } else if (type_word != known->type_word || type_byte != known->type_byte) {
      problem(st, "%s: type word %u and type byte %u for type %u", what, type_word, type_byte,
              type);
    }
    if (letters[i] < first_port_letter || letters[i] > last_port_letter)
      problem(st, "%s: reference letter %u", what, letters[i]);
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
    append(st, record, sizeof record);

    std::snprintf(what, sizeof what, "description of port %u", i + 1);
    value_text(st, reader::line_text, h.port_description_offsets[i], what);
    const std::uint16_t modem = get_u16(r + port_field::modem_block_offset);
    std::snprintf(what, sizeof what, "modem block of port %u", i + 1);
    expect_at(st, modem, what);
    if (record_at + port_record_bytes <= max_area_bytes) {
      put_u16(st.expected + record_at + port_field::modem_block_offset,
              static_cast<std::uint16_t>(st.cursor));
    }
    if (type != hayes_port_type) continue;

    const unsigned char* block = run.area + modem;
    const std::size_t block_at = st.cursor;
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
    const std::string number = decimal(modem_number);
    std::snprintf(what, sizeof what, "modem number of port %u", i + 1);
    emit_tokens(st, &number, 1, what);
  }
  emit_end_mark(st);

  comment(st, "The default connection port.");
  bool listed = false;
  for (unsigned i = 0; i < h.port_count; ++i)
    listed = listed || letters[i] == h.default_port_letter;
  if (!listed) problem(st, "default port letter %u, which no port has", h.default_port_letter);
  const std::string letter(1, static_cast<char>(h.default_port_letter));
  emit_tokens(st, &letter, h.default_port_letter == 0 ? 0 : 1, "default port");
}

static void number_line(source_state& st, long value, const char* what) {
  const std::string token = decimal(value);
  emit_tokens(st, &token, 1, what);
}

static void write_general(source_state& st) {
  const config_header& h = st.run->header;
  comment(st, "General settings: three words.");
  for (unsigned i = 0; i < 3; ++i) {
    char what[32];
    std::snprintf(what, sizeof what, "word %u", i + 1);
    value_text(st, reader::word, h.word_settings[i], what);
  }
  comment(st, "Six texts.");
  const std::uint16_t texts[] = {h.text_settings_1_4[0], h.text_settings_1_4[1],
                                 h.text_settings_1_4[2], h.text_settings_1_4[3],
                                 h.text_settings_5_6[0], h.text_settings_5_6[1]};
  for (unsigned i = 0; i < 6; ++i) {
    char what[32];
    std::snprintf(what, sizeof what, "general text %u", i + 1);
    value_text(st, reader::line_text, texts[i], what);
  }
  comment(st, "The eleven files: 0 the user file, 5 the temp file, 10 the ident file.");
  for (unsigned k = 0; k < file_table_entries; ++k) {
    char what[32];
    std::snprintf(what, sizeof what, "file name %u", k);
    value_text(st, reader::word, h.file_table[k].name_offset, what);
  }

  constexpr long i16_min = std::numeric_limits<std::int16_t>::min();
  constexpr long i16_max = std::numeric_limits<std::int16_t>::max();
  struct limit {
    const char* name;
    long value;
    long low;
    long high;
  };
  const limit limits[] = {
      {"ident file size in kilobytes", h.ident_file_kilobytes, min_ident_file_kilobytes, i16_max},
      {"normal kill days", h.normal_kill_days, min_kill_days, max_kill_days},
      {"private kill days", h.private_kill_days, min_kill_days, max_kill_days},
      {"bulletin kill days", h.bulletin_kill_days, min_kill_days, max_kill_days},
      {"private keep days", h.private_keep_days, 0, max_private_keep_days},
      {"prime1", h.prime1, min_table_entries, i16_max},
      {"prime2", h.prime2, min_table_entries, i16_max},
      {"mail mat size", h.mail_mat_size, min_table_entries, i16_max},
      {"number after the mail mat", h.number_after_mail_mat, i16_min, i16_max},
  };
  for (const limit& l : limits) {
    comment(st, "%c%s.", l.name[0] - 'a' + 'A', l.name + 1);
    if (l.value < l.low || l.value > l.high) {
      problem(st, "%s %ld, outside %ld to %ld", l.name, l.value, l.low, l.high);
    }
    number_line(st, l.value, l.name);
  }
  comment(st, "Text after the numbers.");
  value_text(st, reader::line_text, h.text_after_numbers, "text after the numbers");

  comment(st, "At-bulletin replacement.");
  std::size_t length = 0;
  while (length < at_bulletin_bytes && h.at_bulletin_replacement[length] != 0) ++length;
  for (std::size_t i = length; i < at_bulletin_bytes; ++i) {
    if (h.at_bulletin_replacement[i] != 0) {
      problem(st, "at-bulletin replacement: a byte after its end");
      break;
    }
  }
  const std::string replacement(reinterpret_cast<const char*>(h.at_bulletin_replacement), length);
  emit_tokens(st, &replacement, length == 0 ? 0 : 1, "at-bulletin replacement");

  // The list ends at its end mark, or by itself after the 32nd line.
  comment(st, "Master flags, bit 0 first.");
  unsigned lines = 0;
  for (int bit = 0; bit < max_master_flags; ++bit) {
    if ((h.master_flags >> bit & 1) != 0) lines = bit + 1;
  }
  for (unsigned bit = 0; bit < lines; ++bit)
    emit_line(st, (h.master_flags >> bit & 1) != 0 ? "Y" : "N");
  if (lines < max_master_flags) emit_end_mark(st);
}

static void write_events(source_state& st) {
  const config_header& h = st.run->header;
  comment(st, "Time events: day, hour, minute, action, argument.");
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
    if (event.event_action >= text_argument_action) {
      expect_at(st, event.event_argument, what);
      argument = area_text(*st.run, event.event_argument);
      append_text(st, argument);
    } else {
      // A single character, widened with its sign.
      const unsigned c = event.event_argument & 0xFF;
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

static void write_swop_table(source_state& st) {
  const show_run& run = *st.run;
  comment(st, "Swop table: one or two fields and the marks @ > < - & $.");
  expect_at(st, run.header.swop_table_offset, "swop table");
  std::size_t at = run.header.swop_table_offset;
  for (unsigned n = 1; run.area[at] != 0; ++n) {
    char what[32];
    std::snprintf(what, sizeof what, "swop line %u", n);
    const unsigned flags = run.area[at];
    const bool second = (flags & swop_two_fields) != 0;
    std::string tokens[8];
    unsigned count = 0;
    tokens[count++] = swop_field(run.area + at + 1, st, what);
    if (second) tokens[count++] = swop_field(run.area + at + 1 + swop_field_bytes, st, what);
    // A field that begins like a mark can only be the first mark of a line without fields;
    // the entry check below refuses it anywhere else.
    const char given = !second && !tokens[0].empty() && is_swop_mark(tokens[0][0]) ? tokens[0][0] : 0;
    const auto mark = [&](bool wanted, char c) {
      if (wanted && c != given) tokens[count++] = std::string(1, c);
    };
    // @ is written only beside a direction: without one the compiler sets its bit anyway.
    mark((flags & swop_flag_out) != 0, '>');
    mark((flags & swop_flag_in) != 0, '<');
    mark((flags & swop_flag_at) != 0 && (flags & (swop_flag_out | swop_flag_in)) != 0, '@');
    mark((flags & swop_flag_minus) != 0, '-');
    mark((flags & swop_flag_no_ampersand) == 0, '&');
    mark((flags & swop_flag_no_dollar) == 0, '$');
    // A field that ends in a line feed was left open to the end of its line: it goes last.
    const std::size_t last_field = second ? 1 : 0;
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
    for (unsigned i = 0; i < count && found < 2; ++i) {
      if (!is_swop_mark(line.token[i][0])) fields[found++] = line.token[i];
    }
    if (found == 0) fields[0] = line.token[0];
    std::memcpy(entry + 1, fields[0].data(), std::min(swop_field_bytes, fields[0].size()));
    std::memcpy(entry + 1 + swop_field_bytes, fields[1].data(),
                std::min(swop_field_bytes, fields[1].size()));
    const std::size_t length = swop_entry_bytes(flags);
    if (written && (entry[0] != flags || std::memcmp(entry, run.area + at, length) != 0)) {
      problem(st, "%s: flags %02X with these fields", what, flags);
    }
    append(st, run.area + at, length);
    at += length;
  }
  const unsigned char end = 0;
  append(st, &end, 1);
  emit_end_mark(st);
}

static void write_devices(source_state& st) {
  const config_header& h = st.run->header;
  const std::size_t count = device_type_count(h);
  comment(st, "Device types: number and Y or N, four texts, a line text, up to five");
  comment(st, "numbered responses and an end mark.");
  for (std::size_t d = 0; d < count; ++d) {
    const device_type_record& device = h.device_types[d];
    char what[64];
    std::snprintf(what, sizeof what, "device type %zu", d + 1);
    if ((device.device_flags & 0xFE) != 0) problem(st, "%s: flags %02X", what, device.device_flags);
    const std::string tokens[] = {decimal(device.device_number),
                                  (device.device_flags & 1) != 0 ? "Y" : "N"};
    emit_tokens(st, tokens, 2, what);
    const std::uint16_t texts[] = {device.device_text_1, device.device_text_2, device.device_text_3,
                                   device.device_text_4};
    for (unsigned i = 0; i < 4; ++i) {
      std::snprintf(what, sizeof what, "text %u of device type %zu", i + 1, d + 1);
      value_text(st, reader::text, texts[i], what);
    }
    std::snprintf(what, sizeof what, "line text of device type %zu", d + 1);
    value_text(st, reader::line_text, device.device_line_text, what);
    bool ended = false;
    for (unsigned r = 0; r < max_input_responses; ++r) {
      const input_response& response = device.input_responses[r];
      std::snprintf(what, sizeof what, "response %u of device type %zu", r + 1, d + 1);
      if (response.response_text == 0) {
        ended = true;
        if (response.response_number != 0) problem(st, "%s: a number without a text", what);
        continue;
      }
      if (ended) problem(st, "%s: after an empty entry", what);
      numbered_line(st, response.response_number, response.response_text, what);
    }
    emit_end_mark(st);
  }
  emit_end_mark(st);
}

static void write_messages(source_state& st) {
  const show_run& run = *st.run;
  const config_header& h = run.header;
  comment(st, "Messages: number, one space, the text.");
  if (h.message_offsets[0] != 0) problem(st, "an offset in message slot 0");
  bool written[message_slots] = {};
  unsigned highest = 0;
  for (unsigned n = 1; n < message_slots; ++n) {
    if (h.message_offsets[n] != 0) highest = n;
  }
  const std::size_t end = h.prime2_table_offset;
  while (st.cursor < end && st.cursor < run.area_size) {
    unsigned number = 0;
    std::size_t next = 0;  // the nearest message after a text that nothing refers to
    for (unsigned n = 1; n < message_slots; ++n) {
      const std::uint16_t offset = h.message_offsets[n];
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
    if (std::memchr(run.area + st.cursor, 0, run.area_size - st.cursor) == nullptr) {
      problem(st, "bytes at area offset %zu end no text", st.cursor);
      break;
    }
    numbered_line(st, number, static_cast<std::uint16_t>(st.cursor), what);
  }
  for (unsigned n = 1; n < message_slots; ++n) {
    if (h.message_offsets[n] != 0 && !written[n]) {
      problem(st, "message %u at area offset %u is not where a message text begins", n,
              h.message_offsets[n]);
    }
  }
  const unsigned count = highest == 0 ? 0 : highest + 1;
  if (h.message_count != count) {
    problem(st, "message count %u, where the messages give %u", h.message_count, count);
  }
  emit_end_mark(st);
}

// The working tables close the area in a fixed order, all zero.
static void check_tables(source_state& st) {
  const show_run& run = *st.run;
  const config_header& h = run.header;
  for (const working_table& table : working_tables) {
    expect_at(st, h.*table.offset, table.name);
    st.cursor += working_table_bytes(h, table);
  }
  if (st.cursor != run.area_size) {
    problem(st, "an area of %zu bytes, where its tables end at %zu", run.area_size, st.cursor);
  }
  if (run.area_size > string_area_bytes) {
    problem(st, "an area of %zu bytes, more than the compiler's %zu", run.area_size,
            string_area_bytes);
  }
  for (std::size_t at = h.prime2_table_offset; at < run.area_size; ++at) {
    if (run.area[at] != 0) {
      problem(st, "a nonzero byte at area offset %zu in the working tables", at);
      break;
    }
  }
}

// Header values that no section sets, and bytes that nothing writes.
static void check_header(source_state& st) {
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
  for (std::size_t at = 0; at < config_header_bytes; ++at) {
    if (again[at] != run.file[at]) {
      problem(st, "header byte %zu is %u, and nothing writes it", at, run.file[at]);
      break;
    }
  }
  if (run.area[0] != 0) problem(st, "area byte 0 is %u; it belongs to no item", run.area[0]);
}

static void walk(source_state& st) {
  st.problems = 0;
  st.cursor = 1;
  std::memset(st.expected, 0, sizeof st.expected);
  if (printing(st)) {
    // The name is a remark only: a byte that would end the line or the file shows as '?',
    // and a long name is cut, so line 1 stays one comment line.
    std::string name;
    for (const char* p = st.run->name; *p != '\0' && name.size() < 200; ++p)
      name += static_cast<unsigned char>(*p) < 32 ? '?' : *p;
    if (std::strlen(st.run->name) > name.size()) name += "...";
    // The first byte sets the comment character; the second makes the rest of line 1 a comment.
    std::fprintf(st.out, "%c%c ZQK.CNF recovered from %s by zqkshow\n", st.comment_char,
                 st.comment_char, name.c_str());
  }
  check_header(st);
  write_ports(st);
  write_general(st);
  write_events(st);
  write_swop_table(st);
  write_devices(st);
  write_messages(st);
  check_tables(st);
  // Every value passed its own test; a byte that still differs was missed by them all.
  if (st.problems == 0 && st.cursor == st.run->area_size &&
      std::memcmp(st.expected, st.run->area, st.run->area_size) != 0) {
    std::size_t at = 0;
    while (st.expected[at] == st.run->area[at]) ++at;
    problem(st, "area byte %zu is %u, where the source gives %u", at, st.run->area[at],
            st.expected[at]);
  }
}

// Preferred comment characters first, then any other printable one, then the rest; none
// may begin a significant line of this source.
static unsigned char choose_comment_char(const source_state& st) {
  static constexpr char preferred[] = ";#*!%/=?~^`'&@$()+:<>[]{}\\_.,|";
  for (const char* p = preferred; *p != '\0'; ++p) {
    if (!st.first_bytes[static_cast<unsigned char>(*p)]) return static_cast<unsigned char>(*p);
  }
  for (unsigned pass = 0; pass < 3; ++pass) {
    const unsigned from = pass == 0 ? 33 : pass == 1 ? 128 : 1;
    const unsigned to = pass == 0 ? 127 : pass == 1 ? 256 : 32;
    for (unsigned c = from; c < to; ++c) {
      const bool unusable = c == '\t' || c == '\n' || c == '\r' || c == 26 || c == '"' ||
                            c == '-' || (c >= '0' && c <= '9');
      if (!unusable && !st.first_bytes[c]) return static_cast<unsigned char>(c);
    }
  }
  return 0;
}

unsigned write_config_source(show_run& run) {
  auto st = std::make_unique<source_state>();
  st->run = &run;
  walk(*st);
  st->comment_char = choose_comment_char(*st);
  const bool no_comment_char = st->comment_char == 0;
  if (no_comment_char) st->comment_char = ';';
  st->out = run.out;
  walk(*st);
  if (no_comment_char) problem(*st, "every byte that could be the comment character begins a line");
  if (st->problems != 0) {
    comment(*st, "%u stored value%s above cannot come from any source line.", st->problems,
            st->problems == 1 ? "" : "s");
  }
  return st->problems;
}

// config_header_test.cpp - every field lands at its offset, low byte first.
#include "layout/config_header.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sets fields at the edges of the arrays and at odd offsets, encodes once, and compares chosen
// byte runs with values worked out by hand from the byte map.
TEST(ConfigHeader, FieldsAtTheirOffsets) {
  config_header h{};
  h.format_version = 5;
  h.header_size = 1078;               // 2: 36 04
  h.prime1 = -2;                      // 4: fe ff, an i16 as its bit pattern
  h.mail_mat_size = 0x0302;           // 8
  h.port_count = 4;                   // 10
  h.prime2_table_offset = 0x1234;     // 14
  h.mail_mat_offset = 0xABCD;         // 22
  h.swop_table_offset = 0x0102;       // 32
  h.number_after_mail_mat = 0x4142;   // 41, an odd offset
  h.master_flags = 0x12345678;        // 43: 78 56 34 12
  h.message_count = 8;                // 47
  h.device_types[1].device_number = 3;     // 48 + 27
  h.device_types[1].device_text_3 = 0x0A0B;  // 48 + 27 + 4
  h.device_types[4].input_responses[4] = {0x0C0D, 9};  // 48 + 4*27 + 12 + 12
  h.time_events[27].event_argument = 0xFF58;  // 183 + 27*6 + 4
  h.time_event_count = 28;            // 351
  h.at_bulletin_replacement[5] = 'R'; // 357
  h.message_offsets[119] = 0x7788;    // 358 + 238
  h.port_description_offsets[3] = 0x99AA;  // 606 + 6
  h.text_settings_1_4[0] = 0x0506;    // 634
  h.file_table[10] = {0x1122, 0xDEADBEEF};  // 651 + 70: name, then id low word first
  h.preset_long = 128;                // 791
  h.default_port_letter = 'B';        // 1077

  unsigned char out[config_header_bytes];
  // A filler other than zero makes a byte that the encoder leaves unwritten show up in the zero
  // checks below.
  std::memset(out, 0xEE, sizeof out);
  encode_config_header(h, out);

  // Rows may run across neighbouring fields to catch a spill. The row at 40 holds a free byte, the
  // number at 41, the flags at 43 and the message count at 47; the row at 721 ends with the
  // reserved byte of the last file entry, 727.
  const struct {
    std::size_t at;
    std::vector<unsigned> bytes;
  } expected[] = {
      {0, {5, 0, 0x36, 0x04, 0xFE, 0xFF}},
      {8, {0x02, 0x03, 4, 0, 0, 0}},
      {14, {0x34, 0x12}},
      {22, {0xCD, 0xAB, 0, 0}},
      {32, {0x02, 0x01}},
      {40, {0, 0x42, 0x41, 0x78, 0x56, 0x34, 0x12, 8}},
      {75, {3, 0, 0, 0, 0x0B, 0x0A}},
      {48 + 4 * 27 + 24, {0x0D, 0x0C, 9}},
      {183 + 27 * 6 + 4, {0x58, 0xFF, 28}},
      {357, {'R'}},
      {358 + 238, {0x88, 0x77}},
      {612, {0xAA, 0x99}},
      {634, {0x06, 0x05}},
      {721, {0x22, 0x11, 0xEF, 0xBE, 0xAD, 0xDE, 0}},
      {791, {128, 0, 0, 0}},
      {1076, {0, 'B'}},
  };
  for (const auto& row : expected) {
    for (std::size_t i = 0; i < row.bytes.size(); ++i) {
      // A failure names the byte's offset in the header, not just its index in the row.
      SCOPED_TRACE(row.at + i);
      EXPECT_EQ(out[row.at + i], row.bytes[i]);
    }
  }
  // Reserved bytes and fields left alone are zero, whatever the buffer held before.
  for (std::size_t at : {12u, 13u, 24u, 31u, 622u, 632u, 644u, 647u, 728u, 795u, 1000u}) {
    EXPECT_EQ(out[at], 0) << at;
  }
}

// Encodes, decodes and encodes again; the two byte images must agree.
TEST(ConfigHeader, DecodeGivesBackWhatWasEncoded) {
  config_header h{};
  h.prime2 = 1009;
  // The highest and lowest bits are set, so losing either half of the 32-bit value would change
  // the result.
  h.master_flags = 0x80000001;
  h.device_types[0].device_text_2 = 77;
  h.time_events[3] = {9, 24, 59, 200, 0x1234};
  h.file_table[5].file_id = 0xBE39BE38;
  h.default_port_letter = 'L';
  unsigned char out[config_header_bytes];
  encode_config_header(h, out);
  config_header back{};
  decode_config_header(out, back);
  unsigned char again[config_header_bytes];
  encode_config_header(back, again);
  // Bytes are compared rather than the structs, whose padding has no set value. The encoder fills
  // the whole buffer, so neither array needs clearing first.
  EXPECT_EQ(std::memcmp(out, again, sizeof out), 0);
  // A field skipped in both directions would be zero in both images and still match, so some
  // values are also checked on their own.
  EXPECT_EQ(back.prime2, 1009);
  EXPECT_EQ(back.time_events[3].event_argument, 0x1234);
  EXPECT_EQ(back.file_table[5].file_id, 0xBE39BE38u);
}

}  // namespace

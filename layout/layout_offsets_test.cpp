// layout_offsets_test.cpp - the header and record offsets against the layout's own numbers.
// The numbers are written out here, not taken from header_offset, so a wrong constant
// there cannot pass by agreeing with itself.
#include <gtest/gtest.h>

#include <cstddef>

#include "layout/area_records.h"
#include "layout/config_header.h"
#include "layout/file_table.h"

// Pins the binary layout of the header and its records to literal numbers, then checks that the
// encoder follows it. Three tests walk tables of rows that pair a constant, or the result of a
// size function, with the number it must equal: the first for the header, the others for the
// records within it and in the area. The last test fills a header, encodes it and looks at single
// bytes of the output, so it also catches a field written at the wrong place, in the wrong width
// or in the wrong byte order. The tests share no state and can run in any order.
struct pinned {
  const char* name;
  // What the layout headers give: an offset, a record size or a function's result.
  std::size_t named;
  // The same number worked out by hand; a deliberate layout change has to be entered here as well.
  std::size_t literal;
};

TEST(LayoutOffsets, HeaderFieldsLieWhereTheBoardReadsThem) {
  // Offsets count from the header's first byte. Several are odd, such as master_flags at 43, so
  // the fields follow no natural alignment. An entry's place is base plus index times size: file
  // id 10 is at 651 + 10 * 7 + 2 = 723.
  const pinned fields[] = {
      {"format_version", header_offset::format_version, 0},
      {"unconverted_mail", header_offset::unconverted_mail, 1},
      {"header_size", header_offset::header_size, 2},
      {"prime1", header_offset::prime1, 4},
      {"prime2", header_offset::prime2, 6},
      {"mail_mat_size", header_offset::mail_mat_size, 8},
      {"port_count", header_offset::port_count, 10},
      {"channel_count", header_offset::channel_count, 11},
      {"prime2_table_offset", header_offset::prime2_table_offset, 14},
      {"prime1_table_offset", header_offset::prime1_table_offset, 16},
      {"block60_offset", header_offset::block60_offset, 18},
      {"block300_offset", header_offset::block300_offset, 20},
      {"mail_mat_offset", header_offset::mail_mat_offset, 22},
      {"swop_table_offset", header_offset::swop_table_offset, 32},
      {"area_size", header_offset::area_size, 34},
      {"normal_kill_days", header_offset::normal_kill_days, 36},
      {"private_kill_days", header_offset::private_kill_days, 37},
      {"bulletin_kill_days", header_offset::bulletin_kill_days, 38},
      {"private_keep_days", header_offset::private_keep_days, 39},
      {"number_after_mail_mat", header_offset::number_after_mail_mat, 41},
      {"master_flags", header_offset::master_flags, 43},
      {"message_count", header_offset::message_count, 47},
      {"device_types", header_offset::device_types, 48},
      {"time_events", header_offset::time_events, 183},
      {"time_event_count", header_offset::time_event_count, 351},
      {"at_bulletin_replacement", header_offset::at_bulletin_replacement, 352},
      {"message_offsets", header_offset::message_offsets, 358},
      {"port_record_offsets", header_offset::port_record_offsets, 598},
      {"port_description_offsets", header_offset::port_description_offsets, 606},
      {"text_after_numbers", header_offset::text_after_numbers, 614},
      {"word_settings", header_offset::word_settings, 616},
      {"ident_file_kilobytes", header_offset::ident_file_kilobytes, 626},
      {"text_settings_5_6", header_offset::text_settings_5_6, 628},
      {"text_settings_1_4", header_offset::text_settings_1_4, 634},
      {"preset_word", header_offset::preset_word, 642},
      {"preset_byte", header_offset::preset_byte, 646},
      {"file_table", header_offset::file_table, 651},
      {"preset_long", header_offset::preset_long, 791},
      {"default_port_letter", header_offset::default_port_letter, 1077},
      // Sizes and the file id of the last entry, two bytes into it.
      {"config_header_bytes", config_header_bytes, 1078},
      {"device_type_record_bytes", device_type_record_bytes, 27},
      {"time_event_record_bytes", time_event_record_bytes, 6},
      {"file_entry_bytes", file_entry_bytes, 7},
      {"file_id_offset(10)", file_id_offset(10), 723},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every wrong row; the name
  // tells them apart, as they all fail on this same line.
  for (const pinned& field : fields) EXPECT_EQ(field.named, field.literal) << field.name;
}

TEST(LayoutOffsets, HeaderRecordFieldsLieWhereTheBoardReadsThem) {
  // These offsets count from the start of their own record, not of the header. The responses start
  // at 12 in a 27-byte device record and take 3 bytes each, which leaves room for five.
  const pinned fields[] = {
      {"device_number", device_field::device_number, 0},
      {"device_flags", device_field::device_flags, 1},
      {"device_text_1", device_field::device_text_1, 2},
      {"device_text_3", device_field::device_text_3, 4},
      {"device_text_2", device_field::device_text_2, 6},
      {"device_text_4", device_field::device_text_4, 8},
      {"device_line_text", device_field::device_line_text, 10},
      {"input_responses", device_field::input_responses, 12},
      {"input_response_bytes", input_response_bytes, 3},
      {"response_text", response_field::response_text, 0},
      {"response_number", response_field::response_number, 2},
      {"event_day", time_event_field::event_day, 0},
      {"event_hour", time_event_field::event_hour, 1},
      {"event_minute", time_event_field::event_minute, 2},
      {"event_action", time_event_field::event_action, 3},
      {"event_argument", time_event_field::event_argument, 4},
      {"name_offset", file_entry_field::name_offset, 0},
      {"file_id", file_entry_field::file_id, 2},
  };
  for (const pinned& field : fields) EXPECT_EQ(field.named, field.literal) << field.name;
}

TEST(LayoutOffsets, AreaRecordFieldsLieWhereTheBoardReadsThem) {
  // The modem block has no gap after its texts: six two-byte offsets from 2 end at 14, where the
  // one-byte modem number closes the 15 bytes. The two swop arguments differ only in bit 0x10,
  // which adds 6 bytes to the entry.
  const pinned fields[] = {
      {"port_record_bytes", port_record_bytes, 11},
      {"type_word", port_field::type_word, 0},
      {"reference_letter", port_field::reference_letter, 2},
      {"comms_port", port_field::comms_port, 3},
      {"line_setting", port_field::line_setting, 4},
      {"port_type", port_field::port_type, 6},
      {"type_byte", port_field::type_byte, 7},
      {"seventh_value", port_field::seventh_value, 8},
      {"modem_block_offset", port_field::modem_block_offset, 9},
      {"modem_block_bytes", modem_block_bytes, 15},
      {"modem_text_1", modem_field::texts, 2},
      {"modem_number", modem_field::modem_number, 14},
      {"swop entry of one field", swop_entry_bytes(0x61), 7},
      {"swop entry of two fields", swop_entry_bytes(0x71), 13},
  };
  for (const pinned& field : fields) EXPECT_EQ(field.named, field.literal) << field.name;
}

// The encoder, read back at the layout's numbers: each field a value of its own.
TEST(LayoutOffsets, EncoderWritesEachFieldAtItsNumber) {
  // Zeroed first, so the fields not set below hold known values when the whole header is encoded.
  config_header h{};
  // Bytes that differ within a number show its order: 0x0102 must come out as 0x02 at 4 and 0x01
  // at 5.
  h.prime1 = 0x0102;
  h.master_flags = 0x12345678;
  h.time_event_count = 0x33;
  // Texts 5 and 6 lie before texts 1 to 4, so this goes to 628 and the next to 634; exchanged
  // arrays would show.
  h.text_settings_5_6[0] = 0x0405;
  h.text_settings_1_4[0] = 0x0607;
  // Entry 10 starts at 651 + 10 * 7 = 721, with its name offset first and its file id two bytes
  // on.
  h.file_table[ident_file_entry].name_offset = 0x0809;
  h.file_table[ident_file_entry].file_id = 0xA1B2C3D4;
  // Fits in the low byte, so 791 holds 128 and 792 must be 0.
  h.preset_long = 128;
  h.default_port_letter = 'C';
  h.device_types[1].device_text_3 = 0x0B0C;  // the third text lies before the second
  // The third event starts at 183 + 2 * 6 = 195 and its argument lies 4 bytes in, at 199.
  h.time_events[2].event_argument = 0x0D0E;
  // The full header size, which the first test pins as config_header_bytes; the port letter takes
  // the last byte, 1077. The buffer starts uninitialized, so each byte checked must come from the
  // encoder.
  unsigned char out[1078];
  encode_config_header(h, out);
  const struct {
    std::size_t at;
    unsigned char value;
  } bytes[] = {
      {4, 0x02},    {5, 0x01},    {43, 0x78},   {44, 0x56},   {45, 0x34}, {46, 0x12},
      {351, 0x33},  {628, 0x05},  {629, 0x04},  {634, 0x07},  {635, 0x06},
      {721, 0x09},  {722, 0x08},  {723, 0xD4},  {724, 0xC3},  {725, 0xB2}, {726, 0xA1},
      {791, 128},   {792, 0},     {1077, 'C'},  {48 + 27 + 4, 0x0C},       {48 + 27 + 5, 0x0B},
      {183 + 12 + 4, 0x0E}, {183 + 12 + 5, 0x0D},
  };
  // Prints the offset, since the rows have no names; look it up in the tables above to find the
  // field.
  for (const auto& b : bytes) EXPECT_EQ(out[b.at], b.value) << "offset " << b.at;
}

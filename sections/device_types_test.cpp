// device_types_test.cpp - device type records, their texts and input responses.
#include "sections/device_types.h"

#include <gtest/gtest.h>

#include <string>

#include "sections/compile_run.h"
#include "source/string_area.h"
#include "tests/compile_support.h"

namespace {

// The section reads D.CNF, whose first line is line 1.
struct device_source : source_fixture {
  int parse(const std::string& lines) {
    open_plain("D.CNF", lines, ';');
    return attempt([this] { parse_device_types(*run); });
  }
};

// A device type: first line, five text lines, the response lines and their end mark.
std::string device(const std::string& first, int responses) {
  std::string lines = first + "\ntext one\ntext two\ntext three\ntext four\nline text\n";
  for (int r = 1; r <= responses; ++r) lines += std::to_string(r) + " RESPONSE\n";
  return lines + "------\n";
}

bool record_is_zero(const device_type_record& d) {
  unsigned any = d.device_number | d.device_flags | d.device_text_1 | d.device_text_2 |
                 d.device_text_3 | d.device_text_4 | d.device_line_text;
  for (const auto& r : d.input_responses) any |= r.response_text | r.response_number;
  return any == 0;
}

TEST(DeviceTypes, EndMarkOnlyLeavesEveryRecordZero) {
  device_source s;
  ASSERT_EQ(s.parse("; none\n------\n1 message\n"), 0);
  for (const auto& d : s.run->header.device_types) EXPECT_TRUE(record_is_zero(d));
  EXPECT_EQ(s.run->area_used, 1);
  ASSERT_TRUE(next_line(*s.run));  // the messages begin after the end mark
  EXPECT_STREQ(s.run->line_buffer, "1 message\n");
}

TEST(DeviceTypes, RecordTextsAndResponses) {
  device_source s;
  ASSERT_EQ(s.parse("3 y\nfirst|text\nsecond\nthird\nfourth\nline|text\tcut here\n"
                    "1 CONNECTED\n2 BUSY\n------\n"
                    "300 no extra tokens\n"
                    "------\n------\n------\n------\n------\n------\n"
                    "------\n"),
            0)
      << s.run.output();
  const device_type_record& d = s.run->header.device_types[0];
  EXPECT_EQ(d.device_number, 3);
  EXPECT_EQ(d.device_flags, 1);
  EXPECT_EQ(s.text_at(d.device_text_1), "first\rtext\n");
  EXPECT_EQ(s.text_at(d.device_text_2), "second\n");
  EXPECT_EQ(s.text_at(d.device_text_3), "third\n");
  EXPECT_EQ(s.text_at(d.device_text_4), "fourth\n");
  EXPECT_EQ(s.text_at(d.device_line_text), "line\rtext");
  EXPECT_EQ(d.input_responses[0].response_number, 1);
  EXPECT_EQ(s.text_at(d.input_responses[0].response_text), "CONNECTED");
  EXPECT_EQ(d.input_responses[1].response_number, 2);
  EXPECT_EQ(s.text_at(d.input_responses[1].response_text), "BUSY");
  for (int r = 2; r < 5; ++r) {
    EXPECT_EQ(d.input_responses[r].response_text | d.input_responses[r].response_number, 0u);
  }
  // The texts lie in the area in reading order.
  EXPECT_LT(d.device_text_2, d.device_text_3);
  EXPECT_LT(d.device_line_text, d.input_responses[0].response_text);

  // The second: its number keeps the low 8 bits, NO is no Y, and end marks where its
  // texts are due store nothing and do not end the section.
  const device_type_record& e = s.run->header.device_types[1];
  EXPECT_EQ(e.device_number, 300 & 0xFF);
  EXPECT_EQ(e.device_flags, 0);
  EXPECT_TRUE(e.device_text_1 == 0 && e.device_text_2 == 0 && e.device_text_3 == 0 &&
              e.device_text_4 == 0 && e.device_line_text == 0);
  EXPECT_EQ(e.input_responses[0].response_text, 0);
  EXPECT_TRUE(record_is_zero(s.run->header.device_types[2]));
}

TEST(DeviceTypes, SecondAndThirdTextsLieCrosswiseInTheHeader) {
  device_source s;
  ASSERT_EQ(s.parse(device("1 n", 0) + "------\n"), 0);
  const device_type_record& d = s.run->header.device_types[0];
  unsigned char bytes[config_header_bytes];
  encode_config_header(s.run->header, bytes);
  const std::size_t at = header_offset::device_types;
  EXPECT_EQ(get_u16(bytes + at + device_field::device_text_1), d.device_text_1);
  EXPECT_EQ(s.text_at(get_u16(bytes + at + device_field::device_text_3)), "text three\n");
  EXPECT_EQ(s.text_at(get_u16(bytes + at + device_field::device_text_2)), "text two\n");
  EXPECT_EQ(s.text_at(get_u16(bytes + at + device_field::device_text_4)), "text four\n");
  EXPECT_EQ(s.text_at(get_u16(bytes + at + device_field::device_line_text)), "line text");
}

TEST(DeviceTypes, FiveResponsesFitASixthIsRefused) {
  device_source ok;
  ASSERT_EQ(ok.parse(device("1 y", 5) + "------\n"), 0);
  EXPECT_EQ(ok.run->header.device_types[0].input_responses[4].response_number, 5);

  device_source refused;
  EXPECT_EQ(refused.parse(device("1 y", 6) + "------\n"), 1);
  EXPECT_EQ(refused.run.output(),
            "Major error in line 12.of file D.CNF.too many input responce lines (max 5)\n");
}

TEST(DeviceTypes, FiveTypesFitASixthIsRefusedAtItsEndMark) {
  std::string five;
  for (int d = 1; d <= 5; ++d) five += device(std::to_string(d) + " y", 1);
  device_source ok;
  ASSERT_EQ(ok.parse(five + "------\n"), 0);
  EXPECT_EQ(ok.run->header.device_types[4].device_number, 5);

  // Each type takes 8 lines; the sixth's end mark is line 48.
  device_source refused;
  EXPECT_EQ(refused.parse(five + device("6 y", 1) + "------\n"), 1);
  EXPECT_EQ(refused.run.output(), "Major error in line 48.of file D.CNF.too many device types\n");
  EXPECT_EQ(refused.run->header.device_types[4].device_number, 5);

  // Its own responses are tested first.
  device_source responses;
  EXPECT_EQ(responses.parse(five + device("6 y", 6)), 1);
  EXPECT_EQ(responses.run.output(),
            "Major error in line 52.of file D.CNF.too many input responce lines (max 5)\n");
}

TEST(DeviceTypes, EndOfInputEndsInTooManyDeviceTypes) {
  // Every turn at the end of the input reads an empty device type, until the sixth.
  device_source s;
  EXPECT_EQ(s.parse("1 y\nonly one text\n"), 1);
  EXPECT_EQ(s.run.output(), "Major error in line 2.of file D.CNF.too many device types\n");
  EXPECT_EQ(s.run->header.device_types[0].device_number, 1);
  EXPECT_EQ(s.text_at(s.run->header.device_types[0].device_text_1), "only one text\n");
  EXPECT_EQ(s.text_at(s.run->header.device_types[0].device_text_2), "");
  EXPECT_NE(s.run->header.device_types[4].device_text_1, 0);
}

}  // namespace

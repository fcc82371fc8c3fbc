// example_config_test.cpp - the sample configuration in examples/ compiles with the built zqksetup.
#include <gtest/gtest.h>

#include <string>

#include "tests/compile_support.h"

namespace {

TEST(ExampleConfig, CompilesEverySectionInAScratchBoardFolder) {
  scratch_dir dir;
  const std::string examples = std::string(ZQK_SOURCE_DIR) + "/examples/";
  for (const char* name : {"ZQK.CNF", "PORTS.CNF"}) {
    write_file(dir / name, read_file(examples + name));
  }
  const program_result result = run_program(ZQKSETUP_PATH, {"ZQK.CNF", "ZQKCNF.BIN"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(result.output.starts_with(
      "Port  0 Coms E3 Type consol describe..Console\n"
      "Port  1 Coms A3 Type Hayes or Serial type describe..Telephone line on COM1\n"
      "Port  2 Coms E3 Type tnc2 type tnc describe..VHF packet on 144.650 MHz\n"
      "maximum Channels 48, maximum devices 3\n"
      "Master flags $00000005\n"))
      << result.output;
  EXPECT_TRUE(result.output.ends_with(closing_lines)) << result.output;

  const compiled_file file{read_file(dir / "ZQKCNF.BIN")};
  EXPECT_EQ(file.bytes.size(), 1078u + file.u16(34));
  EXPECT_EQ(file.u8(10), 3u);     // port_count
  EXPECT_EQ(file.u8(1077), 'C');  // default_port_letter
  EXPECT_EQ(file.u8(351), 3u);    // time_event_count
  EXPECT_EQ(file.u8(186), 10u);   // first event: an action below 64 with the character X
  EXPECT_EQ(file.u16(187), 'X');
  EXPECT_EQ(file.text(file.u16(189 + 4)), "NET STARTS IN FIVE MINUTES");
  EXPECT_EQ(file.u8(1078 + file.u16(32)), 0x62u);  // swop line "> ALL"
  EXPECT_NE(file.u16(48 + 27 + 2), 0u);            // the second device type has its texts
  EXPECT_EQ(file.u8(47), 43u);                     // message_count, highest number 42
  for (const char* name : {"USERS.DAT", "TEMP.DAT", "IDENT.DAT"}) {
    EXPECT_TRUE(file_exists(dir / name)) << name;
  }
}

}  // namespace

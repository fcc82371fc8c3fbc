// user_record.cpp - the initial user records of a new user file.
#include "datafiles/user_record.h"

#include <cstring>
#include <ctime>

#include "layout/config_header.h"
#include "sections/compile_run.h"

static_assert(user_record_bytes == 128, "the board reads user records of 128 bytes");

void make_user_record(compile_run& run, const char* call, std::uint8_t level) {
  unsigned char* record = run.user_record;
  std::memset(record, 0, user_record_bytes);
  // Read for each record, so the three users of one run may differ by a second.
  put_u32(record + user_record_offset::created_time,
          static_cast<std::uint32_t>(std::time(nullptr)));
  std::memcpy(record + user_record_offset::user_name, "?_name", sizeof "?_name");
  // A call of six characters fills the field and has no terminating zero.
  for (std::size_t i = 0; i < user_call_bytes && call[i] != '\0'; ++i) {
    record[user_record_offset::user_call + i] = static_cast<unsigned char>(call[i]);
  }
  put_u8(record + user_record_offset::user_level, level);
}

void make_user_file_header(unsigned char* out) {
  std::memset(out, 0, user_record_bytes);
  put_u16(out + 0, initial_user_count);
  put_u8(out + 2, 6);
}

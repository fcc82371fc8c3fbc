// config_header.cpp - lays the header record out in file order, low byte first.
#include "layout/config_header.h"

#include <cstring>
#include <type_traits>

#include "layout/record_layout.h"

// The bytes a field of type T takes in the file.
template <class T>
constexpr std::size_t file_bytes = sizeof(T);  // the numbers: 1, 2 or 4
// sizeof would count padding: an input_response usually takes 4 bytes in memory but 3 in the file.
// So each record states its file size here, ahead of the tables that use it.
template <>
constexpr std::size_t file_bytes<input_response> = input_response_bytes;
template <>
constexpr std::size_t file_bytes<device_type_record> = device_type_record_bytes;
template <>
constexpr std::size_t file_bytes<time_event_record> = time_event_record_bytes;
template <>
constexpr std::size_t file_bytes<file_entry> = file_entry_bytes;

#define ZQK_SPAN(type, name, at) field_span{at, file_bytes<type>},
#define ZQK_SPANS(type, name, count, at) field_span{at, (count)*file_bytes<type>},
constexpr field_span response_spans[] = {ZQK_INPUT_RESPONSE_FIELDS(ZQK_SPAN, ZQK_SPANS)};
constexpr field_span device_spans[] = {ZQK_DEVICE_TYPE_FIELDS(ZQK_SPAN, ZQK_SPANS)};
constexpr field_span event_spans[] = {ZQK_TIME_EVENT_FIELDS(ZQK_SPAN, ZQK_SPANS)};
constexpr field_span file_entry_spans[] = {ZQK_FILE_ENTRY_FIELDS(ZQK_SPAN, ZQK_SPANS)};
constexpr field_span header_spans[] = {ZQK_HEADER_FIELDS(ZQK_SPAN, ZQK_SPANS)};
#undef ZQK_SPANS
#undef ZQK_SPAN
static_assert(config_header_bytes == 1078);
static_assert(laid_out(response_spans, input_response_bytes, true));
static_assert(laid_out(device_spans, device_type_record_bytes, true));
static_assert(laid_out(event_spans, time_event_record_bytes, true));
static_assert(laid_out(file_entry_spans, file_entry_bytes, false));  // a reserved last byte
static_assert(laid_out(header_spans, config_header_bytes, false));   // the free ranges

// One walk over the lists serves both directions, so the encoder and the decoder cannot
// drift apart: visit(offset, field) for every number of the record at offset at.
#define ZQK_WALK(type, name, offset) walk(record.name, at + (offset), visit);
// Elements step by their size in the file, not in memory: response 4 of device type 4 lies at 48 +
// 4 * 27 + 12 + 4 * 3 = 180.
#define ZQK_WALK_ARRAY(type, name, count, offset)                      \
  for (std::size_t i = 0; i < (count); ++i) {                          \
    walk(record.name[i], at + (offset) + i * file_bytes<type>, visit); \
  }
// Recurses from a record into its fields until it meets a number, adding each field's offset to
// at, so visit gets offsets from the start of the outermost record. Record is const when encoding;
// plain drops that for the type tests.
template <class Record, class Visit>
static void walk(Record& record, std::size_t at, Visit& visit) {
  using plain = std::remove_const_t<Record>;
  if constexpr (std::is_arithmetic_v<plain>) {
    visit(at, record);
  } else if constexpr (std::is_same_v<plain, input_response>) {
    ZQK_INPUT_RESPONSE_FIELDS(ZQK_WALK, ZQK_WALK_ARRAY)
  } else if constexpr (std::is_same_v<plain, device_type_record>) {
    ZQK_DEVICE_TYPE_FIELDS(ZQK_WALK, ZQK_WALK_ARRAY)
  } else if constexpr (std::is_same_v<plain, time_event_record>) {
    ZQK_TIME_EVENT_FIELDS(ZQK_WALK, ZQK_WALK_ARRAY)
  } else if constexpr (std::is_same_v<plain, file_entry>) {
    ZQK_FILE_ENTRY_FIELDS(ZQK_WALK, ZQK_WALK_ARRAY)
  } else {
    // A record type without a branch above stops the build here.
    static_assert(std::is_same_v<plain, config_header>);
    ZQK_HEADER_FIELDS(ZQK_WALK, ZQK_WALK_ARRAY)
  }
}
#undef ZQK_WALK_ARRAY
#undef ZQK_WALK

// walk takes the visitor as an lvalue; the named parameter lets callers pass a lambda in place.
template <class Header, class Visit>
static void walk_header(Header& h, Visit&& visit) {
  walk(h, 0, visit);
}

void encode_config_header(const config_header& header, unsigned char* out) {
  // The walk visits listed fields alone, so the free ranges and each file entry's last byte get
  // their zeros from here.
  std::memset(out, 0, config_header_bytes);
  walk_header(header, [out](std::size_t at, auto value) { put_field(out, at, value); });
}

void decode_config_header(const unsigned char* in, config_header& header) {
  header = config_header{};
  // Free ranges are not visited, so whatever bytes they hold are lost on decoding.
  walk_header(header, [in](std::size_t at, auto& value) { get_field(in, at, value); });
}

std::size_t encode_config_file(const config_header& header, const unsigned char* area,
                               unsigned char* out) {
  encode_config_header(header, out);
  unsigned char* after_header = out + config_header_bytes;
  // An area already in place survives the header write, which ends at byte 1077. Any other area
  // must not overlap its destination, as memcpy does not allow it. area_size has 16 bits, so the
  // file is at most 1078 + 65535 = 66613 bytes.
  if (area != after_header) std::memcpy(after_header, area, header.area_size);
  return config_header_bytes + header.area_size;
}

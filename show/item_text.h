// item_text.h - the printed forms of stored values, shared by the listing and the diff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "layout/general_items.h"
#include "layout/port_items.h"
#include "show/config_check.h"
#include "source/item_words.h"

// Quoted, with every byte that would not show plainly escaped.
std::string quoted_bytes(const unsigned char* bytes, std::size_t length);

// The text at an area offset, quoted; "(none)" for offset 0. Needs a checked file.
std::string text_value(const show_run& run, std::uint16_t offset);

// A fixed field up to its first NUL, quoted.
std::string field_value(const unsigned char* field, std::size_t width);

// "day D, HH:MM, action A, argument ..." of one time event.
std::string time_event_value(const show_run& run, const time_event_record& event);

// "flags F "FIELD" ..., marks ..." of the swop entry at area offset at.
std::string swop_entry_value(const show_run& run, std::size_t at);

// "comm port N" or "no comm port"; parity as a letter or "code 2".
std::string comm_port_value(unsigned comms_port);
std::string parity_value(unsigned setting);

// A field of the port record at record: a port-line field as the item list prints it
// ("comm port 2", "1", "N", "3 Hayes or Serial type", "\"A\""), or a type field's number.
std::string port_field_value(const unsigned char* record, port_token token);
unsigned port_type_field_value(const unsigned char* record, const port_type_field& field);

// " (user file)", " (temp file)" or " (ident file)" for a file-table row that names a file the
// data-file step opens, else "".
const char* item_role_words(const general_item& item);

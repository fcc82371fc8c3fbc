// message_items.h - the numbered messages, the last section: one "number text" line each.
#pragma once

#include "layout/config_header.h"

inline constexpr char message_name[] = "message";  // "message 17", by its number
inline constexpr char message_words[] = "a number from 1 to 119 and its text";
inline constexpr int first_message_number = 1;  // slot 0 is never used
inline constexpr char message_refusal[] = "Error in messages";

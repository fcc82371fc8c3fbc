// field_readers.h - one-line values: texts, words, numbers, flags, numbered texts.
#pragma once

#include <cstdint>

#include "source/item_words.h"

struct source_run;

// Whole line, bars turned into CR, LF kept. 0 at an end mark.
std::uint16_t read_text(source_run& run);

// Line up to its first control byte or byte of 128 and above, bars turned into CR. 0 at an end mark.
std::uint16_t read_line_text(source_run& run);

// Line up to its first ';' or blank. 0 at an end mark.
std::uint16_t read_word(source_run& run);

// Copy of token n of the line tokenized last; an empty text past token_count.
std::uint16_t store_token(source_run& run, std::uint8_t n);

// Signed 16-bit value of the line's first token, wrapping modulo 65536.
std::int16_t read_number(source_run& run);

// Value of a token read as a number stored with width; the checks report what it took.
std::int16_t token_number(source_run& run, const char* token, number_width width);

// True when the line's first byte is 'Y'.
bool read_flag(source_run& run);

// "number text" line: false at an end mark or the end of the input, storing nothing.
bool read_numbered_text(source_run& run, std::int16_t& number, std::uint16_t& offset);

// Decimal value of text: white space, one sign, digits; 16-bit wrap; 0 without digits.
std::int16_t decimal_value(const char* text);

// Cuts line in place at its first control byte or byte of 128 and above, as read_line_text does.
void cut_line_text(char* line);

// Cuts line in place at its first ';' or blank, as read_word does.
void cut_word(char* line);

// Turns every '|' of text into CR, in place.
void bar_to_cr(char* text);

// option_hint.h - notes on standard error for an option mistyped or put after the names.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

// The known option nearest to given, or null when none is near: the same letters in
// another case, a start of one option's name (--vers), or a slip of one edit in a name of
// three letters or more (two in one of five or more). The first of equally near options wins.
const char* nearest_option(const char* given, std::initializer_list<const char*> known);

// "no option --chek; did you mean --check?", or without the question when none is near;
// empty for a known option, which is in the wrong place rather than mistyped. Control
// bytes in given are shown in caret form.
std::string option_hint(const char* given, std::initializer_list<const char*> known);

// For a program that takes its options before the names only, given the names (none of
// them after "--") and the options that go before them: such an option after the first
// name was taken as a file name, and gets a line on err,
// "zqksetup: options go before the names: --check was taken as a file name".
void note_options_after_names(const char* program, const char* const* names, int count,
                              std::initializer_list<const char*> placed, std::FILE* err);

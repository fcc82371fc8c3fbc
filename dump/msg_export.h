// msg_export.h - converts FidoNet stored messages (*.MSG) to the board's import text.
#pragma once

#include <cstddef>
#include <cstdio>

#include "dump/dump_run.h"

// The names of a command line once its options are taken out: argv[1] to argv[count], in
// the order given; the first before_dashes of them came before "--".
struct dump_names_given {
  int count;
  int before_dashes;
};

// Takes the options --crlf, --strict and --strip-kludges from anywhere before "--", as
// GNU programs do, and moves the names, in their order, to argv[1] on. Every other
// argument, and every one after "--", is a name.
dump_names_given parse_dump_options(dump_run& run, int argc, char** argv);

// Prints the four usage lines.
void print_usage(dump_run& run);

// Converts the message read from in, which stays open; "Bad message name" when it
// holds less than a header. A read error in the text ends the copy; "/EX" still follows.
void convert_message(dump_run& run, std::FILE* in, const char* name);

// Opens and converts the message at path, which lies in folder ("" for the current one).
// A link is followed only to a plain file in that same folder; anything but a plain
// file, and a file that cannot be read or is shorter than a header, is a "Bad message".
void export_message(dump_run& run, const char* path, const char* folder);

// Converts what each name gives, in order. A name with wild cards is a pattern: the
// files it finds in its folder, in natural order. A name without them is that one file;
// only when it does not exist as written do its folder's names that differ from it in
// case alone stand in for it. "None found" when a name gives nothing; the usage when
// there is no name. A file is opened, and named in "Bad message", by the folder and the
// name found ("msgs/2.MSG"). Returns the exit status: 0, or under --strict 1 after a
// fault or a failed write.
int dump_names(dump_run& run, int name_count, const char* const* names);

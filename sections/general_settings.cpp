// general_settings.cpp - placeholder until the section parser lands.
#include "sections/general_settings.h"

#include "setup/setup_run.h"

void parse_general_settings(setup_run&) {}
std::uint32_t make_file_id(setup_run&) { return 0; }
int random15(setup_run&) { return 0; }

// messages.cpp - placeholder until the section parser lands.
#include "sections/messages.h"

#include "setup/setup_run.h"

void parse_messages(setup_run&) {}

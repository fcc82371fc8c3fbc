// device_types.cpp - placeholder until the section parser lands.
#include "sections/device_types.h"

#include "setup/setup_run.h"

void parse_device_types(setup_run&) {}

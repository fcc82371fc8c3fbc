// listing.h - the listing of a compiled configuration, section by section.
#pragma once

#include "show/config_check.h"

// The listing, section by section in source order. Needs a file that passed the check.
void list_config_file(show_run& run);

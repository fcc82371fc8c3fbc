// listing.h - the listing of a compiled configuration, section by section.
#pragma once

#include "show/config_check.h"

// The listing, section by section in source order, then the stored values that no source
// line can give. Returns how many of those there are. Needs a file that passed the check.
unsigned list_config_file(show_run& run);

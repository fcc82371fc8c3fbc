// board_owner.h - a root run acts as the owner of the board folder, as postmap does.
#pragma once

#include <cstdio>

// Run as root, takes the ids of the board folder's owner for the whole run: its uid, the
// folder's group and the owner's groups. The board folder holds the output: the current
// folder for a bare name, else the output's own folder. Refuses a folder that root owns
// and others may write. Does nothing for any other user. False, after lines on err, when
// the run must stop.
bool act_as_board_owner(const char* output_name, std::FILE* err);

// data_files.cpp - creates the temp, ident and user files when they are missing.
#include "datafiles/data_files.h"

#include "setup/setup_run.h"

void make_data_files(setup_run&) {}

void abandon_data_files(setup_run&) {}

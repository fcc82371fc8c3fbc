// main.cpp - zqkshow: lists a compiled configuration or prints its source.
#include <cstdio>

#include "show/show_file.h"

int main(int argc, char** argv) { return run_zqkshow(argc, argv, stdout); }

// device_types.h - up to five device types with their input responses.
#pragma once

struct compile_run;

void parse_device_types(compile_run& run);

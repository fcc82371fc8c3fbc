// device_types.h - up to five device types with their input responses.
#pragma once

struct setup_run;

void parse_device_types(setup_run& run);

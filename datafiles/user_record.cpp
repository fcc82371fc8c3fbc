// user_record.cpp - the initial user records of a new user file.

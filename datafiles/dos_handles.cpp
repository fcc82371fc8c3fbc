// dos_handles.cpp - DOS-style file handles over POSIX calls.

// The game's files, by name, in the data folder the platform keeps them in.
#pragma once
#include <cstddef>

// Reads the start of the file: at most cap bytes into buf, their number
// into *got. 0 done, 1 when the file cannot be opened. A read that fails
// part way ends the data there, as the end of the file would.
int file_read(const char* name, unsigned char* buf, size_t cap, size_t* got);

// Replaces the whole file by the n bytes of data, so that whatever happens
// meanwhile the file is either the old one or the new one, never a mix.
// 0 done, 1 when the file cannot be created or put in place, 2 when a
// write, the flush or the close failed (the old file is kept).
int file_save(const char* name, const unsigned char* data, size_t n);

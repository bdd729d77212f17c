// SPDX-License-Identifier: MIT
// The game's files, by name, in the data folder the platform keeps them in.
#pragma once
#include <cstddef>

// Reads the start of the file: at most cap bytes into buf, their number
// into *got. 0 done, 1 when the file cannot be opened or is no plain file.
// A read that fails part way ends the data there, as the end of the file
// would. An update of the file (below) is never seen half done.
int file_read(const char* name, unsigned char* buf, size_t cap, size_t* got);

// Makes the n bytes of a file's new contents, in out, from what it holds:
// the first got (at most n) bytes of current, or current nullptr when
// there is no such file.
typedef void (*file_update_fn)(void* ctx, const unsigned char* current, size_t got,
                               unsigned char* out);

// Replaces the whole file by n bytes that fn makes from its contents, with
// the file held meanwhile, so that no other update of it, from this program
// or another one, comes between the read and the write. A link is followed
// and the file it leads to is replaced; the file keeps its permissions,
// owner and group where they can be kept. Whatever happens meanwhile the
// file is the old one or the new one, whole; only where its folder takes no
// new file (but the file itself may be written) is it written over in
// place, as a plain write would. 0 done; 1 when it was not done: the file
// is no plain file, may not be read and written, is a link that leads
// nowhere, or the write failed.
int file_update(const char* name, size_t n, file_update_fn fn, void* ctx);

// The name the player last entered in the Top 10, kept by the platform
// between runs ("" when there is none, or where nothing is kept): at most
// cap bytes of it into buf, their number into *got. It is read as a file of
// the game is, so that a replay gets the name the recorded game got.
void file_last_name(char* buf, size_t cap, size_t* got);
// The player entered this name: it becomes the one the platform keeps.
void file_name_entered(const char* name);

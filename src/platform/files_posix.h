// SPDX-License-Identifier: MIT
// The operating system's files behind the game's file service, for the
// backends that use them and for the tests.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

int posix_read_file(const char* name, unsigned char* buf, size_t cap, size_t* got);
// fn is a file_update_fn (files.h).
int posix_update_file(const char* name, size_t n,
                      void (*fn)(void* ctx, const unsigned char* current, size_t got,
                                 unsigned char* out),
                      void* ctx);

// Every other file the program writes (its config, its recordings) goes
// through the same save as an update, with contents of its own: the file
// at path (any path) is replaced by the n bytes, whole or not at all, a
// link followed to the file it leads to, the file's permissions, owner and
// group kept, written in place only where its folder takes no new file. 0
// done, 1 not done (errno says why where it can).
int posix_save_file(const std::string& path, const unsigned char* data, size_t n);
// The file made with the n bytes only where there is none of that name:
// 0 made, 1 not made, 2 there was one (or another program made it
// meanwhile), which is left as it is.
int posix_create_file(const std::string& path, const unsigned char* data, size_t n);

// A new file to be written part by part and then renamed over path by
// the caller (a recording kept as the session goes): the same new file
// beside the file path leads to as a save's (a link followed, and so kept;
// O_EXCL|O_NOFOLLOW under a name no one can have planted), given the
// owner, group and permissions of the file it will replace. Its
// descriptor, open for writing, with *temp its name and *final_path the
// name to rename it to; -1 with errno set.
int posix_open_replacement(const std::string& path, std::string* temp, std::string* final_path);

// The new contents of a file go first to a file of their own beside it,
// ".NAME.tmp-XXXXXX", created afresh and never through a link; one left by
// a save that was killed is removed by the next read or update of NAME.
// The six characters (letters and digits) come from this function, random
// by default; a test can put a sequence of its own in its place.
extern void (*posix_temp_suffix)(char suffix[7]);

// Every write of an update goes through this pointer (write(2) by
// default); a test can put a writer in its place that fails or stops part
// way, as a full disk or a killed program would.
extern ssize_t (*posix_write)(int fd, const void* buf, size_t n);

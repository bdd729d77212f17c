// The operating system's files behind the game's file service, for the
// backends that use them and for the tests.
#pragma once
#include <cstddef>
#include <sys/types.h>

int posix_read_file(const char* name, unsigned char* buf, size_t cap, size_t* got);
int posix_save_file(const char* name, const unsigned char* data, size_t n);

// The save's writes go through this pointer (write(2) by default); a test
// can put a writer in its place that fails or stops part way, as a full
// disk or a killed program would.
extern ssize_t (*posix_write)(int fd, const void* buf, size_t n);

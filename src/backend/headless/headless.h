// SPDX-License-Identifier: MIT
// The headless backend: the framebuffer in memory, a virtual clock and
// scripted input. Used by mibo-script and by the tests.
#pragma once

#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

// One polling call costs this much virtual time: the main loop's pass of
// eight mouse reads, a key check and a time read comes to one millisecond.
enum { HEADLESS_POLL_US = 100 };

// A fresh headless machine: virtual clock at start ("YYYY-MM-DD HH:MM:SS",
// nullptr for 1995-03-07 12:00:00), black screen, no input, mouse present.
// Everything goes back: the services, the script, the hooks, the time limit,
// the sound log and the console. Returns false when start cannot be read
// (the machine is then left as it was).
bool headless_start(const char* start = nullptr);
void headless_set_mouse_present(bool present);
// What one polling call costs in virtual time (100 us after a start). A
// replay sets 0: its clock is the recording's.
void headless_poll_cost(uint64_t us);

// Script lines in the mibo-script format, appended; the first new line is
// due now (or when the previous script's last wait ends). Returns 0, or the
// 1-based number of the first line it cannot read (err then says why).
// Each line is carried out when the clock reaches its time, in whichever
// wait or poll takes the clock there: the clock stops at that time, the
// line is carried out, and the wait goes on. Lines due at the same time go
// in their order; the script's end (the hook below) comes after them.
// A line that cannot be carried out is refused with the whole text: nothing
// of it is taken in. Lines are held only one at a time as they come due.
int headless_script(const std::string& text, std::string* err = nullptr);
// The same for a file, read as its lines come due, so that a long script
// takes no more memory than a short one. A file is read through once first
// and refused with its first bad line (the line's number is returned); a
// pipe cannot be read twice, and a bad line in it stops the script when it
// comes due (the hook below). -1 when the file cannot be read or is a
// folder; err says why.
int headless_script_file(const char* path, std::string* err = nullptr);
// What happens when a line turns out bad as it comes due: nullptr =
// the script stops there.
void headless_on_script_error(void (*fn)(int line, const char* why));
bool headless_script_done(void);                 // every line carried out, last wait over
// The lines not carried out yet (a click whose release still waits is one
// of them), not counting waits; *first_line, when there is one, gets the
// number of the first in the text it came in.
unsigned headless_script_left(int* first_line = nullptr);
// What happens once the last line is carried out: nullptr = nothing.
void headless_on_script_end(void (*fn)(void));
void headless_on_dump(void (*fn)(const char* path));
// Called by every poll of the services (mouse read, key check, time read)
// once the lines due by then are carried out, before the service answers:
// a place to look at the game's state from outside, or to feed it input.
void headless_on_poll(void (*fn)(PollKind kind));
// Called with the bytes of every file the program has saved, once the
// update of the file on disk is done (a failed update is not reported).
void headless_on_save(void (*fn)(const char* name, const unsigned char* data, size_t n));
// The lines not carried out yet are dropped; the script ends now.
void headless_script_drop(void);
// A guard for tests: once virtual time passes limit_ms, fn is called.
void headless_time_limit(uint64_t limit_ms, void (*fn)(void));

uint64_t headless_now_ms(void);
// Every speaker event, "T sound F" / "T nosound", T in ms since start.
const std::vector<std::string>& headless_sound_log(void);
void headless_clear_sound_log(void);
// Where the speaker's events go from now on, the same lines: kept for
// headless_sound_log (KEEP; so at first) and/or written to FILE as they
// come (not null). A long run wants the file alone: the log grows by a
// line with every tone. headless_sound_file_failed: a line that could not
// be written.
void headless_sound_to(bool keep, std::FILE* file);
bool headless_sound_file_failed(void);
// How many `shot` lines could not write their picture.
unsigned headless_failed_shots(void);
// What the text console received (the console path prints there).
const std::string& headless_console(void);
void headless_console_input(const std::string& keys);
// The console keyboard reads the process's real stdin instead (mibo-script).
void headless_console_from_stdin(bool on);

// SPDX-License-Identifier: MIT
// The text console's keyboard on a POSIX machine, for the backends: the
// one key the program waits for when graphics could not be opened.
#pragma once

// Flushes stdout, then takes one key from standard input and returns its
// first byte (0..255); -1 at end of input or on a read error.
//
// On a terminal the key counts without Enter and is not echoed; the rest of
// a key that sends several bytes (an arrow's ESC [ A) is swallowed with it,
// so none of it reaches the shell afterwards. The terminal gets its own
// settings back on every way out: after the key, on an error, and when a
// signal ends the program during the wait (the signal then acts as it would
// by default). A stop (Ctrl+Z) gives the settings back while stopped and
// takes the key mode again on continuing. Ctrl+C still interrupts.
int posix_console_key(void);

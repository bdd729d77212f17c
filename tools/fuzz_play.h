// SPDX-License-Identifier: MIT
// One run of the whole program on the headless machine, driven by bytes
// of any kind: the fuzzer's input, or a file of its corpus replayed by the
// tests. The bytes become the machine's start (its clock, the mouse, the
// score file) and then a list of things to do: clicks anywhere, on and off
// the screen, presses and long holds of both buttons, every key code, text,
// waits, script lines with numbers of any size, stretches of the automatic
// player's moves, a request to end. Every poll and every save goes through
// the invariant checker.
//
// A run is short: after a cap of polls (and of virtual time) the rest of
// the input is dropped, the buttons let go and the program asked twice to
// end, as when its window is closed; it must end soon after.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzPlayResult {
  int status = -1;          // what the program returned
  uint64_t polls = 0;       // polls it made
  uint64_t virtual_ms = 0;  // the clock at its end
  unsigned actions = 0;     // things done from the input
  bool capped = false;      // the cap ended the input early
};

// dir: an existing folder the program's score file is written to. The
// failures of the run are in invariants::failures() (and reported as they
// come through invariants::on_failure). When the program does not end
// after it was asked to, that is a failure, and hang() is called (it must
// not return: a fuzzer aborts, a test exits).
FuzzPlayResult fuzz_play(const uint8_t* data, size_t n, const std::string& dir, void (*hang)(void));

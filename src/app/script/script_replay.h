// SPDX-License-Identifier: MIT
// mibo-script --replay: the headless machine answering from a recording.
#pragma once
#include <string>

// Loads the recording and has every service answer from it, as fast as the
// machine goes: polls cost no virtual time, the clock moves with the
// recording's clock readings, so a script's lines fall at their times on
// the recording's clock. The replayed game's saves go to saves_dir ("" =
// nowhere). on_end runs when the recording runs out before the program
// ends. False with *err when the file cannot be used.
bool script_replay_start(const std::string& path, const std::string& saves_dir,
                         void (*on_end)(void), std::string* err);
// After the program ended: "" when the replay used up the recording.
std::string script_replay_finish(void);
// mibo-script --list: the recording's header and its entries, one a line
// ("SEQ SERVICE ANSWER..."), on stdout. 0, or 2 when the file cannot be used.
int script_replay_list(const std::string& path);

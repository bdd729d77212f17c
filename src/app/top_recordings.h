// SPDX-License-Identifier: MIT
// The recordings of the games that made the Top 10, kept beside the table
// in the data folder: top/N.rec is the game that made entry N (1 to 10).
#pragma once
#include <cstddef>
#include <string>

// Watches the table's reads and saves in the recorded session; dir is the
// data folder.
void top_recordings_watch(const std::string& dir);

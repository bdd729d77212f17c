// SPDX-License-Identifier: MIT
// The game state as one line of JSON, for scripted runs to compare.
#pragma once
#include <string>

// {"t", "tabela", "tab", "scor", "q", "sunet", "next", "selectat", "iesire",
//  "al", "negr", "negru", "pct", "nume", "pointer"} in that order, compact.
std::string state_dump_json(void);
// Writes state_dump_json() and a line end to path; false when it cannot.
bool state_dump_write(const char* path);

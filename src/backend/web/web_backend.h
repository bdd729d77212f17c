// SPDX-License-Identifier: MIT
// The page backend: the picture in a canvas of the page, the page's mouse,
// touch and keyboard, the speaker through Web Audio, the Top 10 in the
// browser's own storage. Built only by Emscripten.
#pragma once
#include <string>

struct Backend;

// Begins to open the browser's storage (the page begins it as it loads);
// the backend waits for it at the game's first file and puts the shipped
// table there on the first visit; the data files then live there. When
// the storage cannot be had, the game keeps its files for this visit only.
void web_storage_start(void);

// The one page backend, ready for platform_use().
Backend* web_backend(void);

// The page's Marks switch as the page opened, and whom to tell of its
// changes (the figures drawn from then on take them; nullptr: nobody).
bool web_page_marks(void);
void web_on_marks(void (*fn)(bool on));

// The game has ended with this status: the page says so.
void web_ended(int status);

// The recordings' folder (last.rec, top/N.rec), kept in the browser's
// storage beside the data folder and written back to it as they grow.
// False when the storage keeps nothing: they then last for this visit.
bool web_recordings_open(const char* dir);

// Watching a recording instead of playing: the page's clock then runs at
// the speed the page sets (0 paused, 1, 2, 4), and its polls never sleep
// (the replay's answers change when the recording says, and the replay
// waits for their times itself).
void web_watch_mode(void);
// The recording opened to be watched, put into the folder dir under its
// own name, *name: false when there is none.
bool web_watch_file(const char* dir, std::string* name);
// A watched replay stopped: message is what the desktop would print
// ("" when it reached its end). The page says it, and the program ends
// there: this never returns.
void web_watch_said(const char* message);

// The page backend: the picture in a canvas of the page, the page's mouse,
// touch and keyboard, the speaker through Web Audio, the Top 10 in the
// browser's own storage. Built only by Emscripten.
#pragma once

struct Backend;

// Opens the browser's storage and puts the shipped table there on the
// first visit; the data files then live there. False when the storage
// could not be opened: the game then keeps its files for this visit only.
bool web_storage_open(void);

// The one page backend, ready for platform_use().
Backend* web_backend(void);

// The page's Marks switch as the page opened, and whom to tell of its
// changes (the figures drawn from then on take them; nullptr: nobody).
bool web_page_marks(void);
void web_on_marks(void (*fn)(bool on));

// The game has ended with this status: the page says so.
void web_ended(int status);

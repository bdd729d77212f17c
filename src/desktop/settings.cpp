// SPDX-License-Identifier: MIT
#include "desktop/settings.h"

// Keeps the run's window settings and icon for later readers; only the pointer to the icon's
// pixels is copied, so they must outlive its use.
static WindowSettings current;
static WindowIcon current_icon;

void window_settings_use(const WindowSettings& s) { current = s; }

const WindowSettings& window_settings(void) { return current; }

void window_icon_use(const WindowIcon& icon) { current_icon = icon; }

const WindowIcon& window_icon(void) { return current_icon; }

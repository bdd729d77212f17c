/*
 * Turns button events and the game's reads into the bits passed to input_buttons. A release waits
 * in held_ until before_read has stamped its press and release_due finds that stamp 40000
 * microseconds old.
 */
#include "platform/click_hold.h"

#include "platform/backend.h"

namespace {
int index_of(int bit) { return bit == 1 ? 0 : bit == 2 ? 1 : 2; }
}  // namespace

void ClickHold::button(int bit, bool down, uint64_t now) {
  if (bit != 1 && bit != 2 && bit != 4) return;
  if (down) {
    down_ |= bit;
    // A new press cancels the waiting release and counts again from its own first read.
    held_ &= ~bit;
    first_read_[index_of(bit)] = 0;
  } else if (down_ & bit) {
    held_ |= bit;
  }
  release_due(now);
}

void ClickHold::before_read(uint64_t now) {
  // Zero marks an unread press, so a read at time 0 is stamped 1.
  for (int k = 0; k < 3; k++)
    if ((down_ & (1 << k)) && first_read_[k] == 0) first_read_[k] = now ? now : 1;
  if (held_) release_due(now);
}

void ClickHold::release_due(uint64_t now) {
  for (int k = 0; k < 3; k++) {
    int bit = 1 << k;
    if ((held_ & bit) && first_read_[k] != 0 && now - first_read_[k] >= MIN_CLICK_US) {
      down_ &= ~bit;
      held_ &= ~bit;
    }
  }
  input_buttons(down_);
}

bool ClickHold::holding(uint64_t* when) const {
  if (!held_) return false;
  uint64_t best = UINT64_MAX;
  for (int k = 0; k < 3; k++) {
    if (!(held_ & (1 << k))) continue;
    uint64_t t = first_read_[k] == 0 ? 0 : first_read_[k] + MIN_CLICK_US;
    if (t < best) best = t;
  }
  *when = best;
  return true;
}

// The page's build records nothing: it has no zlib to pack a recording and
// no file to keep one in. Its services ask here, find neither a recording
// nor a replay running, and answer from the backend as always.
#include "recorder/recording.h"

RecordingFlags recording_flags;
void recording_note(Service, const int64_t*) {}
void replay_take(Service, int64_t*) {}
void recording_note_read(const char*, int, const unsigned char*, size_t) {}
int replay_take_read(const char*, unsigned char*, size_t, size_t* got) {
  *got = 0;
  return 1;
}
void recording_note_update(const char*, int, bool, bool, const unsigned char*, size_t,
                           const unsigned char*, size_t) {}
int replay_take_update(const char*, size_t, void (*)(void*, const unsigned char*, size_t, unsigned char*),
                       void*) {
  return 1;
}
void recording_note_update_begin(const char*) {}
void replay_input_key(uint16_t) {}
void replay_input_quit(void) {}
void recording_use_clock(const RecordingClock&) {}

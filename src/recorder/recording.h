// SPDX-License-Identifier: MIT
// Recording and replaying a session. The game is deterministic except for
// what it reads from the machine, so the answers of the machine services
// (mouse, keyboard, clocks, quit requests, the files read and the results
// of saves), together with the tones the game asks for as a check, are a
// complete record of a session. The services in dos.cpp and files.cpp
// report every answer here while recording; while replaying they take
// their answers from here instead of from the backend.
//
// The file and its format are recording_file.h's (and HACKING.md's,
// "The recording format").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/recording_file.h"

// ---- for the services ----

// The running backend's clocks, which a recording is stamped with and a
// replay is paced by: the services hand them over whenever a backend is put
// to use, all nullptr when there is none.
struct RecordingClock {
  uint64_t (*now_us)(void) = nullptr;
  void (*wait_until_us)(uint64_t t) = nullptr;
  int64_t (*wall_ms)(void) = nullptr;
};
void recording_use_clock(const RecordingClock& c);
// What the platform hands over besides: how the running backend is shut
// (its screen closed, its threads stopped and joined) before a replay ends
// the program from inside the game's calls, and the platform's one safe
// save, which writes every recording and every save of a replay: whole
// files through `save`, the files kept as the session goes through
// `open_replacement` (a new file, appended to, then renamed over the name).
struct RecordingPlatform {
  void (*shut)(void) = nullptr;
  int (*save)(const std::string& path, const unsigned char* data, size_t n) = nullptr;
  int (*open_replacement)(const std::string& path, std::string* temp,
                          std::string* final_path) = nullptr;
};
void recording_use_platform(const RecordingPlatform& p);

// Whether a recording, or a replay, is on. The services ask on every poll,
// tens of thousands of times a second of an idle game: the flags are read
// in place, without a call.
struct RecordingFlags {
  bool recording = false;
  bool replaying = false;
};
extern RecordingFlags recording_flags;
inline bool recording_active(void) { return recording_flags.recording; }
inline bool replay_active(void) { return recording_flags.replaying; }

// One call's answer of up to three numbers (clocks in the unit of the
// service: gettime in hundredths of a second, the others in seconds, both
// since 1970 local time). While recording, note() keeps it; while
// replaying, take() fills v with the recorded answer, or ends the replay.
// For the speaker, take() compares v (the tone asked for) with the record.
void recording_note(Service s, const int64_t* v);
void replay_take(Service s, int64_t* v);
// Files: the bytes read (result 0 or 1); an update's result and what it
// found in the file (called: whether it got as far as reading it; present:
// whether there was a file), and the n bytes it made of them.
void recording_note_read(const char* name, int result, const unsigned char* buf, size_t got);
int replay_take_read(const char* name, unsigned char* buf, size_t cap, size_t* got);
void recording_note_update(const char* name, int result, bool called, bool present,
                           const unsigned char* current, size_t got, const unsigned char* out,
                           size_t n);
// Before an update of a file while recording (the watcher's "saving").
void recording_note_update_begin(const char* name);
// An update while replaying: fn makes the new contents of what the recorded
// update found; they go to the scratch folder (if any), never to the data
// folder. Returns the recorded result.
int replay_take_update(const char* name, size_t n, void (*fn)(void*, const unsigned char*, size_t,
                                                              unsigned char*),
                       void* ctx);

// Player input while replaying: Esc, a closed window or a quit signal end
// the replay; everything else is ignored.
void replay_input_key(uint16_t code);
void replay_input_quit(void);

// ---- the file ----

// The whole recording so far as a file (a session can be kept mid-way: its
// replay ends where the copy was taken).
std::vector<unsigned char> recording_encode_now(void);
// The same, written to path whole or not at all (a new file renamed over
// it). False with *err.
bool recording_copy_now(const std::string& path, std::string* err);

// ---- for the programs ----

// Starts recording from now; backend names the backend in the header.
void recording_start(const char* backend);
// Ends the recording: its end written to every file it is kept in, which
// are then closed. Runs by itself as the program ends (through exit() or a
// return from main).
void recording_stop(void);
// Keeps the recording in path from now on: a new file that takes the name
// at once, written to as the session goes (a block at least every second
// of play and at every save) and whole once the recording stops. May be
// called for several files. False with *err when path cannot be written.
bool recording_keep(const std::string& path, std::string* err);
// Watches the data files while recording. Used to keep the recordings of
// the sessions that made a Top-10 entry.
struct RecordingFileWatch {
  // A read of name gave these bytes.
  void (*read)(const char* name, const unsigned char* data, size_t n);
  // An update of name is about to begin; saved follows it.
  void (*saving)(const char* name);
  // The update ended (ok: it wrote made); found is what it found in the
  // file under the update's lock (nullptr: no file), the merge's input.
  void (*saved)(const char* name, bool ok, const unsigned char* found, size_t found_n,
                const unsigned char* made, size_t n);
};
void recording_watch_files(const RecordingFileWatch* watch);

// Replays rec from now: every service answers from it. Where the saves of
// the replayed game go: folder "" = nowhere.
void replay_start(const Recording& rec, const std::string& save_folder = "");
// The recording ran out while the program still reads the machine (a
// recording kept mid-way); and Esc, a closed window or a quit signal. The
// default for both ends the program with status 0.
void replay_on_end(void (*fn)(void));
void replay_on_stop(void (*fn)(void));
// The replay read the services in another order than the recording: the
// message says where. The default prints it and ends the program with
// status 2.
void replay_on_diverge(void (*fn)(const std::string& message));
// After the program ended: "" when it used up the whole recording, or what
// is left over.
std::string replay_finish(void);

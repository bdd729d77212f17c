// SPDX-License-Identifier: MIT
// The speaker through the sound card: a square wave at the tone the game
// sets, silence between tones.
//
// The game makes its tones' lengths with waits on its own clock, so each
// sound() and nosound() comes stamped with that clock's time, and the
// sound card's fill renders it at the sample that time falls on, a small
// constant delay later: a tone lasts what the game waited to within one
// sample, however the card's buffers fall, and a tone shorter than a
// buffer still sounds.
//
// An open SDL audio device keeps its thread waking a hundred times a
// second even while it plays silence, which alone would cost an idle game
// more than all else. So the device is opened when a tone comes and closed
// once the tone has played out; the first tone after a silence is rendered
// whole from its start, the delay it waited for the device taken out of
// the silence before it. A thread of the speaker's own opens and closes
// the device, so that sound() and nosound() return at once; between tones
// it sleeps and nothing else of the speaker runs.
//
// On a PulseAudio server the speaker opens its own stream rather than
// SDL's device: SDL's close waits for the server's next request for data,
// which a sink without a card makes for up to 2 s after a stream starts,
// and the game's end and its next tone would wait as long.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class SdlSpeaker {
 public:
  // `epoch` is the moment the game's clock counts from: tone() times are
  // microseconds since then.
  // With MIBO_SPEAKER_TRACE set in the environment, each change is written
  // on stderr with its time, "speaker HZ at US us" (for the benchmark).
  explicit SdlSpeaker(std::chrono::steady_clock::time_point epoch);
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // With SDL's events up: finds whether a device can be had at all and
  // starts the thread. Without one the game stays silent.
  void start();
  // Before SDL_Quit: the device closed at once, the thread ended.
  void stop();
  // hz > 0 starts a tone, 0 stops it, at the game's time at_us.
  void tone(int hz, uint64_t at_us);

 private:
  struct Change {
    uint64_t at_us;
    int hz;
  };
  class Pulse;
  // device_ for the PulseAudio stream (SDL numbers its devices from 2 up).
  static const unsigned PULSE_DEVICE = ~0u;
  void run();
  unsigned open_device();
  void close_device(unsigned id);
  static void fill_thunk(void* self, uint8_t* stream, int len);
  void fill(int16_t* out, int n);
  int64_t sample_of(uint64_t at_us) const;
  uint64_t now_us() const;

  const std::chrono::steady_clock::time_point epoch_;
  const bool trace_;
  std::mutex m_;
  std::condition_variable cv_;
  std::thread thread_;
  bool started_ = false;
  bool stopping_ = false;
  // A tone has come and the device is wanted (opening, or open).
  bool wanted_ = false;
  // The fill found the last tone played out: the thread may close.
  bool close_asked_ = false;
  unsigned device_ = 0;
  // SDL's driver is PulseAudio's: the speaker talks to the server itself.
  bool pulse_ = false;
  // The open PulseAudio stream, the speaker thread's alone.
  std::unique_ptr<Pulse> pulse_stream_;
  // The changes not yet rendered, oldest first, and the tone the last one
  // sets.
  std::deque<Change> changes_;
  int last_hz_ = 0;

  // The fill's own state (under m_ like the rest): the tone sounding, the
  // square wave's phase, the next sample's number, and how sample numbers
  // map to the game's time.
  bool fresh_ = true;
  int hz_ = 0;
  double phase_ = 0;
  int64_t pos_ = 0;
  int64_t base_pos_ = 0;
  int64_t base_us_ = 0;
  int64_t silent_from_ = 0;
  int level_ = 0;
};

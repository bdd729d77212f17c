// The speaker through the sound card: a square wave at the tone the game
// sets, silence between tones.
//
// An open SDL audio device keeps its thread waking a hundred times a
// second even while paused (a paused device plays silence), which alone
// would cost an idle game more than all else. So the device is opened
// when a tone comes and closed again after a stretch of silence longer
// than any pause between the game's tones, by a thread of its own that
// sleeps in between: the game's sound() and nosound() return at once, its
// timing stays as it was, and only a tone after such a silence may start a
// little late, by the time the device takes to open.
#pragma once
#include <condition_variable>
#include <mutex>
#include <thread>

class SdlSpeaker {
 public:
  ~SdlSpeaker();
  // With SDL's events up: finds whether a device can be had at all and
  // starts the thread. Without one the game stays silent.
  void start();
  // Before SDL_Quit: the device closed, the thread ended.
  void stop();
  // hz > 0 starts a tone, 0 stops it.
  void tone(int hz);

 private:
  void run();
  bool open_device();  // true when it opened; device_ set under m_
  std::mutex m_;
  std::condition_variable cv_;
  std::thread thread_;
  bool stopping_ = false;
  bool started_ = false;
  unsigned device_ = 0;
};

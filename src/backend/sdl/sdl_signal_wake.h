// SPDX-License-Identifier: MIT
// Wakes the window's event wait when a quit signal arrives.
//
// An idle game sleeps in SDL's event wait until the next event or the next
// second. A quit signal (SIGTERM, SIGHUP, SIGINT) is counted by its handler
// but ends no such wait, and may be delivered to any thread. The handler
// therefore writes a byte into a pipe; a thread of our own, asleep on the
// pipe's other end, turns each byte into an SDL event, which ends the wait,
// so the game sees the request at its next pass as it did while it polled
// without rest.
#pragma once
#include <thread>

class SdlSignalWake {
 public:
  ~SdlSignalWake();
  // After SDL's video is up: the pipe and the thread; false when either
  // could not be had (the signals are then seen at the next second).
  bool start();
  // Before SDL_Quit: the thread ends and the pipe is closed.
  void stop();
  // From the signal handler: only a write() into the pipe.
  void signalled();

 private:
  void run(int fd);
  std::thread thread_;
};

// SPDX-License-Identifier: MIT
#include "backend/sdl/sdl_signal_wake.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
// The pipe's ends; -1 while there is none. The handler reads `write_end`
// once, so a stop() between its read and its write costs at most a byte
// written into a closed (or reused) descriptor's place: it is set to -1
// before the descriptor is closed.
std::atomic<int> write_end{-1};
int read_end = -1;
}  // namespace

SdlSignalWake::~SdlSignalWake() {
  // A program that ends without closegraph: the thread is ended and joined.
  stop();
}

bool SdlSignalWake::start() {
  if (thread_.joinable()) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // The handler must never block on a full pipe.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  read_end = fds[0];
  write_end.store(fds[1]);
  thread_ = std::thread([this, fd = fds[0]] { run(fd); });
  return true;
}

void SdlSignalWake::run(int fd) {
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // stop() closed the write end
    if (c == 'q') {
      SDL_Event e;
      SDL_zero(e);
      e.type = SDL_USEREVENT;
      SDL_PushEvent(&e);
    }
  }
}

void SdlSignalWake::stop() {
  int w = write_end.exchange(-1);
  if (w >= 0) close(w);
  if (thread_.joinable()) thread_.join();
  if (read_end >= 0) close(read_end);
  read_end = -1;
}

void SdlSignalWake::signalled() {
  int w = write_end.load();
  if (w < 0) return;
  int saved = errno;  // a handler leaves errno as it found it
  char c = 'q';
  ssize_t n = write(w, &c, 1);
  (void)n;
  errno = saved;
}

// SPDX-License-Identifier: MIT
// The console key. A terminal reads a line at a time and echoes it, so the
// wait puts it into a key-at-a-time mode and must give the player's own
// settings back however the wait ends: a shell left without echo or line
// editing is the worst thing a program that has just failed can do. The
// signal handlers exist only for the length of the wait and put back the
// handlers that were there before.
#include "desktop/console_posix.h"

#include "platform/backend.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

const int IN = 0;  // standard input

// A terminal sends an escape sequence in one write, but over a slow link
// its tail can come a few milliseconds after the ESC; waiting that long
// after an ESC keeps the tail out of the shell.
const int ESC_TAIL_MS = 30;

// The signals that end the program by default: the terminal is given back
// before the program dies of one.
const int ENDING[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int N_ENDING = (int)(sizeof ENDING / sizeof ENDING[0]);

// Read by the handlers: written before they are installed, left alone
// while they are.
struct termios player_mode;  // the terminal as the player had it
struct termios key_mode;     // one key at a time, no echo

struct Saved {
  struct sigaction before;
  bool replaced = false;
};
Saved saved_ending[N_ENDING];
Saved saved_stop;

struct sigaction action_of(void (*handler)(int)) {
  struct sigaction action;
  // None of the handlers runs inside another: a second signal waits until
  // the first has had its way.
  sigemptyset(&action.sa_mask);
  for (int s : ENDING) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTSTP);
  // The read goes on after a stop and a continue.
  action.sa_flags = SA_RESTART;
  action.sa_handler = handler;
  return action;
}

void raise_by_default(int sig) {
  struct sigaction plain;
  sigemptyset(&plain.sa_mask);
  plain.sa_flags = 0;
  plain.sa_handler = SIG_DFL;
  sigaction(sig, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

extern "C" void on_ending(int sig) {
  tcsetattr(IN, TCSANOW, &player_mode);
  raise_by_default(sig);
}

// The stop happens inside raise(); the handler goes on once the program is
// continued. Continued in the background, the tcsetattr stops it again
// (SIGTTOU) until it is brought to the foreground, as the read would.
extern "C" void on_stop(int) {
  int saved_errno = errno;
  tcsetattr(IN, TCSANOW, &player_mode);
  raise_by_default(SIGTSTP);
  struct sigaction again = action_of(on_stop);
  sigaction(SIGTSTP, &again, nullptr);
  tcsetattr(IN, TCSANOW, &key_mode);
  errno = saved_errno;
}

// A signal someone chose to ignore (nohup, a shell's background job) stays
// ignored.
void take_over(int sig, void (*handler)(int), Saved* saved) {
  saved->replaced = false;
  if (sigaction(sig, nullptr, &saved->before) != 0) return;
  if (!(saved->before.sa_flags & SA_SIGINFO) && saved->before.sa_handler == SIG_IGN) return;
  struct sigaction action = action_of(handler);
  saved->replaced = sigaction(sig, &action, nullptr) == 0;
}

void give_back(int sig, const Saved& saved) {
  if (saved.replaced) sigaction(sig, &saved.before, nullptr);
}

int read_byte(void) {
  unsigned char c;
  for (;;) {
    // A wait that a signal breaks, restarted or not: the session's end
    // (SIGTERM, SIGHUP caught by the game) ends it as the input's end.
    struct pollfd p;
    p.fd = IN;
    p.events = POLLIN;
    p.revents = 0;
    if (poll(&p, 1, -1) < 0) {
      if (errno == EINTR && !session_ending()) continue;
      if (errno == EINTR) return -1;
    }
    ssize_t n = read(IN, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

// The bytes that came with the key: the rest of an escape sequence, or a
// paste. The key mode has VMIN = 1, so a read after poll() has found input
// takes what is there without waiting.
void swallow_rest(int first) {
  unsigned char rest[64];
  int wait_ms = first == 0x1b ? ESC_TAIL_MS : 0;
  for (;;) {
    struct pollfd p;
    p.fd = IN;
    p.events = POLLIN;
    p.revents = 0;
    int n = poll(&p, 1, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !(p.revents & POLLIN)) return;
    if (read(IN, rest, sizeof rest) <= 0) return;
  }
}

}  // namespace

int posix_console_key(void) {
  std::fflush(stdout);
  if (!isatty(IN) || tcgetattr(IN, &player_mode) != 0) return read_byte();

  key_mode = player_mode;
  key_mode.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  key_mode.c_lflag |= ISIG;
  key_mode.c_cc[VMIN] = 1;
  key_mode.c_cc[VTIME] = 0;

  // The handlers before the mode: a signal just after the switch must find
  // them in place.
  for (int i = 0; i < N_ENDING; i++) take_over(ENDING[i], on_ending, &saved_ending[i]);
  take_over(SIGTSTP, on_stop, &saved_stop);

  int c;
  if (tcsetattr(IN, TCSANOW, &key_mode) != 0) {
    // The terminal keeps its mode: the key then comes with Enter.
    c = read_byte();
  } else {
    c = read_byte();
    if (c >= 0) swallow_rest(c);
    tcsetattr(IN, TCSANOW, &player_mode);
  }

  give_back(SIGTSTP, saved_stop);
  for (int i = 0; i < N_ENDING; i++) give_back(ENDING[i], saved_ending[i]);
  return c;
}

// SPDX-License-Identifier: MIT
// How long a window program lives on after its window closes: starts the
// program, waits for its window (by title) to be shown, ends it one way,
// and times, on the steady clock, from the end's start to the window's
// going (its UnmapNotify or DestroyNotify) and to the process's end
// (waitpid).
//
//   exit_bench TITLE WAY SETTLE_MS -- PROGRAM [ARG]...
//
// WAY: q (the Q key), q-name (Q, then a name typed and Enter for a score
// that enters the Top 10), close (the window manager's close: a
// WM_DELETE_WINDOW message), term (SIGTERM). SETTLE_MS: how long the
// window is left, once shown, before the end; with "beep:" in front, an
// unknown key is pressed first (the game beeps at it, so the sound device
// is open). Keys go through xdotool. Prints one line:
//   way=... to_window_gone_ms=... window_gone_to_end_ms=... to_end_ms=... status=...
// It checks nothing; tools/exit_bench.sh runs it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool run(const std::vector<std::string>& args) {
  pid_t pid = spawn(args);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The viewable top-level window (or its child, under a window manager)
// whose title is TITLE.
Window find_window(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool match = std::strcmp(name, title) == 0;
    XFree(name);
    XWindowAttributes a;
    if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; i++) found = find_window(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// A window may go while it is looked at (the last run's, say): X's errors
// are no reason to stop.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

void key(Window w, const char* keys) {
  run({"xdotool", "key", "--window", std::to_string(w), keys});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: exit_bench TITLE WAY SETTLE_MS -- PROGRAM [ARG]...\n");
    return 2;
  }
  const char* title = argv[1];
  std::string way = argv[2];
  std::string settle = argv[3];
  bool beep = settle.rfind("beep:", 0) == 0;
  int settle_ms = std::atoi(settle.c_str() + (beep ? 5 : 0));
  std::vector<std::string> program(argv + 5, argv + argc);

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "exit_bench: no display\n");
    return 1;
  }
  XSetErrorHandler(ignore_x_error);
  pid_t pid = spawn(program);
  if (pid <= 0) {
    std::fprintf(stderr, "exit_bench: cannot start %s\n", program[0].c_str());
    return 1;
  }
  Window w = 0;
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!w && Clock::now() < deadline) {
    w = find_window(d, DefaultRootWindow(d), title);
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!w) {
    std::fprintf(stderr, "exit_bench: no window titled %s\n", title);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 1;
  }
  if (beep) key(w, "x");
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  // The window as it stands now: a program may have made its window anew
  // meanwhile.
  if (Window again = find_window(d, DefaultRootWindow(d), title)) w = again;
  XSelectInput(d, w, StructureNotifyMask);
  XSync(d, False);

  auto start = Clock::now();
  if (way == "q" || way == "q-name") {
    key(w, "q");
  } else if (way == "close") {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
  } else if (way == "term") {
    kill(pid, SIGTERM);
  } else {
    std::fprintf(stderr, "exit_bench: no way out called %s\n", way.c_str());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 2;
  }
  bool named = way != "q-name";

  Clock::time_point gone{}, end{};
  int status = 0;
  deadline = Clock::now() + std::chrono::seconds(30);
  while (end == Clock::time_point{} && Clock::now() < deadline) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if ((e.type == UnmapNotify || e.type == DestroyNotify) && gone == Clock::time_point{})
        gone = Clock::now();
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      end = Clock::now();
      break;
    }
    if (!named && ms_between(start, Clock::now()) > 1500) {
      // The Top 10 window waits for the name.
      run({"xdotool", "type", "--window", std::to_string(w), "exit"});
      key(w, "Return");
      named = true;
      start = Clock::now();
    }
    pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 1);
  }
  if (end == Clock::time_point{}) {
    std::fprintf(stderr, "exit_bench: the program did not end in 30 s\n");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 1;
  }
  // A window that went with the display connection, unseen, counts as gone
  // at the end.
  if (gone == Clock::time_point{}) gone = end;
  std::printf("way=%s%s to_window_gone_ms=%.1f window_gone_to_end_ms=%.1f to_end_ms=%.1f status=%d\n",
              way.c_str(), beep ? "(after a beep)" : "", ms_between(start, gone), ms_between(gone, end),
              ms_between(start, end), WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  XCloseDisplay(d);
  return 0;
}

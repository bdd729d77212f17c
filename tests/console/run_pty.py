#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The halt prompt's wait for one key, on a terminal and off one.

    run_pty.py [--key-report] PROGRAM [ARG...]

PROGRAM must end at once on the console's "Press any key to halt:" (the
window program does when there is no display) and end with status 1 after
one key. On a pseudo-terminal it runs as the foreground job of a small
job-control shell, as it would under a real one, and the checks are: one
byte ends the wait without Enter; an arrow's three bytes count as one key
and leave nothing for the shell; Ctrl+C kills it by SIGINT; Ctrl+Z stops it
and a continue brings the wait back; and every time the terminal's settings
afterwards (and while stopped) are the ones it had before. Off a terminal:
a pipe gives one byte and keeps the rest, /dev/null ends the wait.

With --key-report, PROGRAM also prints "key N" for what the wait returned
(the console probe does), and N is checked too.
"""

import fcntl
import os
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = b"Press any key to halt:"
PROMPT_S = 20      # start-up, a sanitized build's included
KEY_MODE_S = 5     # from the prompt to the terminal's switch into key mode
END_S = 5          # from the key to the end
LFLAG = 3
CC = 6

# name, standard input, bytes sent, Ctrl+Z first, how it ends, key reported
CASES = [
    ("letter", "tty", b"x", False, "exited 1", ord("x")),
    ("arrow", "tty", b"\x1b[A", False, "exited 1", 0x1B),
    ("ctrl_c", "tty", b"\x03", False, "killed %d" % signal.SIGINT, None),
    ("ctrl_z_continue_letter", "tty", b"q", True, "exited 1", ord("q")),
    ("pipe_keeps_the_rest", "pipe", b"xy", False, "exited 1", ord("x")),
    ("dev_null", "null", b"", False, "exited 1", -1),
]


class Failed(Exception):
    pass


def program_env(home):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # With no display every desktop driver fails; naming one keeps SDL from
    # looking any further.
    env["SDL_VIDEODRIVER"] = "x11"
    env["HOME"] = home
    env["XDG_DATA_HOME"] = os.path.join(home, "data")
    # A sanitized build reports the display libraries' own leftovers at exit.
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    return env


def shell(argv, env, cwd, slave, report_w):
    """The forked session leader: starts the program as its foreground job
    and reports the job's changes of state, one line each."""
    try:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        job = os.fork()
        if job == 0:
            try:
                # As a shell's job: its own group, the terminal's
                # foreground, the signals at their defaults.
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.setpgid(0, 0)
                os.tcsetpgrp(slave, os.getpgrp())
                for s in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGINT, signal.SIGQUIT,
                          signal.SIGTERM, signal.SIGHUP, signal.SIGTSTP):
                    signal.signal(s, signal.SIG_DFL)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.close(slave)
                os.close(report_w)
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        report = os.fdopen(report_w, "w", buffering=1)
        report.write("job %d\n" % job)
        while True:
            _, status = os.waitpid(job, os.WUNTRACED | os.WCONTINUED)
            if os.WIFSTOPPED(status):
                report.write("stopped %d\n" % os.WSTOPSIG(status))
            elif os.WIFCONTINUED(status):
                report.write("continued\n")
            elif os.WIFEXITED(status):
                report.write("exited %d\n" % os.WEXITSTATUS(status))
                break
            elif os.WIFSIGNALED(status):
                report.write("killed %d\n" % os.WTERMSIG(status))
                break
        report.close()
    finally:
        os._exit(0)


class Terminal:
    """A pseudo-terminal with the program on it, run by shell()."""

    def __init__(self, argv, env, cwd):
        self.master, self.slave = os.openpty()
        # Settings a terminal might have that are not the defaults: a
        # restore must bring back these, not some idea of a normal mode.
        attrs = termios.tcgetattr(self.slave)
        attrs[LFLAG] &= ~termios.ECHOCTL
        attrs[CC][termios.VERASE] = b"\x08"
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.before = termios.tcgetattr(self.slave)
        self.output = b""
        self.reports = b""
        report_r, report_w = os.pipe()
        self.shell = os.fork()
        if self.shell == 0:
            os.close(self.master)
            os.close(report_r)
            shell(argv, env, cwd, self.slave, report_w)
        os.close(report_w)
        self.report_r = report_r
        self.ended = False
        self.job = None
        line = self.report("job", PROMPT_S)
        if line is None:
            self.close()
            raise Failed("the shell did not start the program")
        self.job = int(line.split()[1])

    def pump(self, timeout):
        """Reads what has come from the program and from the shell."""
        ready, _, _ = select.select([self.master, self.report_r], [], [], timeout)
        if self.master in ready:
            try:
                self.output += os.read(self.master, 4096)
            except OSError:
                pass
        if self.report_r in ready:
            self.reports += os.read(self.report_r, 4096) or b""

    def report(self, what, seconds):
        """The shell's next report; None when none comes in time."""
        deadline = time.monotonic() + seconds
        while b"\n" not in self.reports and time.monotonic() < deadline:
            self.pump(min(0.05, max(0, deadline - time.monotonic())))
        if b"\n" not in self.reports:
            return None
        line, self.reports = self.reports.split(b"\n", 1)
        line = line.decode()
        if line.startswith(("exited", "killed")):
            self.ended = True
        if what and not line.startswith(what):
            raise Failed("the shell reported %r, expected %s" % (line, what))
        return line

    def wait_for_output(self, text, seconds):
        deadline = time.monotonic() + seconds
        while text not in self.output and time.monotonic() < deadline:
            self.pump(0.05)
        return text in self.output

    def wait_for_key_mode(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not termios.tcgetattr(self.slave)[LFLAG] & termios.ICANON:
                return True
            self.pump(0.02)
        return False

    def send(self, data):
        os.write(self.master, data)

    def attrs(self):
        return termios.tcgetattr(self.slave)

    def left_for_the_shell(self):
        """What the shell would read next: the bytes of the pending line,
        finished by a newline of ours."""
        self.send(b"\n")
        got = b""
        deadline = time.monotonic() + 2
        while not got.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([self.slave], [], [], 0.05)
            if ready:
                got += os.read(self.slave, 4096)
        return got[:-1] if got.endswith(b"\n") else got

    def close(self):
        if self.job is not None and not self.ended:
            try:
                os.kill(self.job, signal.SIGKILL)
            except ProcessLookupError:
                pass  # it ended meanwhile
        deadline = time.monotonic() + 2
        while os.waitpid(self.shell, os.WNOHANG) == (0, 0):
            if time.monotonic() > deadline:
                os.kill(self.shell, signal.SIGKILL)
                os.waitpid(self.shell, 0)
                break
            time.sleep(0.02)
        for fd in (self.master, self.slave, self.report_r):
            os.close(fd)


def compare_attrs(what, before, after, problems):
    if after == before:
        return
    lost = [name for name in ("ICANON", "ECHO", "ISIG")
            if before[LFLAG] & getattr(termios, name) and not after[LFLAG] & getattr(termios, name)]
    diff = [i for i in range(len(before)) if before[i] != after[i]]
    problems.append("%s the terminal's settings differ from the ones before (fields %s%s)"
                    % (what, diff, ", " + " ".join(lost) + " off" if lost else ""))


def key_reported(output):
    for line in output.decode(errors="replace").splitlines():
        if line.startswith("key "):
            return int(line.split()[1])
    return None


def on_terminal(argv, env, cwd, case, key_report):
    _, _, send, stop_first, ends, key = case
    problems = []
    term = Terminal(argv, env, cwd)
    try:
        if not term.wait_for_output(PROMPT, PROMPT_S):
            raise Failed("no %r within %d s; output: %r" % (PROMPT.decode(), PROMPT_S, term.output))
        if not term.wait_for_key_mode(KEY_MODE_S):
            problems.append("the terminal stayed in line mode during the wait")
        if stop_first:
            term.send(b"\x1a")
            line = term.report(None, END_S)
            if line != "stopped %d" % signal.SIGTSTP:
                raise Failed("Ctrl+Z: the shell reported %r, not a stop by SIGTSTP" % line)
            compare_attrs("while stopped,", term.before, term.attrs(), problems)
            os.kill(term.job, signal.SIGCONT)
            line = term.report(None, END_S)
            if line != "continued":
                raise Failed("SIGCONT: the shell reported %r, not continued" % line)
            if not term.wait_for_key_mode(KEY_MODE_S):
                problems.append("after the continue the terminal did not go back to key mode")
        term.send(send)
        line = term.report(None, END_S)
        if line is None:
            raise Failed("did not end within %d s of the key %r" % (END_S, send))
        if line != ends:
            problems.append("ended %r, expected %r" % (line, ends))
        compare_attrs("after the end", term.before, term.attrs(), problems)
        rest = term.left_for_the_shell()
        if rest:
            problems.append("%r was left for the shell" % rest)
        if key_report and key is not None:
            term.pump(0.2)
            got = key_reported(term.output)
            if got != key:
                problems.append("the wait returned %r, not %d" % (got, key))
    except Failed as e:
        problems.append(str(e))
    finally:
        term.close()
    return problems


def off_terminal(argv, env, cwd, case, key_report):
    _, stdin, send, _, ends, key = case
    problems = []
    read_end = write_end = None
    if stdin == "pipe":
        read_end, write_end = os.pipe()
        os.write(write_end, send)   # and the pipe stays open: only the byte may end the wait
        source = read_end
    else:
        source = subprocess.DEVNULL
    try:
        proc = subprocess.Popen(argv, stdin=source, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=env, cwd=cwd)
        try:
            out, err = proc.communicate(timeout=PROMPT_S + END_S)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            raise Failed("did not end within %d s; output: %r" % (PROMPT_S + END_S, out))
        status = "exited %d" % proc.returncode if proc.returncode >= 0 else "killed %d" % -proc.returncode
        if status != ends:
            problems.append("ended %r, expected %r; stderr: %r" % (status, ends, err))
        if PROMPT not in out:
            problems.append("no %r in the output: %r" % (PROMPT.decode(), out))
        if stdin == "pipe":
            os.set_blocking(read_end, False)
            try:
                rest = os.read(read_end, 64)
            except BlockingIOError:
                rest = b""
            if rest != send[1:]:
                problems.append("the pipe kept %r, not %r: more than one byte was read" % (rest, send[1:]))
        if key_report:
            got = key_reported(out)
            if got != key:
                problems.append("the wait returned %r, not %d" % (got, key))
    except Failed as e:
        problems.append(str(e))
    finally:
        for fd in (read_end, write_end):
            if fd is not None:
                os.close(fd)
    return problems


def main():
    args = sys.argv[1:]
    key_report = bool(args) and args[0] == "--key-report"
    if key_report:
        args = args[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    argv = [os.path.abspath(args[0])] + args[1:]
    if not os.access(argv[0], os.X_OK):
        print("FAIL: no program at %s" % argv[0], file=sys.stderr)
        return 1
    failures = 0
    with tempfile.TemporaryDirectory(prefix="mibo-console.") as home:
        env = program_env(home)
        for case in CASES:
            run = on_terminal if case[1] == "tty" else off_terminal
            try:
                problems = run(argv, env, home, case, key_report)
            except Failed as e:
                problems = [str(e)]
            if problems:
                failures += 1
                for p in problems:
                    print("FAIL %s: %s" % (case[0], p))
            else:
                print("ok   %s" % case[0])
            sys.stdout.flush()
    if failures:
        print("%d of %d cases failed" % (failures, len(CASES)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

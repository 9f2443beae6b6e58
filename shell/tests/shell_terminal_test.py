#!/usr/bin/env python3
"""The shell on a terminal, as a person types into it: the real shell in a pseudo-terminal of
80 x 24, keys sent as a terminal sends them, and each step waiting for what the shell prints
(its echo, a result, the next prompt) before the next key. Every example line of the README
and of the language page answers on the terminal as it does from a pipe, and what the shell
says while it waits is what the language page's table of notices shows.

Usage: shell_terminal_test.py README LANGUAGE_PAGE LIBRARY_DIR CLASSPATH JAVA_COMMAND...
"""
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = b"tovizaf> "
TIMEOUT = int(os.environ.get("TOVIZAF_TERMINAL_TIMEOUT", "120"))  # seconds for any one thing to appear: a loaded machine starts a JVM slowly
UP_KEYS = {"CSI": b"\x1b[A", "SS3": b"\x1bOA"}  # normal and application cursor mode
LEFT, HOME = b"\x1b[D", b"\x1b[H"
CTRL_C, CTRL_D, CTRL_E, BELL = b"\x03", b"\x04", b"\x05", b"\x07"
# What JLine sends around a line: cursor and keypad modes, mouse tracking off.
ESCAPES = re.compile(rb"\x1b\[\?\d+[hl]|\x1b[=>]")
MOTIONS = re.compile(rb"\x1b\[\d*[CD]|\x08")  # cursor left and right (a backspace moves it left too)


class Failure(Exception):
    pass


class Pages:
    """What the README and the language page show; set by main."""
    readme = page = None
    command = None  # the shell's command line


# Lines a newcomer types that a line reader could take apart: backslashes, a trailing blank.
TYPED_AS_IS = ["-7 \\\\ 2", "'a\\b' size", "'a\\b'", "$ ", "$ printString", "{$ . $\\}", "3 ! 4", "\\q"]


def notices(page):
    """The language page's table of what the shell prints: its first column to the first
    quoted text of its second."""
    text = open(page, encoding="utf-8").read()
    table = text[text.index("| When | The shell prints |"):]
    found = {}
    for row in table.split("\n")[2:]:
        if not row.startswith("|"):
            break
        cells = [cell.strip() for cell in row.strip("|").split(" | ")]
        quoted = re.search(r"`([^`]+)`", cells[1])
        found[cells[0]] = quoted.group(1)
    return found


def notice(when):
    table = notices(Pages.page)
    if when not in table:
        raise Failure("the language page's table of notices has no row %r; it has %r" % (when, list(table)))
    return table[when]


def example_sessions():
    """The README's example (its arguments, as lines), each code block of the language page
    (the lines after "> "), and the lines typed as they are."""
    readme = open(Pages.readme, encoding="utf-8").read().split("\n")
    command = "    $ bash scripts/main.sh "
    sessions = [("the README's example", shlex.split(line[len(command):]))
                for line in readme if line.startswith(command)]
    blocks = open(Pages.page, encoding="utf-8").read().split("```")[1::2]
    for n, block in enumerate(blocks, 1):
        typed = [line[2:] for line in block.split("\n") if line.startswith("> ")]
        if typed:
            sessions.append(("code block %d of the language page" % n, typed))
    sessions.append(("the lines typed as they are", TYPED_AS_IS))
    return sessions


WAIT_NOTICE = re.compile(r"^\(still waiting for the (login|result): ([0-9]+) s[;)]")


def without_notices(lines, but_the_first=False):
    """The lines without the notices of a wait (a slow login or result on a loaded machine);
    but_the_first keeps each wait's first notice (1 s), where a case expects it, and drops only
    the later ones (6 s, 11 s, ...), which come when the machine is slower than the case."""
    kept = []
    for line in lines:
        waiting = WAIT_NOTICE.match(line)
        if not waiting or (but_the_first and waiting.group(2) == "1"):
            kept.append(line)
    return kept


def piped(lines, extra_env=None):
    """What the shell prints, both streams in the order they came, given lines on a pipe."""
    done = subprocess.run(Pages.command, input="".join(line + "\n" for line in lines).encode("utf-8"),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT,
                          env=dict(os.environ, **(extra_env or {})))
    return done.returncode, done.stdout.decode("utf-8").split("\n")[:-1]


class Terminal:
    """One shell in a pseudo-terminal; everything it printed is kept for the report."""

    def __init__(self, command, home, extra_env=None):
        env = dict(os.environ, HOME=home, TERM="xterm")
        env.update(extra_env or {})
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
            # A test started in the background inherits SIGINT ignored, and so would the JVM,
            # which then never sees the terminal's Ctrl-C.
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            os.execvpe(command[0], command, env)
        self.seen = b""
        self.unread = 0  # where the next expect starts looking

    def send(self, keys):
        os.write(self.fd, keys)

    def expect(self, text, what):
        """Waits until text appears after what earlier expects consumed; answers what came."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            found = self.seen.find(text, self.unread)
            if found >= 0:
                came = self.seen[self.unread:found + len(text)]
                self.unread = found + len(text)
                return came
            if time.monotonic() > deadline or not self._read(deadline):
                raise Failure("%s: %r never came; the shell printed %r" % (what, text, self.seen[self.unread:]))

    def type_line(self, line, then=b"\r"):
        """Types a line, waits for its echo, then sends the key that ends it. The echo may
        move the cursor in between (to show the parenthesis a ')' closes)."""
        self.send(line)
        deadline = time.monotonic() + TIMEOUT
        while line not in MOTIONS.sub(b"", self.seen[self.unread:]):
            if time.monotonic() > deadline or not self._read(deadline):
                raise Failure("echo of %r never came; the shell printed %r" % (line, self.seen[self.unread:]))
        self.unread = len(self.seen)
        self.send(then)

    def printed(self, what, echoed=True):
        """The lines the shell printed up to its next prompt, without the terminal's mode
        switches, (when echoed) the typed line's echo, and the notices of a wait, which a
        loaded machine may add anywhere (the notices' own cases look for them with expect)."""
        came = ESCAPES.sub(b"", self.expect(PROMPT, what))
        lines = [line.rstrip(b"\r") for line in came.split(b"\r\n")]
        return without_notices([line.decode("utf-8", "replace") for line in lines[1 if echoed else 0:-1]])

    def result_of(self, line):
        """Types a line and answers what the shell printed for it."""
        self.type_line(line)
        return self.printed(line.decode())

    def wait_exit(self, what):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            self._read(time.monotonic() + 0.5)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                while self._read(time.monotonic() + 0.2):
                    pass
                self.pid = 0
                return os.waitstatus_to_exitcode(status)
        raise Failure("%s: the shell did not end; it printed %r" % (what, self.seen[self.unread:]))

    def close(self):
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)

    def _read(self, deadline):
        ready, _, _ = select.select([self.fd], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            return True
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # the shell closed its end
            return False
        self.seen += chunk
        return bool(chunk)


def history_lines(home):
    path = os.path.join(home, ".tovizaf_history")
    if not os.path.exists(path):
        return "no history file"
    with open(path, encoding="utf-8") as f:
        return [re.sub(r"^\d+:", "", line.rstrip("\n")) for line in f]


def expect_printed(got, expected, what):
    if got != expected:
        raise Failure("%s printed %r, expected %r" % (what, got, expected))


def check_history(shell, home):
    """Up recalls a line (in both cursor modes), Left and Home edit one, and a later shell
    recalls what an earlier one was given."""
    t = shell()
    t.expect(PROMPT, "first prompt")
    expect_printed(t.result_of(b"x := 6 * 7"), ["42"], "x := 6 * 7")
    for mode, up in UP_KEYS.items():
        t.send(up)
        t.expect(b"x := 6 * 7", "line recalled by Up (%s)" % mode)
        t.send(b"\r")
        expect_printed(t.printed("recalled line"), ["42"], "the line Up recalled (%s)" % mode)
    # 34, Left, +, Home, ( and the rest: (3+4 - 1) * 2
    t.type_line(b"34", then=LEFT + b"+" + HOME + b"(" + CTRL_E + b" - 1) * 2\r")
    expect_printed(t.printed("edited line"), ["12"], "(3+4 - 1) * 2")
    t.send(CTRL_D)
    status = t.wait_exit("Ctrl-D")
    if status != 0:
        raise Failure("exit status %d after Ctrl-D, expected 0" % status)
    expected = ["x := 6 * 7", "(3+4 - 1) * 2"]
    if history_lines(home) != expected:
        raise Failure("history file holds %r, expected %r" % (history_lines(home), expected))
    later = shell()
    later.expect(PROMPT, "later shell's prompt")
    later.send(UP_KEYS["CSI"])
    later.expect(b"(3+4 - 1) * 2", "line of the earlier shell recalled")
    later.send(b"\r")
    expect_printed(later.printed("earlier line"), ["12"], "the earlier shell's line")
    return t.seen + later.seen


def check_history_keeps_blanks(shell, home):
    """A line recalled from the history is the line as typed, its trailing blank included, and
    so is the history file's line."""
    t = shell()
    t.expect(PROMPT, "first prompt")
    expect_printed(t.result_of(b"$ "), ["$ "], "$ ")
    t.send(UP_KEYS["CSI"] + b"\r")
    expect_printed(t.printed("$ recalled by Up"), ["$ "], "$ recalled by Up")
    t.send(CTRL_D)
    t.wait_exit("Ctrl-D")
    if history_lines(home) != ["$ "]:
        raise Failure("history file holds %r, expected %r" % (history_lines(home), ["$ "]))
    return t.seen


# Keys the shell has no use for, as xterm sends them: each must leave the line as it was.
OTHER_KEYS = {"F1": b"\x1bOP", "F5": b"\x1b[15~", "F12": b"\x1b[24~", "Page Up": b"\x1b[5~",
              "Page Down": b"\x1b[6~", "Insert": b"\x1b[2~", "Shift-Tab": b"\x1b[Z", "Shift-F5": b"\x1b[15;2~",
              "Ctrl-Up": b"\x1b[1;5A", "Tab": b"\t"}


def check_other_keys(shell, home):
    """Keys without a use insert nothing; Ctrl-Left and Ctrl-Right move by words."""
    t = shell()
    t.expect(PROMPT, "first prompt")
    for name, key in OTHER_KEYS.items():
        t.type_line(b"3 + 4", then=key + b"\r")
        expect_printed(t.printed(name), ["7"], "3 + 4 and %s" % name)
    t.type_line(b"3 4", then=b"\x1b[1;5D+ \x1b[1;5C* 2\r")
    expect_printed(t.printed("Ctrl-Left, Ctrl-Right"), ["14"], "3 4 edited by words into 3 + 4 * 2")
    return t.seen


def check_ctrl_c_on_a_line(shell, home):
    """Ctrl-C gives up the line being typed; the shell and its variables stay."""
    t = shell()
    t.expect(PROMPT, "first prompt")
    expect_printed(t.result_of(b"y := 5"), ["5"], "y := 5")
    t.type_line(b"y := 1 +", then=CTRL_C)
    expect_printed(t.printed("Ctrl-C", echoed=False), [""], "Ctrl-C on a typed line")
    expect_printed(t.result_of(b"y"), ["5"], "y after Ctrl-C")
    t.type_line(b"exit")
    status = t.wait_exit("exit")
    if status != 0:
        raise Failure("exit ended the shell with status %d; it printed %r" % (status, t.seen[t.unread:]))
    if history_lines(home) != ["y := 5", "y", "exit"]:
        raise Failure("history after Ctrl-C: %r" % history_lines(home))
    return t.seen


def check_ctrl_d(shell, home):
    """Ctrl-D on a partial line evaluates nothing (the line stays to be finished); on an
    empty line it ends the shell."""
    t = shell()
    t.expect(PROMPT, "first prompt")
    t.type_line(b"3", then=CTRL_D)
    t.expect(BELL, "Ctrl-D on a partial line")
    t.send(b" + 4\r")
    expect_printed(t.printed("3 + 4"), ["7"], "the line finished after Ctrl-D")
    t.send(CTRL_D)
    status = t.wait_exit("Ctrl-D on an empty line")
    rest = ESCAPES.sub(b"", t.seen[t.unread:])
    if status != 0 or rest.strip():
        raise Failure("Ctrl-D on an empty line: status %d, then %r" % (status, rest))
    return t.seen


def check_wait_interrupted(shell, home):
    """Ctrl-C while the shell waits for a result (every result takes 300 polls): the shell
    says so and the next statement gets its own result, not the one given up."""
    t = shell({"ZAF_STANDIN_POLLS_UNTIL_READY": "300"})
    t.expect(PROMPT, "first prompt")
    t.type_line(b"n := 3 + 4")
    t.expect(notice("a result not ready after a second, on a terminal").encode() + b"\r\n", "notice of the wait")
    t.send(CTRL_C)
    cancelled = notice("Ctrl-C while a result is awaited").replace("LINE", "n := 3 + 4")
    expect_printed(t.printed("Ctrl-C in the wait", echoed=False), ["^C" + cancelled], "the cancel")
    expect_printed(t.result_of(b"n * 10"), ["70"], "the statement after the cancel")
    t.type_line(b"quit")
    status = t.wait_exit("quit")
    if status != 0:
        raise Failure("quit after a cancelled wait ended the shell with status %d; it printed %r"
                      % (status, t.seen[t.unread:]))
    return t.seen


def check_login_interrupted(shell, home):
    """Ctrl-C while the login waits (its own start-up takes 300 polls): the shell says so and
    exits 2, by itself, not killed by the signal."""
    t = shell({"ZAF_STANDIN_POLLS_UNTIL_READY": "300"})
    t.expect(notice("the login not done after a second, on a terminal").encode() + b"\r\n", "notice of the login")
    t.send(CTRL_C)
    t.expect(notice("Ctrl-C while the login is awaited").encode() + b"\r\n", "the login's cancel")
    status = t.wait_exit("Ctrl-C in the login")
    rest = ESCAPES.sub(b"", t.seen[t.unread:])
    if status != 2 or rest.strip():
        raise Failure("Ctrl-C in the login: status %d, then %r (expected 2 and nothing)" % (status, rest))
    return t.seen


def check_piped_notices(shell, home):
    """From a pipe the notices say no Ctrl-C: the login's, then the result's."""
    status, printed = piped(["3 + 4"], {"ZAF_STANDIN_POLLS_UNTIL_READY": "300"})
    expected = [notice("the login not done after a second, from a pipe"),
                notice("a result not ready after a second, from a pipe"), "7"]
    printed = without_notices(printed, but_the_first=True)
    if status != 0 or printed != expected:
        raise Failure("3 + 4 from a pipe, 300 polls a result: status %d, printed %r, expected 0 and %r"
                      % (status, printed, expected))
    return b""




def check_examples_typed(shell, home):
    """Every example line answers on the terminal as from a pipe, whole sessions compared;
    the first prompt comes after the hint."""
    seen = b""
    for what, lines in example_sessions():
        status, expected = piped(lines)
        t = shell()
        first = ESCAPES.sub(b"", t.expect(PROMPT, "first prompt"))
        hint = notice("before the first prompt on a terminal").encode()
        if not first.endswith(hint + b"\r\n" + PROMPT):
            raise Failure("%s: the first prompt came after %r, not after the hint %r" % (what, first, hint))
        got = []
        ended = False
        for line in lines:
            if line.strip() in ("exit", "quit", "\\q", ":quit", ":exit"):
                t.type_line(line.encode())
                ended = True
                break
            got += t.result_of(line.encode())
        if not ended:
            t.send(CTRL_D)
        got_status = t.wait_exit("end of " + what)
        rest = ESCAPES.sub(b"", t.seen[t.unread:]).decode("utf-8", "replace")
        got += [line.rstrip("\r") for line in rest.split("\n") if line.strip()]
        # A login or a result slower than a second (a loaded machine) adds its notice: not what
        # is compared.
        expected = without_notices(expected)
        got = without_notices(got)
        if got != expected or got_status != status:
            raise Failure("%s: on the terminal %r (status %d), from a pipe %r (status %d)"
                          % (what, got, got_status, expected, status))
        seen += t.seen
    return seen


CASES = [check_history, check_history_keeps_blanks, check_other_keys, check_ctrl_c_on_a_line, check_ctrl_d,
         check_wait_interrupted, check_login_interrupted, check_piped_notices, check_examples_typed]


def main():
    Pages.readme, Pages.page = sys.argv[1], sys.argv[2]
    libdir, classpath, java = sys.argv[3], sys.argv[4], sys.argv[5:]
    command = java + ["-Xcheck:jni", "-Djava.library.path=" + libdir, "-cp", classpath,
                      "com.tesmar.tovizaf.shell.Shell"]
    Pages.command = command
    failures = 0
    for case in CASES:
        home = tempfile.mkdtemp(prefix="tovizaf-home-")
        terminals = []

        def shell(extra_env=None):
            terminals.append(Terminal(command, home, extra_env))
            return terminals[-1]

        try:
            seen = case(shell, home)
            # Nothing the shell printed may be a raw key or a warning of the JVM.
            for bad in (b"^[", b"error 4030", b"WARNING"):
                if bad in seen:
                    raise Failure("the terminal shows %r: %r" % (bad, seen))
            print("ok   %s" % case.__name__)
        except Failure as e:
            failures += 1
            print("FAIL %s: %s" % (case.__name__, e))
        finally:
            for t in terminals:
                t.close()
            shutil.rmtree(home, ignore_errors=True)
    if failures:
        print("%d failure(s)" % failures)
        return 1
    print("all terminal sessions passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

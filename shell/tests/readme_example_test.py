#!/usr/bin/env python3
"""The example sessions of the README and of docs/language.md are what the shell prints.

The README's command line is run (the shell itself, built), and what it prints, standard
output and standard error in the order they came, must be the lines shown; the lines marked
"(on standard error)" must be standard error's, and only those. The page's session (the code
block after its "### Commands" heading) gives each line after "> " to the shell's standard
input, and what the shell prints must be the other lines. The command lines of the page's
database file (the code block after "## Database files") run one after another in an empty
folder, each printing the lines shown after it.

Usage: readme_example_test.py README LANGUAGE_PAGE LIBRARY_DIR CLASSPATH JAVA_COMMAND...
"""
import re
import shlex
import subprocess
import sys
import tempfile

COMMAND = "    $ bash scripts/main.sh "
ON_STDERR = re.compile(r"\s+\(on standard error\)$")
# A loaded machine may take more than a second to log in or to answer; the notice that says so
# is no part of the examples.
WAIT_NOTICE = re.compile(r"^\(still waiting for the (login|result): [0-9]+ s\)\n", re.M)


def example(readme):
    """The arguments of the example's command line and the lines shown after it."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    starts = [i for i, line in enumerate(lines) if line.startswith(COMMAND)]
    if len(starts) != 1:
        raise SystemExit("FAIL: the README shows %d example command lines, expected 1" % len(starts))
    shown = []
    for line in lines[starts[0] + 1:]:
        if not line.startswith("    "):
            break
        shown.append(line[4:])
    return shlex.split(lines[starts[0]][len(COMMAND):]), shown


def page_session(page):
    """The lines typed and the lines printed of the page's session."""
    text = open(page, encoding="utf-8").read()
    block = text[text.index("```\n", text.index("### Commands")) + 4:]
    lines = block[:block.index("```")].rstrip("\n").split("\n")
    typed = [line[2:] for line in lines if line.startswith("> ")]
    return typed, "".join(line + "\n" for line in lines if not line.startswith("> "))


def file_sessions(page):
    """The command lines of the page's block under "## Database files", each with its lines shown."""
    text = open(page, encoding="utf-8").read()
    block = text[text.index("```\n", text.index("## Database files")) + 4:]
    sessions = []
    for line in block[:block.index("```")].rstrip("\n").split("\n"):
        if line.startswith(COMMAND.strip() + " "):
            sessions.append((shlex.split(line[len(COMMAND.strip()) + 1:]), ""))
        else:
            sessions[-1] = (sessions[-1][0], sessions[-1][1] + line + "\n")
    return sessions


def run(command, given=b"", **streams):
    done = subprocess.run(command, input=given, timeout=300, **streams)
    text = [WAIT_NOTICE.sub("", stream.decode("utf-8")) if stream is not None else ""
            for stream in (done.stdout, done.stderr)]
    return done.returncode, text[0], text[1]


def main():
    readme, page, libdir, classpath, java = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
    args, shown = example(readme)
    shell = java + ["-Xcheck:jni", "-Djava.library.path=" + libdir, "-cp", classpath, "com.tesmar.tovizaf.shell.Shell"]
    command = shell + args
    expected_all = "".join(ON_STDERR.sub("", line) + "\n" for line in shown)
    expected_err = "".join(ON_STDERR.sub("", line) + "\n" for line in shown if ON_STDERR.search(line))
    _, together, _ = run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    _, _, err = run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    typed, page_printed = page_session(page)
    given = "".join(line + "\n" for line in typed).encode("utf-8")
    _, page_together, _ = run(shell, given, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    checks = [("the README's session", expected_all, together),
              ("the README's standard error", expected_err, err),
              ("the language page's session", page_printed, page_together)]
    # The database file's runs, one after another in an empty folder, the file named relative to it.
    with tempfile.TemporaryDirectory() as folder:
        for n, (args, printed) in enumerate(file_sessions(page), 1):
            _, got, _ = run(shell + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=folder)
            checks.append(("run %d of the language page's database file" % n, printed, got))
    failures = 0
    for what, expected, got in checks:
        if got != expected:
            failures += 1
            print("FAIL %s: the page shows\n%s\nthe shell printed\n%s" % (what, expected, got))
    if failures:
        return 1
    print("the example sessions of the README and the language page are what the shell prints")
    return 0


if __name__ == "__main__":
    sys.exit(main())

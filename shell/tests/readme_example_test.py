#!/usr/bin/env python3
"""The README's example session is what the shell prints: the session's command line is run
(the shell itself, built), and what it prints, standard output and standard error in the
order they came, must be the lines shown; the lines marked "(on standard error)" must be
standard error's, and only those.

Usage: readme_example_test.py README LIBRARY_DIR CLASSPATH JAVA_COMMAND...
"""
import re
import shlex
import subprocess
import sys

COMMAND = "    $ bash scripts/main.sh "
ON_STDERR = re.compile(r"\s+\(on standard error\)$")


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


def run(command, **streams):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, timeout=300, **streams)
    text = [stream.decode("utf-8") if stream is not None else "" for stream in (done.stdout, done.stderr)]
    return done.returncode, text[0], text[1]


def main():
    readme, libdir, classpath, java = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    args, shown = example(readme)
    command = java + ["-Xcheck:jni", "-Djava.library.path=" + libdir, "-cp", classpath,
                      "com.tesmar.tovizaf.shell.Shell"] + args
    expected_all = "".join(ON_STDERR.sub("", line) + "\n" for line in shown)
    expected_err = "".join(ON_STDERR.sub("", line) + "\n" for line in shown if ON_STDERR.search(line))
    _, together, _ = run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    _, _, err = run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    failures = 0
    for what, expected, got in (("the session", expected_all, together), ("standard error", expected_err, err)):
        if got != expected:
            failures += 1
            print("FAIL %s: the README shows\n%s\nthe shell printed\n%s" % (what, expected, got))
    if failures:
        return 1
    print("the README's example session is what the shell prints")
    return 0


if __name__ == "__main__":
    sys.exit(main())

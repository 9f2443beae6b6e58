#!/usr/bin/env python3
"""Every example of docs/language.md typed after "> " answers what the page shows.

Each code block with lines after "> " is one session of the shell: its typed lines go to the
shell's standard input, and what it prints, standard output and standard error in the order
they came, must be the block's other lines. A block whose typed lines start otherwise (the two
users of "Transactions", the command lines of "Database files") is no such session.

Usage: language_page_test.py LANGUAGE_PAGE LIBRARY_DIR CLASSPATH JAVA_COMMAND...
"""
import re
import subprocess
import sys

# A loaded machine may take more than a second to log in or to answer; the notices that say so
# are no part of the examples.
NOTICE = re.compile(r"^\(still waiting for the (login|result): [0-9]+ s\)\n", re.M)


def sessions(page):
    """The page's code blocks of typed lines: (the block's number, lines typed, lines shown)."""
    blocks = open(page, encoding="utf-8").read().split("```")[1::2]
    found = []
    for n, block in enumerate(blocks, 1):
        lines = block.strip("\n").split("\n")
        typed = [line[2:] for line in lines if line.startswith("> ")]
        if typed:
            found.append((n, typed, "".join(line + "\n" for line in lines if not line.startswith("> "))))
    return found


def main():
    page, libdir, classpath, java = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    shell = java + ["-Xcheck:jni", "-Djava.library.path=" + libdir, "-cp", classpath, "com.tesmar.tovizaf.shell.Shell"]
    failed = 0
    for n, typed, shown in sessions(page):
        given = "".join(line + "\n" for line in typed).encode("utf-8")
        done = subprocess.run(shell, input=given, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        printed = NOTICE.sub("", done.stdout.decode("utf-8"))
        if printed != shown:
            failed += 1
            print("FAIL: code block %d of the language page printed:\n%s\nwhere the page shows:\n%s" % (n, printed, shown))
    if not sessions(page):
        raise SystemExit("FAIL: the language page shows no typed lines")
    if failed:
        raise SystemExit(1)
    print("%d code blocks of the language page answer as shown" % len(sessions(page)))


main()

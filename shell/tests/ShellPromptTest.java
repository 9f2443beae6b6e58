package com.tesmar.tovizaf.shell;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.regex.Pattern;

/**
 * The shell as it runs on a terminal: the hint once, a prompt before each line it reads, and
 * a line end after the last. Runs Shell.run in this JVM with its streams in memory.
 */
public final class ShellPromptTest {
    private static final Pattern LOGIN_NOTICE = Pattern.compile("(?m)^\\(still waiting for the login: [0-9]+ s\\)\n");

    private ShellPromptTest() {}

    public static void main(String[] args) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        byte[] input = "3 + 4\n1/0\n".getBytes(StandardCharsets.UTF_8);
        int status = Shell.run(new String[0], new ByteArrayInputStream(input), new PrintStream(out, true),
                new PrintStream(err, true), true);
        int failures = 0;
        failures += expect("standard output", LineInput.HINT + "\ntovizaf> 7\ntovizaf> tovizaf> \n", out.toString(StandardCharsets.UTF_8));
        failures += expect("standard error", "error 4032: division by zero: 1 / 0\n", withoutLoginNotice(err));
        failures += expect("exit status", "1", Integer.toString(status));
        if (failures > 0) System.exit(1);
        System.out.println("prompt test passed");
    }

    /** What was written, without the notice of a login slower than a second (a loaded machine). */
    private static String withoutLoginNotice(ByteArrayOutputStream written) {
        return LOGIN_NOTICE.matcher(written.toString(StandardCharsets.UTF_8)).replaceAll("");
    }

    private static int expect(String what, String expected, String actual) {
        if (expected.equals(actual)) return 0;
        System.out.println("FAIL " + what + ": expected [" + expected + "] got [" + actual + "]");
        return 1;
    }
}

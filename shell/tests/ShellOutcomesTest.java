package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import com.tesmar.tovizaf.client.Value;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.TimeUnit;

/**
 * What the shell says of commits and dictionaries, each compared whole: a conflict names each
 * object by its reference and as it prints; a dictionary counts its names; a commit whose wait
 * was given up (an interrupt, as Ctrl-C sends) shows its outcome when it comes. Two sessions of
 * this JVM's library, one of them the shell's.
 */
public final class ShellOutcomesTest {
    private static final Login LOGIN = Login.of("local", "zafuser", "zafpass");
    private static final long DEADLINE_NANOS = TimeUnit.MINUTES.toNanos(1);

    private ShellOutcomesTest() {}

    /** What one line of the shell printed on each stream. */
    private record Printed(String out, String err) {}

    public static void main(String[] args) throws Exception {
        Database database = Database.start(Settings.defaults().withAppName("shell-outcomes"));
        int failures = 0;
        try (Session shell = database.login(LOGIN); Session other = database.login(LOGIN)) {
            ByteArrayOutputStream outBytes = new ByteArrayOutputStream();
            ByteArrayOutputStream errBytes = new ByteArrayOutputStream();
            PrintStream out = new PrintStream(outBytes, true, StandardCharsets.UTF_8);
            PrintStream err = new PrintStream(errBytes, true, StandardCharsets.UTF_8);
            LineInput input = LineInput.plain(new ByteArrayInputStream(new byte[0]), out, false);
            Evaluator evaluator = new Evaluator(shell, input, new Awaiting(err, ""), out, err);

            failures += expect("a dictionary", new Printed("a SymbolDictionary of 1: #one -> 1\n", ""),
                    line(evaluator, outBytes, errBytes, "d := Globals. Globals at: #one put: 1. d"));
            failures += expect(":changed", new Printed("a SymbolDictionary of 1: #one -> 1\n", ""),
                    line(evaluator, outBytes, errBytes, ":changed"));

            // A conflict: both change the same committed array, the other session commits first.
            // An earlier error's process is no way on after it: the attempt ended.
            other.execute("Globals at: #shared put: (Array new: 1). System commit");
            line(evaluator, outBytes, errBytes, "System abort");
            line(evaluator, outBytes, errBytes, "shared at: 1 put: 'mine'");
            failures += expect("an error with a process", new Printed("", "error 4032: division by zero: 1 / 0\n"),
                    line(evaluator, outBytes, errBytes, "(1/0) + 1"));
            other.execute("shared at: 1 put: 'theirs'. System commit");
            long oop = ((ObjectRef) other.execute("shared")).oop();
            failures += expect("a conflict", new Printed("", "error 4040: commit conflict: another session committed a change to " + oop
                    + "; abort to go on\n  " + oop + ": an Array of 1: 'mine'\n"),
                    line(evaluator, outBytes, errBytes, "System commit"));
            failures += expect(":continue after the conflict", new Printed("", "no suspended process to continue\n"),
                    line(evaluator, outBytes, errBytes, ":continue 42"));
            line(evaluator, outBytes, errBytes, "System abort");
            failures += expect("the process of an error after it", new Printed("43\n", ""),
                    continued(evaluator, outBytes, errBytes));

            // A commit whose wait is given up at once: its outcome comes all the same.
            Statements statements = new Statements(shell, new Awaiting(err, ""), err);
            failures += expect("the wait given up", "true",
                    Boolean.toString(givenUp(shell, statements, "Globals at: #late put: 7. System commit")));
            String told = awaitText(errBytes, Statements.LATE_OUTCOME + "committed\n");
            failures += expect("the late outcome", Statements.LATE_OUTCOME + "committed\n", told);
            other.execute("System abort");
            failures += expect("the late commit took effect", Value.of(7).toString(),
                    other.execute("Globals at: #late").toString());

            // A commit sent to System by another name: its outcome comes too.
            line(evaluator, outBytes, errBytes, "s := System");
            errBytes.reset();
            failures += expect("another name's wait given up", "true",
                    Boolean.toString(givenUp(shell, statements, "Globals at: #later put: 8. s commit")));
            failures += expect("another name's late outcome", Statements.LATE_OUTCOME + "committed\n",
                    awaitText(errBytes, Statements.LATE_OUTCOME + "committed\n"));
            other.execute("System abort");
            failures += expect("another name's commit took effect", Value.of(8).toString(),
                    other.execute("Globals at: #later").toString());

            // A conflict met by a text that names no commit (a block's): shown all the same.
            line(evaluator, outBytes, errBytes, "b := [System commit]. shared at: 1 put: 'again'");
            other.execute("shared at: 1 put: 'theirs again'. System commit");
            errBytes.reset();
            failures += expect("the block's wait given up", "true", Boolean.toString(givenUp(shell, statements, "b value")));
            String conflict = Statements.LATE_OUTCOME + "error 4040: commit conflict: another session committed a"
                    + " change to " + oop + "; abort to go on\n";
            failures += expect("the block's late conflict", conflict, awaitText(errBytes, conflict));
            line(evaluator, outBytes, errBytes, "System abort");

            for (String[] c : SENDS_COMMIT) {
                failures += expect("sends commit: " + c[0], c[1], Boolean.toString(Statements.commits(c[0])));
            }

            failures += methods(shell, outBytes, errBytes, out, err);
        }
        if (failures > 0) System.exit(1);
        System.out.println("shell outcomes test passed");
    }

    /** Texts, and whether they send commit. */
    private static final String[][] SENDS_COMMIT = {
        {"System commit", "true"}, {"s := System. s commit", "true"}, {"(System) commit", "true"},
        {"System abort; commit", "true"}, {"[System commit] value", "true"}, {"System perform: #commit", "true"},
        {"x := System.\nx   commit", "true"}, {"'System commit' size", "false"}, {"\"System commit\" 3", "false"},
        {"'it''s System commit' size", "false"}, {"commit := 3", "false"}, {"x foo: commit", "false"},
        {"#commit: size", "false"}, {"System commitAll", "false"}, {"System commit: 3", "false"},
        {"System abort", "false"}, {"recommit", "false"},
    };

    // An execution that holds its session for a while (tens of milliseconds or more).
    private static final String LONG_LOOP = "1 to: 300000 do: [:i | i + 1]. nil";

    // Evaluates text with the wait given up at once (an interrupt, as Ctrl-C sends), while an
    // execution before it holds the session: its result cannot be there before the wait.
    private static boolean givenUp(Session shell, Statements statements, String text) {
        shell.executeAsync(LONG_LOOP);
        Thread.currentThread().interrupt();
        try {
            statements.evaluate(text);
            return false;
        } catch (InterruptedException e) {
            return true;
        }
    }

    // :method: the lines after it up to "!" from the input, or an argument's lines after its
    // first; and an object printed by its class's printOn:, or by its class when that fails.
    private static int methods(Session shell, ByteArrayOutputStream outBytes, ByteArrayOutputStream errBytes,
            PrintStream out, PrintStream err) throws Exception {
        byte[] typed = "x\n    ^x\n!\n".getBytes(StandardCharsets.UTF_8);
        Evaluator evaluator = new Evaluator(shell, LineInput.plain(new ByteArrayInputStream(typed), out, false),
                new Awaiting(err, ""), out, err);
        int failures = expect("a class", new Printed("Point\n", ""),
                line(evaluator, outBytes, errBytes, "Object subclass: #Point instVarNames: #(x)"));
        failures += expect(":method from the input", new Printed("#x\n", ""),
                inputLine(evaluator, outBytes, errBytes, ":method Point"));
        failures += expect(":method as an argument", new Printed("#setX:\n", ""),
                line(evaluator, outBytes, errBytes, ":method Point\nsetX: ax\n  x := ax"));
        failures += expect("an instance", new Printed("a Point\n", ""),
                line(evaluator, outBytes, errBytes, "p := Point new setX: 'it''s'"));
        failures += expect("a printOn:", new Printed("#printOn:\n", ""),
                line(evaluator, outBytes, errBytes,
                        ":method Point\nprintOn: aStream\n  aStream nextPutAll: 'Point of '.\n  aStream print: x"));
        failures += expect("printed by printOn:", new Printed("Point of 'it''s'\n", ""),
                line(evaluator, outBytes, errBytes, "p"));
        failures += expect("a class side", new Printed("#make\n", ""),
                line(evaluator, outBytes, errBytes, ":method Point class\nmake ^self new setX: 1"));
        failures += expect("its method", new Printed("Point of 1\n", ""),
                line(evaluator, outBytes, errBytes, "Point make"));
        failures += expect("a method that does not compile",
                new Printed("", "error 4030: parse error: position 6: expected an expression\n"),
                line(evaluator, outBytes, errBytes, ":method Point\nbad ^"));
        failures += expect("no method", new Printed("", ":method Point: no method after it\n"),
                line(evaluator, outBytes, errBytes, ":method Point"));
        failures += expect("a printOn: that fails", new Printed("a Point (its printString failed: error 4032: "
                + "division by zero: 1 / 0)\n", ""), line(evaluator, outBytes, errBytes,
                        "Point compile: 'printOn: aStream 1 / 0'. Point new"));
        Evaluator unended = new Evaluator(shell, LineInput.plain(new ByteArrayInputStream("y ^1\n".getBytes(
                StandardCharsets.UTF_8)), out, false), new Awaiting(err, ""), out, err);
        failures += expect("the input's end before the method's",
                new Printed("", ":method Point: the input ended before a line of only !\n"),
                inputLine(unended, outBytes, errBytes, ":method Point"));
        return failures;
    }

    private static Printed inputLine(Evaluator evaluator, ByteArrayOutputStream out, ByteArrayOutputStream err,
            String text) throws Exception {
        out.reset();
        err.reset();
        evaluator.handleInput(text);
        return new Printed(out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
    }

    private static Printed line(Evaluator evaluator, ByteArrayOutputStream out, ByteArrayOutputStream err,
            String text) {
        out.reset();
        err.reset();
        evaluator.handle(text);
        return new Printed(out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
    }

    // After it a new error's process is continued, a command's refusal between them notwithstanding.
    private static Printed continued(Evaluator evaluator, ByteArrayOutputStream out, ByteArrayOutputStream err) {
        line(evaluator, out, err, "(1/0) + 1");
        line(evaluator, out, err, ":at nil");
        return line(evaluator, out, err, ":continue 42");
    }

    // What err holds once it holds expected, or at the deadline.
    private static String awaitText(ByteArrayOutputStream err, String expected) throws InterruptedException {
        long start = System.nanoTime();
        String text = err.toString(StandardCharsets.UTF_8);
        while (!text.contains(expected) && System.nanoTime() - start < DEADLINE_NANOS) {
            synchronized (err) {
                err.wait(10);
            }
            text = err.toString(StandardCharsets.UTF_8);
        }
        return text;
    }

    private static int expect(String what, Object expected, Object actual) {
        if (expected.equals(actual)) return 0;
        System.out.println("FAIL " + what + ": expected [" + expected + "] got [" + actual + "]");
        return 1;
    }
}

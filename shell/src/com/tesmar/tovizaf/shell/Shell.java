package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.Session;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;

/**
 * The interactive shell: starts the library on the embedded client library, logs in, then
 * evaluates expressions (from its arguments, or line by line from standard input) and prints
 * their results. On a terminal it edits lines and keeps a history. Exits 0, or 1 when the
 * last expression failed, or 2 when it could not start (a login given up included).
 */
public final class Shell {
    private static final int EXIT_OK = 0;
    private static final int EXIT_FAILED = 1;
    private static final int EXIT_CANNOT_START = 2;
    /** What the shell says when Ctrl-C gave up the wait for the login. */
    static final String LOGIN_CANCELLED = "cancelled: the login (the shell stopped waiting and ends)";

    private Shell() {}

    /**
     * Runs the shell on the process's streams; a terminal on both ends gets line editing.
     *
     * @param args the options and expressions
     */
    public static void main(String[] args) {
        System.exit(run(args, System.in, System.out, System.err, System.console() != null));
    }

    /** Runs the shell; with terminal true, the lines come from the process's terminal. */
    static int run(String[] args, InputStream in, PrintStream out, PrintStream err, boolean terminal) {
        ShellOptions options;
        try {
            options = ShellOptions.parse(args);
        } catch (IllegalArgumentException e) {
            err.println(e.getMessage());
            err.println(ShellOptions.USAGE);
            return EXIT_CANNOT_START;
        }
        if (options.help) {
            out.println(ShellOptions.USAGE);
            return EXIT_OK;
        }
        try (LineInput input = input(options, in, out, err, terminal, System.console() != null && in == System.in)) {
            Awaiting awaiting = new Awaiting(err, input.waitingHint());
            Session session;
            try {
                session = input.interruptible(() -> Startup.login(options, awaiting));
            } catch (DatabaseException e) {
                err.println("cannot start: " + e.getMessage());
                return EXIT_CANNOT_START;
            } catch (InterruptedException e) {
                err.println(LOGIN_CANCELLED);
                return EXIT_CANNOT_START;
            }
            return evaluateAll(options, session, input, awaiting, out, err);
        }
    }

    // Evaluates every expression or line, then logs out: on every way out, an Error of the JVM included.
    private static int evaluateAll(ShellOptions options, Session session, LineInput input, Awaiting awaiting,
            PrintStream out, PrintStream err) {
        int status = EXIT_CANNOT_START;
        try {
            status = evaluate(options, new Evaluator(session, input, awaiting, out, err), input);
        } catch (IOException e) {
            err.println("cannot read standard input: " + e.getMessage());
        } finally {
            if (!logOut(session, err)) status = EXIT_CANNOT_START;
        }
        return status;
    }

    private static boolean logOut(Session session, PrintStream err) {
        try {
            session.close();
            return true;
        } catch (DatabaseException e) {
            err.println("logout: " + e.getMessage());
            return false;
        }
    }

    // Line editing on the process's own terminal; a prompt on any other stream a person types into.
    // A terminal that JLine cannot drive (no stty) still gets its prompt, without line editing.
    private static LineInput input(ShellOptions options, InputStream in, PrintStream out, PrintStream err,
            boolean terminal, boolean ownTerminal) {
        if (!options.expressions.isEmpty()) return LineInput.plain(InputStream.nullInputStream(), out, false);
        if (terminal && ownTerminal) {
            try {
                return TerminalInput.open();
            } catch (IOException | RuntimeException e) {
                err.println("no line editing on this terminal: " + e.getMessage());
            }
        }
        return LineInput.plain(in, out, terminal);
    }

    private static int evaluate(ShellOptions options, Evaluator evaluator, LineInput input) throws IOException {
        if (!options.expressions.isEmpty()) {
            for (String expression : options.expressions) {
                if (!evaluator.handle(expression)) break;
            }
        } else {
            for (String line; (line = input.readLine()) != null; ) {
                if (!evaluator.handleInput(line)) break;
            }
        }
        return evaluator.lastFailed() ? EXIT_FAILED : EXIT_OK;
    }
}

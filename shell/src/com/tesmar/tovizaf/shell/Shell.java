package com.tesmar.tovizaf.shell;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/**
 * The interactive shell: starts the library on the embedded client library, logs in, then
 * evaluates expressions (from its arguments, or line by line from standard input) and prints
 * their results. Exits 0, or 1 when the last expression failed, or 2 when it could not start.
 */
public final class Shell {
    private static final String PROMPT = "tovizaf> ";

    private Shell() {}

    public static void main(String[] args) {
        System.exit(run(args, System.in, System.out, System.err, System.console() != null));
    }

    static int run(String[] args, InputStream in, PrintStream out, PrintStream err, boolean interactive) {
        ShellOptions options;
        try {
            options = ShellOptions.parse(args);
        } catch (IllegalArgumentException e) {
            err.println(e.getMessage());
            err.println(ShellOptions.USAGE);
            return 2;
        }
        if (options.help) {
            out.println(ShellOptions.USAGE);
            return 0;
        }
        Connection db;
        try {
            db = Connection.open(options, err);
        } catch (DatabaseError e) {
            err.println("cannot start: " + e.describe());
            return 2;
        }
        Evaluator evaluator = new Evaluator(db, out, err);
        try {
            if (!options.expressions.isEmpty()) {
                for (String expression : options.expressions) {
                    if (!evaluator.handle(expression)) break;
                }
            } else {
                readLines(evaluator, in, out, interactive);
            }
        } catch (IOException e) {
            err.println("cannot read standard input: " + e.getMessage());
            return 2;
        }
        try {
            db.close();
        } catch (DatabaseError e) {
            err.println("logout: " + e.describe());
            return 2;
        }
        return evaluator.lastFailed() ? 1 : 0;
    }

    private static void readLines(Evaluator evaluator, InputStream in, PrintStream out, boolean interactive)
            throws IOException {
        BufferedReader reader = new BufferedReader(new InputStreamReader(in, StandardCharsets.UTF_8));
        for (;;) {
            if (interactive) {
                out.print(PROMPT);
                out.flush();
            }
            String line = reader.readLine();
            if (line == null || !evaluator.handle(line)) break;
        }
        if (interactive) out.println();
    }
}

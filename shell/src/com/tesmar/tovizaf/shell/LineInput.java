package com.tesmar.tovizaf.shell;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/** Where the shell's lines come from: a terminal with line editing, or any stream line by line. */
interface LineInput extends AutoCloseable {
    /** The prompt before each line on a terminal. */
    String PROMPT = "tovizaf> ";

    /** What a terminal shows once, before the first prompt. */
    String HINT = "Type :help for the commands, Ctrl-D to quit.";

    /**
     * The next line, without its line end; null at the end of the input. A line given up
     * while being typed (Ctrl-C on a terminal) is an empty line.
     */
    String readLine() throws IOException;

    /** Runs work that may wait, so that an interrupt (Ctrl-C) reaches the waiting thread. */
    default <T, E extends Exception> T interruptible(Waiting<T, E> work) throws E {
        return work.run();
    }

    /** What a notice of a long wait adds: how to stop waiting, where there is a way. */
    default String waitingHint() {
        return "";
    }

    /** Called at the end of the input. */
    @Override
    default void close() {}

    /** Work that waits for the database. */
    interface Waiting<T, E extends Exception> {
        T run() throws E;
    }

    /**
     * Lines of a stream as they come; when a person types them, with the hint, a prompt
     * before each line and a line end after the last.
     */
    static LineInput plain(InputStream in, PrintStream out, boolean prompt) {
        BufferedReader reader = new BufferedReader(new InputStreamReader(in, StandardCharsets.UTF_8));
        return new LineInput() {
            private boolean prompted = false;

            @Override
            public String readLine() throws IOException {
                if (prompt && !prompted) out.println(HINT);
                if (prompt) {
                    prompted = true;
                    out.print(PROMPT);
                    out.flush();
                }
                return reader.readLine();
            }

            @Override
            public void close() {
                if (prompted) out.println();
            }
        };
    }
}

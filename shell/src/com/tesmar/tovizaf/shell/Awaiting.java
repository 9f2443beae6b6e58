package com.tesmar.tovizaf.shell;

import java.io.PrintStream;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

/**
 * Waits for what the database answers, a statement's result or the login: past a second, and
 * every five after it, says on standard error that it still waits. An interrupt of the waiting
 * thread (Ctrl-C on a terminal) ends the wait.
 */
final class Awaiting {
    private static final long FIRST_NOTICE_MILLIS = 1000;
    private static final long NOTICE_EVERY_MILLIS = 5000;
    private static final long MILLIS_PER_SECOND = 1000;

    private final PrintStream notices;
    private final String hint;

    /** Notices go to notices, each ending with hint (how to stop waiting, where there is a way). */
    Awaiting(PrintStream notices, String hint) {
        this.notices = notices;
        this.hint = hint;
    }

    /** The value of result once it is there; what names it in the notices ("the result"). */
    <T> T await(Future<T> result, String what) throws InterruptedException, ExecutionException {
        long started = System.nanoTime();
        long nextNotice = FIRST_NOTICE_MILLIS;
        for (;;) {
            long waited = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
            try {
                return result.get(Math.max(0, nextNotice - waited), TimeUnit.MILLISECONDS);
            } catch (TimeoutException e) {
                notices.println("(still waiting for " + what + ": " + nextNotice / MILLIS_PER_SECOND + " s" + hint + ")");
                nextNotice += NOTICE_EVERY_MILLIS;
            }
        }
    }
}

package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.PrintStream;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

/**
 * Evaluates source text and waits for its result; past a second, and every five after it,
 * says on standard error that it still waits. An interrupt of the waiting thread (Ctrl-C)
 * gives up the wait: the session drops the result when it comes.
 */
final class Statements {
    private static final long FIRST_NOTICE_MILLIS = 1000;
    private static final long NOTICE_EVERY_MILLIS = 5000;
    private static final long MILLIS_PER_SECOND = 1000;

    private final Session session;
    private final PrintStream notices;
    private final String hint;

    Statements(Session session, PrintStream notices, String hint) {
        this.session = session;
        this.notices = notices;
        this.hint = hint;
    }

    /** The value of the text's last statement. */
    Value evaluate(String source) throws InterruptedException {
        CompletableFuture<Value> result = session.executeAsync(source);
        try {
            return await(result);
        } finally {
            result.cancel(true);  // nothing when it is done; else the session drops what comes
        }
    }

    private Value await(CompletableFuture<Value> result) throws InterruptedException {
        long started = System.nanoTime();
        long nextNotice = FIRST_NOTICE_MILLIS;
        for (;;) {
            long waited = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
            try {
                return result.get(Math.max(0, nextNotice - waited), TimeUnit.MILLISECONDS);
            } catch (TimeoutException e) {
                notices.println("(still waiting for the result: " + nextNotice / MILLIS_PER_SECOND + " s" + hint + ")");
                nextNotice += NOTICE_EVERY_MILLIS;
            } catch (ExecutionException e) {
                throw rethrown(e.getCause());
            }
        }
    }

    private static RuntimeException rethrown(Throwable cause) {
        if (cause instanceof RuntimeException r) return r;
        if (cause instanceof Error e) throw e;
        return new IllegalStateException(cause);
    }
}

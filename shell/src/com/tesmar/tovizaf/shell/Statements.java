package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;

/**
 * Evaluates source text and waits for its result, with the notices of a long wait. An
 * interrupt of the waiting thread (Ctrl-C) gives up the wait: the session drops the result
 * when it comes.
 */
final class Statements {
    private final Session session;
    private final Awaiting awaiting;

    Statements(Session session, Awaiting awaiting) {
        this.session = session;
        this.awaiting = awaiting;
    }

    /** The value of the text's last statement. */
    Value evaluate(String source) throws InterruptedException {
        CompletableFuture<Value> result = session.executeAsync(source);
        try {
            return awaiting.await(result, "the result");
        } catch (ExecutionException e) {
            throw rethrown(e.getCause());
        } finally {
            result.cancel(true);  // nothing when it is done; else the session drops what comes
        }
    }

    static RuntimeException rethrown(Throwable cause) {
        if (cause instanceof RuntimeException r) return r;
        if (cause instanceof Error e) throw e;
        return new IllegalStateException(cause);
    }
}

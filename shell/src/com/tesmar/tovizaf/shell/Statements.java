package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.PrintStream;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.regex.Pattern;

/**
 * Evaluates source text and waits for its result, with the notices of a long wait. An
 * interrupt of the waiting thread (Ctrl-C) gives up the wait: the session drops the result
 * when it comes, but for a text that commits, whose outcome the shell shows on standard error
 * when it comes (whether the commit took effect is never left unsaid).
 */
final class Statements {
    /** The notice of a commit's outcome that came after its wait was given up. */
    static final String LATE_OUTCOME = "the commit the shell stopped waiting for: ";

    private static final Pattern COMMITS = Pattern.compile("\\bSystem\\s+commit\\b");

    private final Session session;
    private final Awaiting awaiting;
    private final PrintStream notices;

    Statements(Session session, Awaiting awaiting, PrintStream notices) {
        this.session = session;
        this.awaiting = awaiting;
        this.notices = notices;
    }

    /** Whether a text commits: its outcome is shown even after its wait was given up. */
    static boolean commits(String source) {
        return COMMITS.matcher(source).find();
    }

    /** The value of the text's last statement. */
    Value evaluate(String source) throws InterruptedException {
        CompletableFuture<Value> result = session.executeAsync(source);
        boolean followed = false;
        try {
            return awaiting.await(result, "the result");
        } catch (InterruptedException e) {
            if (commits(source)) {
                followed = true;
                result.whenComplete(this::tellOutcome);
            }
            throw e;
        } catch (ExecutionException e) {
            throw rethrown(e.getCause());
        } finally {
            if (!followed) result.cancel(true);  // nothing when it is done; else the session drops what comes
        }
    }

    private void tellOutcome(Value value, Throwable failure) {
        if (failure == null) {
            notices.println(LATE_OUTCOME + "committed");
            session.release(value);
        } else {
            notices.println(LATE_OUTCOME + Texts.escaped(String.valueOf(failure.getMessage())));
        }
        notices.flush();
    }

    static RuntimeException rethrown(Throwable cause) {
        if (cause instanceof RuntimeException r) return r;
        if (cause instanceof Error e) throw e;
        return new IllegalStateException(cause);
    }
}

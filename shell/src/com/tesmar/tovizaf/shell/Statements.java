package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.CommitConflictException;
import com.tesmar.tovizaf.client.DatabaseFileException;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.PrintStream;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;

/**
 * Evaluates source text and waits for its result, with the notices of a long wait. An
 * interrupt of the waiting thread (Ctrl-C) gives up the wait: the shell drops the result when
 * it comes, but shows on standard error the outcome of a commit, so that whether it took
 * effect is never left unsaid: that of a text that sends commit ({@link CommitSends}), and any
 * error that only a commit meets (a conflict, a database file's error), however the text
 * reached the commit.
 */
final class Statements {
    /** The notice of a commit's outcome that came after its wait was given up. */
    static final String LATE_OUTCOME = "the commit the shell stopped waiting for: ";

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
        return CommitSends.in(source);
    }

    /** The value of the text's last statement. */
    Value evaluate(String source) throws InterruptedException {
        CompletableFuture<Value> result = session.executeAsync(source);
        try {
            return awaiting.await(result, "the result");
        } catch (InterruptedException e) {
            // Followed to its end, never cancelled: the session serves the next line after it
            // all the same, and a commit's outcome, however the text reached it, is shown.
            boolean sendsCommit = commits(source);
            result.whenComplete((value, failure) -> tellOutcome(sendsCommit, value, failure));
            throw e;
        } catch (ExecutionException e) {
            throw rethrown(e.getCause());
        }
    }

    private void tellOutcome(boolean sendsCommit, Value value, Throwable failure) {
        if (failure == null) {
            session.release(value);
            if (!sendsCommit) return;  // the result is dropped
            notices.println(LATE_OUTCOME + "committed");
        } else if (sendsCommit || endsACommit(failure)) {
            notices.println(LATE_OUTCOME + Texts.escaped(String.valueOf(failure.getMessage())));
        } else {
            return;  // the error of a line given up, like its result, is dropped
        }
        notices.flush();
    }

    // An error that only a commit meets: the commit's outcome, whatever the text looked like.
    private static boolean endsACommit(Throwable failure) {
        return failure instanceof CommitConflictException || failure instanceof DatabaseFileException;
    }

    static RuntimeException rethrown(Throwable cause) {
        if (cause instanceof RuntimeException r) return r;
        if (cause instanceof Error e) throw e;
        return new IllegalStateException(cause);
    }
}

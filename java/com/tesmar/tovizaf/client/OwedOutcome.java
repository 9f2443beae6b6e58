package com.tesmar.tovizaf.client;

import static java.lang.System.Logger.Level.DEBUG;
import static java.lang.System.Logger.Level.WARNING;

/**
 * The outcome of a session's commit or abort whose wait was given up after the database was
 * asked: owed to the caller until {@link Session#awaitOutcome()} asks for it, so that it is
 * never dropped. Until then the session refuses other work. Guarded by the session's turn.
 */
final class OwedOutcome {
    private final int session;
    private String what;                // "commit" or "abort" while owed, else null
    private boolean ended;              // its execution has ended: the outcome is known
    private ClientException failure;    // its error once ended; null when it took effect

    OwedOutcome(int session) {
        this.session = session;
    }

    /** Whether an outcome is owed whose execution still runs. */
    boolean running() {
        return what != null && !ended;
    }

    /** The wait of a commit or an abort was given up: its outcome is owed from now on. */
    CommitOutcomeUnknownException givenUp(String operation, Throwable cause) {
        what = operation;
        ended = false;
        failure = null;
        ClientLog.LOG.log(DEBUG, () -> "session " + session + ": the wait for " + withArticle(operation) + " was given up ("
                + cause.getMessage() + "); its outcome is kept until awaitOutcome() asks for it");
        return unknown(session, what, cause);
    }

    /** The wait for an owed outcome was given up again: it stays owed. */
    CommitOutcomeUnknownException stillUnknown(RuntimeException cause) {
        return unknown(session, what, cause);
    }

    /** The exception of a wait given up once the database was asked for operation. */
    static CommitOutcomeUnknownException unknown(int session, String operation, Throwable cause) {
        return new CommitOutcomeUnknownException(session, "session " + session + ": the outcome of the " + operation
                + " is not known yet (" + cause.getMessage() + "); the database goes on with it, and"
                + " awaitOutcome() tells whether it took effect", cause);
    }

    /** The owed execution ended: with its error, or null when it took effect. */
    void ended(ClientException error) {
        ended = true;
        failure = error;
        ClientLog.LOG.log(DEBUG, () -> "session " + session + ": the " + what + " whose wait was given up "
                + (error == null ? "took effect" : "failed: " + error.getMessage()));
    }

    /** Refuses a call while an outcome is owed: no work goes on as if the caller knew it. */
    void refuseWhileOwed() {
        if (what == null) return;
        throw new CommitOutcomeUnknownException(session, "session " + session + ": the outcome of " + withArticle(what)
                + " whose wait was given up was not asked for yet; awaitOutcome() tells it, and the session"
                + " takes other calls after that", null);
    }

    static String withArticle(String operation) {
        return (operation.startsWith("a") ? "an " : "a ") + operation;
    }

    /** Hands the ended outcome over once: returns when it took effect, throws its error when not. */
    void take() {
        if (what == null) return;
        ClientException error = failure;
        what = null;
        failure = null;
        if (error != null) throw error;
    }

    /** The session ends with an outcome nobody asked for. */
    void dropAtLogout() {
        if (what == null) return;
        String outcome = !ended ? "whose outcome was not known" : failure == null ? "which took effect"
                : "which failed: " + failure.getMessage();
        ClientLog.LOG.log(WARNING, () -> "session " + session + " was closed before the outcome of its " + what
                + " was asked for, " + outcome);
        what = null;
    }
}

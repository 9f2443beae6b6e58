package com.tesmar.tovizaf.client;

import java.time.Duration;

/**
 * A call with a timeout did not get its result in time. The wait was given up; the database
 * was not asked to stop. An execution that had started goes on in the session, and the
 * session's next use first polls it to its end and drops its result (or its error), so that
 * no answer reaches the wrong call. A commit or an abort whose timeout runs out once the
 * database was asked throws {@link CommitOutcomeUnknownException} instead: its outcome is kept.
 *
 * <p>The blocking calls with a timeout throw it, and the futures of the asynchronous calls
 * with a timeout complete with it. A future's own {@link
 * java.util.concurrent.CompletableFuture#orTimeout orTimeout} completes with the JDK's
 * {@link java.util.concurrent.TimeoutException} instead (it gives up the wait all the same).
 */
public class ExecutionTimeoutException extends ClientException {
    private static final long serialVersionUID = 1L;

    /** The session that was waited for. */
    private final int session;
    /** The time that was given. */
    private final Duration timeout;

    /**
     * A timeout of a session's call.
     *
     * @param session the session's number
     * @param timeout the time that was given, not null
     * @param what what did not happen in time, such as "no result"
     * @throws NullPointerException when timeout or what is null
     */
    public ExecutionTimeoutException(int session, Duration timeout, String what) {
        super("session " + session + ": " + what + " within " + timeout);
        this.session = session;
        this.timeout = java.util.Objects.requireNonNull(timeout, "timeout");
        java.util.Objects.requireNonNull(what, "what");
    }

    /**
     * The session that was waited for.
     *
     * @return its number
     */
    public int session() {
        return session;
    }

    /**
     * The time the call was given.
     *
     * @return the timeout
     */
    public Duration timeout() {
        return timeout;
    }
}

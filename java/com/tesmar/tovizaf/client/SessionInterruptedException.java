package com.tesmar.tovizaf.client;

/**
 * A wait that the thread's interrupt gave up: for the session to be free, or for a result.
 * The thread's interrupt flag stays set. An execution that had started goes on in its
 * session, as after a timeout ({@link ExecutionTimeoutException}); the session stays open. A
 * commit or an abort interrupted once the database was asked throws
 * {@link CommitOutcomeUnknownException} instead.
 * Closing a session or a scope and giving up references never throw it: they wait on.
 */
public class SessionInterruptedException extends ClientException {
    private static final long serialVersionUID = 1L;

    /**
     * An exception with a message.
     *
     * @param message what was waited for
     */
    public SessionInterruptedException(String message) {
        super(message);
    }
}

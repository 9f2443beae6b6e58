package com.tesmar.tovizaf.client;

/**
 * The root of everything the client API throws for its own reasons: an error the database or
 * the library reported ({@link DatabaseException}), a wait that ran out
 * ({@link ExecutionTimeoutException}), a wait the thread's interrupt gave up
 * ({@link SessionInterruptedException}), a commit or an abort whose outcome is not known yet
 * ({@link CommitOutcomeUnknownException}), a call on a closed session or scope
 * ({@link SessionClosedException}) and a login on a closed database
 * ({@link DatabaseClosedException}). Wrong arguments are the JDK's own
 * {@link IllegalArgumentException} and {@link NullPointerException}.
 */
public class ClientException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /**
     * An exception with a message.
     *
     * @param message the message
     */
    public ClientException(String message) {
        super(message);
    }

    /**
     * An exception with a message and its cause.
     *
     * @param message the message
     * @param cause the cause, or null
     */
    public ClientException(String message, Throwable cause) {
        super(message, cause);
    }
}

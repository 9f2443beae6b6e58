package com.tesmar.tovizaf.client;

/**
 * A call on a session or a scope that is closed, or with a reference whose session is
 * closed. Nothing was done.
 */
public class SessionClosedException extends ClientException {
    private static final long serialVersionUID = 1L;

    /**
     * An exception with a message.
     *
     * @param message what was closed, such as "session 3 is closed"
     */
    public SessionClosedException(String message) {
        super(message);
    }
}

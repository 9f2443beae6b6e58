package com.tesmar.tovizaf.client;

/**
 * A login, or a call on one of its sessions, after {@link Database#close()}: nothing was
 * done. {@link Database#start(Settings)} with the same settings answers an open
 * {@code Database} again.
 */
public class DatabaseClosedException extends SessionClosedException {
    private static final long serialVersionUID = 1L;

    /**
     * An exception with a message.
     *
     * @param message what was refused
     */
    public DatabaseClosedException(String message) {
        super(message);
    }
}

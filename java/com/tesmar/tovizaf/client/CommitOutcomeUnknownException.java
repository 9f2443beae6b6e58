package com.tesmar.tovizaf.client;

import java.util.Objects;

/**
 * A commit or an abort whose wait was given up (a timeout, an interrupt, a cancelled future)
 * after the database had been asked: whether it took effect is not known yet. The database
 * goes on with it; nothing is dropped. {@link Session#awaitOutcome()} waits for it and tells
 * it: it returns when the commit took effect and throws the commit's error (such as
 * {@link CommitConflictException}) when it did not. Until it is asked for, the session
 * refuses every other call with this exception, so that no work goes on as if it knew;
 * releasing references and closing still work.
 *
 * <p>Doing the work again without asking would count it twice when the commit took effect.
 * A timeout or an interrupt while the call still waited for its session, before the database
 * was asked, is the plain {@link ExecutionTimeoutException} or
 * {@link SessionInterruptedException}: nothing was committed then.
 */
public class CommitOutcomeUnknownException extends ClientException {
    private static final long serialVersionUID = 1L;

    /** The session whose outcome is owed. */
    private final int session;

    /**
     * An outcome not known yet.
     *
     * @param session the session's number
     * @param message what was given up, and what to do
     * @param cause what gave the wait up (a timeout, an interrupt, a cancel), or null
     * @throws NullPointerException when message is null
     */
    public CommitOutcomeUnknownException(int session, String message, Throwable cause) {
        super(Objects.requireNonNull(message, "message"), cause);
        this.session = session;
    }

    /**
     * The session whose commit or abort it is.
     *
     * @return its number
     */
    public int session() {
        return session;
    }
}

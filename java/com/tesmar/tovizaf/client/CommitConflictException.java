package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafCodes;
import com.tesmar.tovizaf.ToviZafException;
import java.util.List;

/**
 * A commit refused because another session committed a change to objects this session also
 * changed since its transaction began (sessions are refused write-write conflicts: see
 * {@link Session}). Nothing of the session's reached the database; its changes stay in its
 * view until {@link Session#abort()}, after which the work may be done again on the latest
 * commit ({@link Session#transaction} does so). It leaves no suspended process: there is
 * nothing to resume. {@link #isRetryable()} answers true.
 */
public class CommitConflictException extends DatabaseException {
    private static final long serialVersionUID = 1L;

    /** The number of the database's error for a write-write conflict: {@link ErrorNumbers#COMMIT_CONFLICT}. */
    public static final int COMMIT_CONFLICT = ErrorNumbers.COMMIT_CONFLICT;

    /**
     * A conflict over the given objects, nil as its category and context, for tests of a
     * caller's own handling.
     *
     * @param message its message, not null
     * @param references the conflicting objects, not null
     * @throws NullPointerException when message or references (or one of them) is null
     */
    public CommitConflictException(String message, List<Long> references) {
        super(COMMIT_CONFLICT, message, ToviZafCodes.NIL_OOP, ToviZafCodes.NIL_OOP, false, references);
    }

    CommitConflictException(ToviZafException record, int processSession) {
        super(record, processSession);
    }

    /**
     * The conflicting objects, as many as the error could carry (ten at the most; the message
     * counts the others). They are not held for the client.
     *
     * @return the references, ascending, unmodifiable
     */
    public List<Long> references() {
        return arguments();
    }
}

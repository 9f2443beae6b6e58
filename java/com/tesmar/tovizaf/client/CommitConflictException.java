package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafException;
import java.util.List;

/**
 * A commit refused because another session committed a change to objects this session also
 * changed since its transaction began. Nothing of the session's reached the database; its
 * changes stay in its view until {@link Session#abort()}, after which the work may be done
 * again on the latest commit.
 */
public class CommitConflictException extends DatabaseException {
    private static final long serialVersionUID = 1L;

    /** The number of the database's error for a write-write conflict. */
    public static final int COMMIT_CONFLICT = 4040;

    CommitConflictException(DatabaseException conflict) {
        super(record(conflict), conflict.suspendedProcess().map(SuspendedProcess::session).orElse(0));
    }

    private static ToviZafException record(DatabaseException conflict) {
        ToviZafException record = new ToviZafException();
        record.number = conflict.number();
        record.message = conflict.databaseMessage();
        record.category = conflict.category();
        record.context = conflict.context();
        record.fatal = conflict.fatal();
        record.args = conflict.arguments().stream().mapToLong(Long::longValue).toArray();
        record.argCount = record.args.length;
        return record;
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

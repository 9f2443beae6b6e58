package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafException;

/**
 * A database file that another process kept locked for longer than the database waits
 * (number {@value ErrorNumbers#FILE_BUSY}): nothing was written, and the session's changes
 * stay. Worth retrying: {@link Session#transaction} aborts, waits a little and does the work
 * again.
 */
public class DatabaseBusyException extends DatabaseFileException {
    private static final long serialVersionUID = 1L;

    /**
     * A busy file with a message, for tests of a caller's own handling.
     *
     * @param message its message, not null
     * @throws NullPointerException when message is null
     */
    public DatabaseBusyException(String message) {
        super(ErrorNumbers.FILE_BUSY, message);
    }

    DatabaseBusyException(ToviZafException record, int processSession) {
        super(record, processSession);
    }
}

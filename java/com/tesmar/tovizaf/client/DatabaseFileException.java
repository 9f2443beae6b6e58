package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafCodes;
import com.tesmar.tovizaf.ToviZafException;
import java.util.List;

/**
 * An error of the database file (numbers {@value ErrorNumbers#FIRST_FILE_ERROR} to
 * {@value ErrorNumbers#LAST_FILE_ERROR}, {@link ErrorNumbers}): a file that cannot be opened,
 * read or written, that is no database of this library, that was removed or replaced
 * while open, or an object whose stored image is damaged. Its message names the file's path. It leaves no suspended process: a commit it
 * refused published nothing, and the session's changes stay until {@link Session#abort()}.
 * Only a busy file ({@link DatabaseBusyException}) and another process's commit first are
 * worth retrying ({@link #isRetryable()}).
 */
public class DatabaseFileException extends DatabaseException {
    private static final long serialVersionUID = 1L;

    /**
     * An error of the file with a number and a message, for tests of a caller's own handling.
     *
     * @param number the error's number
     * @param message its message, not null
     * @throws NullPointerException when message is null
     */
    public DatabaseFileException(int number, String message) {
        super(number, message, ToviZafCodes.NIL_OOP, ToviZafCodes.NIL_OOP, false, List.of());
    }

    DatabaseFileException(ToviZafException record, int processSession) {
        super(record, processSession);
    }
}

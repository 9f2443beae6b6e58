package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.ToviZafException;

/** An error that the database or the library reported, as the exception record carried it. */
final class DatabaseError extends Exception {
    private static final long serialVersionUID = 1L;

    final int number;
    /** The error's context: for an error of an execution, its suspended process. */
    final long context;

    DatabaseError(ToviZafException exc) {
        super(exc.message == null ? "" : exc.message);
        this.number = exc.number;
        this.context = exc.context;
    }

    DatabaseError(String text) {
        super(text);
        this.number = 0;
        this.context = 0;
    }

    /** The line a person reads: number and message. */
    String describe() {
        return number == 0 ? getMessage() : "error " + number + ": " + getMessage();
    }
}

package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafCodes;
import com.tesmar.tovizaf.ToviZafException;

/**
 * A generic error of the library's own (number {@value com.tesmar.tovizaf.ToviZafCodes#GENERIC_ERROR}):
 * a call that the library refused before the client library was asked, or a failure that it
 * found itself. Nothing was changed. Category and context are nil.
 */
public class LibraryException extends DatabaseException {
    private static final long serialVersionUID = 1L;

    LibraryException(ToviZafException record) {
        super(record, 0);
    }

    /**
     * A refusal of the library's own, as it reports one.
     *
     * @param message the refusal's text, such as "getBytes(): startIndex &lt; 1"
     * @throws NullPointerException when message is null
     */
    public LibraryException(String message) {
        super(ToviZafCodes.GENERIC_ERROR, message);
    }
}

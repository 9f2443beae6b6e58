package com.tesmar.tovizaf.client;

import java.util.function.Supplier;

/**
 * The client API's records, on the {@link System.Logger} named {@value #NAME}: routine events
 * (a wait given up, an abandoned execution's end, a transaction's retry, the natives loaded) at
 * {@code DEBUG}, and what a program should hear of (an error or a commit's outcome that
 * nobody will see) at {@code WARNING}. A text is made only when its
 * level is logged. With no logging set up the JDK sends them to {@code java.util.logging},
 * which shows {@code INFO} and above: routine records stay silent.
 */
final class ClientLog {
    /** The logger's name. */
    static final String NAME = "com.tesmar.tovizaf.client";

    private static final System.Logger LOGGER = System.getLogger(NAME);

    private ClientLog() {}

    static void debug(Supplier<String> text) {
        LOGGER.log(System.Logger.Level.DEBUG, text);
    }

    static void warning(Supplier<String> text) {
        LOGGER.log(System.Logger.Level.WARNING, text);
    }
}

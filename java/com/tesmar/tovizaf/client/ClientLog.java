package com.tesmar.tovizaf.client;

/**
 * The client API's records, on the {@link System.Logger} named {@value #NAME}: routine events
 * (a wait given up, an abandoned execution's end, a transaction's retry, the natives loaded) at
 * {@code DEBUG}, and what a program should hear of (an error or a commit's outcome that
 * nobody will see) at {@code WARNING}. Each is logged with a supplier: a text is made only
 * when its level is logged. With no logging set up the JDK sends them to {@code java.util.logging},
 * which shows {@code INFO} and above: routine records stay silent.
 */
final class ClientLog {
    /** The logger's name. */
    static final String NAME = "com.tesmar.tovizaf.client";

    /** The logger; each record is logged where it happens, so that a record names its class. */
    static final System.Logger LOG = System.getLogger(NAME);

    private ClientLog() {}
}

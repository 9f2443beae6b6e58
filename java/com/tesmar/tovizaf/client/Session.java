package com.tesmar.tovizaf.client;

import java.util.List;

/**
 * A logged-in session of the database, from {@link Database#login(Login)}. Closing it logs
 * out: the database forgets the session's variables, its suspended processes and every
 * reference held for it. Any thread may use it; see {@link SessionOperations}.
 */
public final class Session extends SessionOperations implements AutoCloseable {
    private final Database database;
    private final Engine engine;

    Session(Database database, int number, List<Long> specialOops, Settings settings) {
        this.database = database;
        this.engine = new Engine(number, specialOops, settings, database.pollers());
    }

    @Override
    Engine engine() {
        return engine;
    }

    /**
     * The database this session belongs to.
     *
     * @return the started library
     */
    @Override
    public Database database() {
        return database;
    }

    /**
     * The session's number, as the natives name it.
     *
     * @return the number
     */
    public int number() {
        return engine.session();
    }

    /**
     * Whether the session is open.
     *
     * @return false once closed
     */
    @Override
    public boolean isOpen() {
        return engine.isOpen();
    }

    /**
     * A scope of work in this session: the references it hands out are given up when it
     * closes. Use it with try-with-resources.
     *
     * @return a new open scope
     * @throws SessionClosedException when the session is closed
     */
    public Scope openScope() {
        if (!isOpen()) throw new SessionClosedException("session " + number() + " is closed");
        return new Scope(this);
    }

    /**
     * Logs out, once the call in progress (if any) is done; later calls are refused. A second
     * close does nothing. An execution whose wait was given up ends with the session. An
     * interrupt does not stop it: it waits for the session as long as it takes, logs out and
     * leaves the thread's interrupt flag set.
     *
     * @throws DatabaseException when the logout fails; the session is closed all the same
     */
    @Override
    public void close() {
        engine.closing(() -> {
            engine.end();
            return null;
        });
    }

    /**
     * The session's number and state.
     *
     * @return the text
     */
    @Override
    public String toString() {
        return "Session[" + number() + (isOpen() ? "" : ", closed") + "]";
    }
}

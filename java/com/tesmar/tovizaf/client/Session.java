package com.tesmar.tovizaf.client;

import java.util.List;

/**
 * A logged-in session of the database, from {@link Database#login(Login)}. Closing it logs
 * out: the database forgets the session's variables, its suspended processes and every
 * reference held for it. Any thread may use it; see {@link SessionOperations}.
 */
public final class Session extends SessionOperations implements AutoCloseable {
    /** The language's commit and abort of the session's transaction. */
    private static final String COMMIT = "System commit";
    private static final String ABORT = "System abort";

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
        try {
            engine.closing(() -> {
                engine.end();
                return null;
            });
        } finally {
            database.forget(this);
        }
    }

    /**
     * Commits the session's transaction: publishes all of its changes to the database at once,
     * or none of them, and moves its view to the latest commit. Objects of its own become the
     * database's once a committed object refers to them (a global, or an object reached from
     * one); other sessions see the changes from their next commit or abort.
     *
     * @throws CommitConflictException when another session committed a change to an object
     *     this one also changed; nothing was published and the changes stay until {@link #abort()}
     * @throws DatabaseException when the commit fails otherwise
     * @throws SessionClosedException when the session is closed
     */
    public void commit() {
        execute(COMMIT);
    }

    /**
     * Aborts the session's transaction: discards its changes to committed objects and moves its
     * view to the latest commit. Objects of its own that no commit published stay as they are.
     *
     * @throws DatabaseException when the abort fails
     * @throws SessionClosedException when the session is closed
     */
    public void abort() {
        execute(ABORT);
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

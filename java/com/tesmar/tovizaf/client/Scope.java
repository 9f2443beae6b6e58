package com.tesmar.tovizaf.client;

/**
 * A scope of work in a session: it does what its session does, and when it closes it gives
 * up every reference it handed out (those that nothing else holds are released in the
 * database). References the session or another scope handed out for the same objects stay
 * held. From {@link Session#openScope()}; use it with try-with-resources:
 *
 * <pre>{@code
 * try (Scope scope = session.openScope()) {
 *     ObjectRef array = scope.executeForObject("Array new: 3");
 *     scope.putElements(array, 1, List.of(Value.of(1), Value.of("two")));
 * }   // the array is no longer held for the client
 * }</pre>
 */
public final class Scope extends SessionOperations implements AutoCloseable {
    private final Session session;
    private volatile boolean open = true;

    Scope(Session session) {
        this.session = session;
    }

    @Override
    Engine engine() {
        return session.engine();
    }

    @Override
    Database database() {
        return session.database();
    }

    /**
     * The session the scope works in.
     *
     * @return the session
     */
    public Session session() {
        return session;
    }

    /**
     * Whether the scope and its session are open.
     *
     * @return false once either is closed
     */
    @Override
    public boolean isOpen() {
        return open && session.isOpen();
    }

    /**
     * Gives up every reference the scope handed out and refuses later calls. A second close
     * does nothing; after the session closed there is nothing left to give up. An interrupt
     * does not stop it: it waits for the session as long as it takes, gives everything up and
     * leaves the thread's interrupt flag set.
     *
     * @throws DatabaseException when the database refuses the release
     */
    @Override
    public void close() {
        Engine engine = engine();
        engine.closing(() -> {
            if (!open) return null;
            open = false;
            if (engine.isOpen()) {
                engine.settleAbandoned(Wait.UNINTERRUPTIBLE);
                engine.releaseAll(this);
            }
            return null;
        });
    }
}

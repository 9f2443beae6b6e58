package com.tesmar.tovizaf.client;

import java.util.Objects;
import java.util.concurrent.CancellationException;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.Executor;

/**
 * The future of an asynchronous commit or abort ({@link Session#commitAsync()}), whose outcome
 * is never lost. Done by its caller (a cancel, a completion of their own, {@code orTimeout})
 * while it still waits for its turn, it asks nothing of the database and gives its place up,
 * as any asynchronous call does. Done so once the database was asked, it completes with
 * {@link CommitOutcomeUnknownException} instead, and the session owes the outcome until
 * {@link Session#awaitOutcome()} asks for it; once the outcome is known, with the outcome.
 */
final class OutcomeFuture extends CompletableFuture<Void> implements Executions.Asking {
    private enum State {
        QUEUED,    // waiting for its turn: giving up asks nothing
        ASKED,     // the database was asked: giving up leaves the outcome owed
        ANSWERED,  // the outcome is known (or the call ended otherwise): giving up completes with it
        GIVEN_UP,  // given up once asked: completed with CommitOutcomeUnknownException
        DONE       // completed by its caller before anything was asked
    }

    private final int session;
    private final String operation;
    private State state = State.QUEUED;  // guarded by this
    private Throwable outcome;            // once answered: its error, null when it took effect
    private Throwable givenUpBy;          // what gave the wait up once asked

    private OutcomeFuture(int session, String operation) {
        this.session = session;
        this.operation = operation;
    }

    /**
     * Queues a commit or an abort (source and operation name it) on holder's session: its place
     * in the session's order is taken now, and its future completes on completion.
     */
    static CompletableFuture<Void> queue(Session holder, String source, String operation, Executor completion) {
        Objects.requireNonNull(completion, "executor");
        Engine engine = holder.engine();
        OutcomeFuture future = new OutcomeFuture(engine.session(), operation);
        Wait wait = Wait.untilGivenUp(future::isDone);
        long ticket = engine.ticket();
        DatabaseClosedException refused = Calls.enqueue(engine, ticket, () -> {
            Throwable outcome = null;
            try {
                engine.commitOrAbort(holder, ticket, wait, source, operation, future);
            } catch (Throwable t) {
                outcome = t;
            }
            Throwable settled = outcome;
            Calls.handOver(completion, () -> future.settle(settled));
        });
        if (refused != null) future.settle(refused);
        return future;
    }

    @Override
    public synchronized boolean ask() {
        if (state != State.QUEUED) return false;
        state = State.ASKED;
        return true;
    }

    @Override
    public synchronized boolean answered(ClientException failure) {
        if (state != State.ASKED) return false;
        state = State.ANSWERED;
        outcome = failure;
        return true;
    }

    @Override
    public synchronized Throwable givenUpBy() {
        return givenUpBy;
    }

    // The call's own completion, off the session's turn: what a giver completed stays as it is.
    private void settle(Throwable ended) {
        Throwable completing;
        synchronized (this) {
            if (state == State.GIVEN_UP || state == State.DONE) return;
            if (state != State.ANSWERED) outcome = ended;  // refused before it was asked, or failed so
            state = State.ANSWERED;
            completing = outcome;
        }
        completeWith(completing);
    }

    private void completeWith(Throwable completing) {
        if (completing == null) {
            super.complete(null);
        } else {
            super.completeExceptionally(completing);
        }
    }

    /**
     * Gives up the wait. Before the database was asked, it is cancelled and nothing is asked;
     * after, it completes with {@link CommitOutcomeUnknownException} (or the outcome, once known)
     * and answers false: the commit goes on, and the session owes its outcome.
     */
    @Override
    public boolean cancel(boolean mayInterruptIfRunning) {
        CancellationException cancel = new CancellationException("session " + session + ": the future of "
                + withArticle() + " was cancelled");
        return givenUp(cancel) ? super.cancel(mayInterruptIfRunning) : false;
    }

    /** Completes it as {@link #cancel} does, the caller's exception standing for the cancel. */
    @Override
    public boolean completeExceptionally(Throwable ex) {
        Objects.requireNonNull(ex, "ex");
        return givenUp(ex) ? super.completeExceptionally(ex) : false;
    }

    /** Completes it as {@link #cancel} does, the caller's value taken only before the database was asked. */
    @Override
    public boolean complete(Void value) {
        return givenUp(new CancellationException("session " + session + ": the future of " + withArticle()
                + " was completed by its caller")) ? super.complete(value) : false;
    }

    // True when the caller's completion stands (nothing was asked); otherwise this completes
    // with what the caller may know, outside the lock, where dependent stages run.
    private boolean givenUp(Throwable cause) {
        Throwable completing;
        synchronized (this) {
            switch (state) {
                case QUEUED -> {
                    state = State.DONE;
                    return true;
                }
                case ASKED -> {
                    state = State.GIVEN_UP;
                    givenUpBy = cause;
                    completing = OwedOutcome.unknown(session, operation, cause);
                }
                case GIVEN_UP -> completing = OwedOutcome.unknown(session, operation, givenUpBy);
                case ANSWERED -> completing = outcome;
                default -> {
                    return true;  // completed by its caller already: the JDK's answer stands
                }
            }
        }
        completeWith(completing);
        return false;
    }

    private String withArticle() {
        return OwedOutcome.withArticle(operation);
    }
}

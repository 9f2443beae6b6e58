package com.tesmar.tovizaf.client;

import java.time.Duration;
import java.util.List;
import java.util.Objects;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.Executor;
import java.util.function.Consumer;
import java.util.function.Function;

/**
 * A logged-in session of the database, from {@link Database#login(Login)}. Closing it logs
 * out: the database forgets the session's variables, its suspended processes and every
 * reference held for it. Any thread may use it; see {@link SessionOperations}.
 *
 * <h2>Transactions and isolation</h2>
 * A session always works in a transaction: snapshot isolation. It sees the database as
 * committed when its transaction began (at login, or at its last {@link #commit()} or
 * {@link #abort()}), plus its own changes; other sessions' commits, of this process or of
 * another on the same database file, become visible at its next commit or abort, never in
 * between. A commit publishes all of its changes at once or none of them. Write-write
 * conflicts are refused: a commit is refused ({@link CommitConflictException}) when another
 * session committed, since this transaction began, a change to an object this one also
 * changed. Objects that were only read are not checked: two sessions that each read what the
 * other writes may both commit (write skew). {@link #transaction(Function)} runs a unit of work
 * and commits it, retrying it on a conflict or a busy file.
 *
 * <p>A commit's or an abort's outcome is never dropped: when its wait is given up after the
 * database was asked (a timeout, an interrupt, a cancel of {@link #commitAsync()}'s future), it
 * throws (or the future completes with) {@link CommitOutcomeUnknownException}, and
 * {@link #awaitOutcome()} tells the outcome later; the session refuses other work until it is
 * asked for.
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
     * one); other sessions see the changes from their next commit or abort. It waits as long as
     * it takes, or as long as the settings' timeout allows.
     *
     * @throws CommitConflictException when another session committed a change to an object
     *     this one also changed; nothing was published and the changes stay until {@link #abort()}
     * @throws DatabaseBusyException when another process kept the database file locked too long
     * @throws DatabaseException when the commit fails otherwise
     * @throws CommitOutcomeUnknownException when the wait was given up (an interrupt, the
     *     settings' timeout) after the database was asked: {@link #awaitOutcome()} tells the outcome
     * @throws ExecutionTimeoutException when the settings' timeout ran out before the database
     *     was asked (waiting for the session): nothing was committed
     * @throws SessionInterruptedException when the thread was interrupted before the database
     *     was asked: nothing was committed
     * @throws SessionClosedException when the session is closed
     */
    public void commit() {
        engine.commitOrAbort(this, engine.defaultWait(), COMMIT, "commit");
    }

    /**
     * Commits as {@link #commit()} does, waiting at most a timeout: for the session to be free,
     * then for the outcome. A timeout that runs out once the database was asked throws
     * {@link CommitOutcomeUnknownException}, never a plain timeout: the commit may yet take effect.
     *
     * @param timeout the longest wait
     * @throws CommitConflictException when another session committed a change first
     * @throws DatabaseException when the commit fails otherwise
     * @throws CommitOutcomeUnknownException when the wait was given up after the database was
     *     asked: {@link #awaitOutcome()} tells the outcome
     * @throws ExecutionTimeoutException when the session was not free in time: nothing was committed
     * @throws SessionInterruptedException when the thread was interrupted before the database
     *     was asked: nothing was committed
     * @throws SessionClosedException when the session is closed
     */
    public void commit(Duration timeout) {
        engine.commitOrAbort(this, Wait.within(Objects.requireNonNull(timeout, "timeout")), COMMIT, "commit");
    }

    /**
     * Commits as {@link #commit()} does, without waiting: the future completes when the commit
     * is done, with nothing when it took effect and with the exception the blocking call would
     * throw when it did not (such as {@link CommitConflictException}). Its place in the
     * session's order is taken now: what the session was asked before (an
     * {@link #executeAsync(String)} included) is in the commit, what it is asked after is not.
     * The future completes on the common pool, never on the session's queue.
     *
     * <p>Its outcome is never lost. Cancelling the future, completing it or its
     * {@link CompletableFuture#orTimeout orTimeout} while the commit still waits for its turn
     * gives the commit up: nothing is committed, and the future is cancelled or completed as
     * asked. Once the database was asked, they do not stop the commit: the future completes with
     * {@link CommitOutcomeUnknownException} instead ({@code cancel} answers false), and the
     * session owes the outcome, refusing other calls until {@link #awaitOutcome()} tells it; once
     * the outcome is known, the future completes with it.
     *
     * @return the outcome to come
     */
    public CompletableFuture<Void> commitAsync() {
        return commitAsync(Calls.DEFAULT_COMPLETION);
    }

    /**
     * Commits without waiting, as {@link #commitAsync()} does; the future is completed on an
     * executor of the caller's, where its dependent stages run.
     *
     * @param executor where the future is completed
     * @return the outcome to come
     */
    public CompletableFuture<Void> commitAsync(Executor executor) {
        return OutcomeFuture.queue(this, COMMIT, "commit", executor);
    }

    /**
     * Aborts as {@link #abort()} does, without waiting, its outcome never lost, as
     * {@link #commitAsync()} commits: what the session was asked before is dropped, and a
     * future given up once the database was asked completes with
     * {@link CommitOutcomeUnknownException}.
     *
     * @return the outcome to come
     */
    public CompletableFuture<Void> abortAsync() {
        return abortAsync(Calls.DEFAULT_COMPLETION);
    }

    /**
     * Aborts without waiting, as {@link #abortAsync()} does; the future is completed on an
     * executor of the caller's.
     *
     * @param executor where the future is completed
     * @return the outcome to come
     */
    public CompletableFuture<Void> abortAsync(Executor executor) {
        return OutcomeFuture.queue(this, ABORT, "abort", executor);
    }

    /**
     * Aborts the session's transaction: discards its changes to committed objects and moves its
     * view to the latest commit. Objects of its own that no commit published stay as they are.
     *
     * @throws DatabaseException when the abort fails
     * @throws CommitOutcomeUnknownException when the wait was given up after the database was
     *     asked: {@link #awaitOutcome()} tells the outcome
     * @throws SessionClosedException when the session is closed
     */
    public void abort() {
        engine.commitOrAbort(this, engine.defaultWait(), ABORT, "abort");
    }

    /**
     * Aborts as {@link #abort()} does, waiting at most a timeout.
     *
     * @param timeout the longest wait
     * @throws DatabaseException when the abort fails
     * @throws CommitOutcomeUnknownException when the wait was given up after the database was
     *     asked: {@link #awaitOutcome()} tells the outcome
     * @throws ExecutionTimeoutException when the session was not free in time: nothing was aborted
     * @throws SessionClosedException when the session is closed
     */
    public void abort(Duration timeout) {
        engine.commitOrAbort(this, Wait.within(Objects.requireNonNull(timeout, "timeout")), ABORT, "abort");
    }

    /**
     * Waits for the outcome of the commit or abort whose wait was given up
     * ({@link CommitOutcomeUnknownException}) and tells it, once: returns when it took effect,
     * throws its error when it did not. Returns at once when no outcome is owed. The session
     * takes other calls again afterwards. It waits as long as it takes, or as long as the
     * settings' timeout allows.
     *
     * @throws CommitConflictException when the commit met a conflict: nothing was published
     * @throws DatabaseException when the commit or abort failed otherwise
     * @throws CommitOutcomeUnknownException when this wait too was given up: ask again
     * @throws SessionClosedException when the session is closed
     */
    public void awaitOutcome() {
        engine.awaitOutcome(this, engine.defaultWait());
    }

    /**
     * Waits at most a timeout for the outcome of a commit or abort whose wait was given up,
     * as {@link #awaitOutcome()} does.
     *
     * @param timeout the longest wait
     * @throws CommitConflictException when the commit met a conflict: nothing was published
     * @throws DatabaseException when the commit or abort failed otherwise
     * @throws CommitOutcomeUnknownException when the outcome did not come in time: ask again
     * @throws SessionClosedException when the session is closed
     */
    public void awaitOutcome(Duration timeout) {
        engine.awaitOutcome(this, Wait.within(Objects.requireNonNull(timeout, "timeout")));
    }

    /**
     * Runs a unit of work in the session's transaction and commits it, with
     * {@link RetryPolicy#defaults()}: on an error worth retrying
     * ({@link DatabaseException#isRetryable()}: a conflict, a busy database file), from the work
     * or from its commit, it aborts, pauses a little longer each time, and runs the work again on
     * the latest commit, up to the policy's attempts; then it throws the last attempt's error.
     * Any other failure of the work aborts and is thrown as it is (an abort that fails too,
     * as after an interrupt, is added to it as suppressed). The work may run more than
     * once: it should do nothing outside the database that it cannot do again, and should not
     * commit or abort itself.
     *
     * <p>The work runs in the transaction as the session has it: changes made before the call
     * are committed with it. Other threads should not use the session meanwhile, or their calls
     * join the transaction. A commit whose wait was given up is not retried: it throws
     * {@link CommitOutcomeUnknownException}, and {@link #awaitOutcome()} tells whether the work
     * took effect.
     *
     * <pre>{@code
     * long stock = session.transaction(s -> {
     *     s.execute("stock at: 1 put: (stock at: 1) - 1");
     *     return ((IntegerValue) s.execute("stock at: 1")).value();
     * });
     * }</pre>
     *
     * @param <T> what the work answers
     * @param work the unit of work; it answers the transaction's result
     * @return what the work answered in the attempt that committed
     * @throws DatabaseException the last attempt's error, or one not worth retrying
     * @throws CommitOutcomeUnknownException when the commit's wait was given up
     * @throws SessionInterruptedException when the thread was interrupted
     * @throws SessionClosedException when the session is closed
     */
    public <T> T transaction(Function<? super Session, ? extends T> work) {
        return transaction(RetryPolicy.defaults(), work);
    }

    /**
     * Runs a unit of work in a transaction and commits it, as {@link #transaction(Function)}
     * does, retrying as a policy of the caller's says.
     *
     * @param <T> what the work answers
     * @param policy the attempts and pauses
     * @param work the unit of work
     * @return what the work answered in the attempt that committed
     * @throws DatabaseException the last attempt's error, or one not worth retrying
     * @throws CommitOutcomeUnknownException when the commit's wait was given up
     * @throws SessionInterruptedException when the thread was interrupted
     * @throws SessionClosedException when the session is closed
     */
    public <T> T transaction(RetryPolicy policy, Function<? super Session, ? extends T> work) {
        Objects.requireNonNull(policy, "policy");
        Objects.requireNonNull(work, "work");
        return Transactions.run(this, policy, work);
    }

    /**
     * Runs a unit of work without a result in a transaction and commits it, as
     * {@link #transaction(Function)} does.
     *
     * @param work the unit of work
     * @throws DatabaseException the last attempt's error, or one not worth retrying
     * @throws CommitOutcomeUnknownException when the commit's wait was given up
     * @throws SessionInterruptedException when the thread was interrupted
     * @throws SessionClosedException when the session is closed
     */
    public void runTransaction(Consumer<? super Session> work) {
        runTransaction(RetryPolicy.defaults(), work);
    }

    /**
     * Runs a unit of work without a result in a transaction and commits it, retrying as a
     * policy of the caller's says.
     *
     * @param policy the attempts and pauses
     * @param work the unit of work
     * @throws DatabaseException the last attempt's error, or one not worth retrying
     * @throws CommitOutcomeUnknownException when the commit's wait was given up
     * @throws SessionInterruptedException when the thread was interrupted
     * @throws SessionClosedException when the session is closed
     */
    public void runTransaction(RetryPolicy policy, Consumer<? super Session> work) {
        Objects.requireNonNull(work, "work");
        transaction(policy, s -> {
            work.accept(s);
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

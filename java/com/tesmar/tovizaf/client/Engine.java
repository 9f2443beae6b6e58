package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.CancellationException;
import java.util.concurrent.Executor;

/**
 * One session: its turn, its life, and its parts. Where a call waits is {@link Turn}, where
 * a value becomes a report {@link ReportMaker}, where an answer becomes a value
 * {@link Answers}, where an execution is asked for {@link Requests} and polled
 * {@link Executions}, where contents are read and written {@link ByteContents} and
 * {@link ReferenceContents}, where many arrays are made at once {@link BulkObjects}, where a transfer is cut {@link Transfers} and where a hold is
 * given back {@link Holds}.
 *
 * <p>The parts run with the turn held ({@link #exclusive}), which guards their fields.
 */
final class Engine {
    private final int session;
    private final Turn turn;
    private final Holds holds = new Holds();
    private final Unreached unreached = new Unreached();
    private final Transfers transfers;
    private final Executions executions;
    private final ReportMaker reports;
    private final Answers answers;
    private final Requests requests;
    private final ByteContents bytes;
    private final ReferenceContents references;
    private final BulkObjects bulk;
    private final Executor asyncCalls;
    private final Duration defaultTimeout;  // null: none
    private volatile boolean closed;

    /** A piece of work done with the turn held. */
    interface Work<T> {
        T run();
    }

    Engine(int session, List<Long> specialOops, Settings settings, Executor pollers) {
        this.session = session;
        this.turn = new Turn(session);
        this.transfers = new Transfers(session, settings);
        this.executions = new Executions(session, turn, holds, transfers);
        this.reports = new ReportMaker(this, executions, transfers, holds);
        this.answers = new Answers(this, specialOops, holds, transfers, reports);
        this.requests = new Requests(session, executions, reports, answers);
        this.bytes = new ByteContents(reports, answers, transfers);
        this.references = new ReferenceContents(reports, answers, holds, transfers);
        this.bulk = new BulkObjects(executions, reports, transfers, answers,
                specialOops.get(com.tesmar.tovizaf.ToviZafCodes.SPECIAL_ARRAY_CLASS));
        this.asyncCalls = new SerialExecutor(pollers);
        this.defaultTimeout = settings.timeout();
    }

    Unreached unreached() {
        return unreached;
    }

    ReportMaker reports() {
        return reports;
    }

    Answers answers() {
        return answers;
    }

    Requests requests() {
        return requests;
    }

    ByteContents bytes() {
        return bytes;
    }

    ReferenceContents references() {
        return references;
    }

    BulkObjects bulk() {
        return bulk;
    }

    /** The wait of a blocking call that gives no timeout of its own: the settings' default. */
    Wait defaultWait() {
        return defaultTimeout == null ? Wait.FOREVER : Wait.within(defaultTimeout);
    }

    int session() {
        return session;
    }

    /** A place in the session's order for a call made now that enters later (an asynchronous one). */
    long ticket() {
        return turn.ticket();
    }

    /** Gives up a place that no call will use. */
    void skip(long ticket) {
        turn.skip(ticket);
    }

    /** Where the session's asynchronous calls run, one after another. */
    Executor asyncCalls() {
        return asyncCalls;
    }

    boolean isOpen() {
        return !closed;
    }

    // The turn

    /**
     * Runs work with the session to itself, once the execution a timeout abandoned has ended.
     * Refused when the session or the holder is closed, or while the outcome of a commit or an
     * abort is owed. A fatal error closes the session.
     */
    <T> T exclusive(SessionOperations holder, Wait wait, Work<T> work) {
        return exclusive(holder, Turn.NOW, wait, true, work);
    }

    /** The same for a call that took its place in the session's order when it was made ({@link #ticket}). */
    <T> T exclusive(SessionOperations holder, long ticket, Wait wait, Work<T> work) {
        return exclusive(holder, ticket, wait, true, work);
    }

    /** The same for work that gives back what the session holds: it runs while an outcome is owed. */
    <T> T givingBack(SessionOperations holder, Work<T> work) {
        return exclusive(holder, turn.ticket(), Wait.UNINTERRUPTIBLE, false, work);
    }

    private <T> T exclusive(SessionOperations holder, long ticket, Wait wait, boolean refuseWhileOwed, Work<T> work) {
        begin(holder, ticket, wait, refuseWhileOwed);
        try {
            return work.run();
        } catch (DatabaseException e) {
            if (e.fatal()) endAfterFatal(e);
            throw e;
        } finally {
            turn.exit();
        }
    }

    /**
     * A source text's execution, as {@code exclusive} runs work, decoded for holder: the most
     * frequent call, made without the closures other work needs.
     */
    Value executeSource(SessionOperations holder, Wait wait, String source) {
        begin(holder, Turn.NOW, wait, true);
        try {
            return requests.executeSource(holder, wait, source);
        } catch (DatabaseException e) {
            if (e.fatal()) endAfterFatal(e);
            throw e;
        } finally {
            turn.exit();
        }
    }

    /**
     * A commit or an abort (operation names it): a wait given up once the database was asked
     * keeps its outcome for {@link #awaitOutcome}.
     */
    void commitOrAbort(SessionOperations holder, Wait wait, String source, String operation) {
        commitOrAbort(holder, Turn.NOW, wait, source, operation, Executions.Asking.BLOCKING);
    }

    /** The same for a call that took its place when it was made, whose caller may give up at any time. */
    void commitOrAbort(SessionOperations holder, long ticket, Wait wait, String source, String operation,
            Executions.Asking asking) {
        exclusive(holder, ticket, wait, true, () -> {
            executions.commitOrAbort(wait, source, operation, asking);
            return null;
        });
    }

    /** Waits for the outcome of a commit or an abort whose wait was given up, and hands it over. */
    void awaitOutcome(SessionOperations holder, Wait wait) {
        exclusive(holder, turn.ticket(), wait, false, () -> {
            executions.owed().take();
            return null;
        });
    }

    // Takes the turn for a call and readies the session: the turn is given back on a refusal.
    private void begin(SessionOperations holder, long ticket, Wait wait, boolean refuseWhileOwed) {
        turn.enter(ticket, wait);
        try {
            // A call whose future was done while it queued starts nothing.
            if (wait.givenUp()) throw new CancellationException("session " + session + ": given up before it started");
            ensureOpen(holder);
            if (refuseWhileOwed) executions.owed().refuseWhileOwed();
            executions.settleAbandoned(wait);
            // What the garbage collector found unreachable is given back on the session's turn.
            if (unreached.any()) transfers.release(unreached.giveBack(holds));
        } catch (RuntimeException | Error e) {
            turn.exit();
            throw e;
        }
    }

    /** The turn alone, waited for whatever happens, for closing: no abandoned execution is waited for. */
    <T> T closing(Work<T> work) {
        turn.enter(Wait.UNINTERRUPTIBLE);
        try {
            return work.run();
        } finally {
            turn.exit();
        }
    }

    /** Polls an abandoned execution to its end. */
    void settleAbandoned(Wait wait) {
        executions.settleAbandoned(wait);
    }

    private void ensureOpen(SessionOperations holder) {
        if (closed) throw new SessionClosedException("session " + session + " is closed");
        if (!holder.isOpen()) throw new SessionClosedException("the scope is closed (session " + session + ")");
    }

    /** Closes the session: later calls are refused, and the library forgets its references. */
    void end() {
        if (closed) return;
        closed = true;
        executions.owed().dropAtLogout();
        holds.clear();
        ToviZafException exc = new ToviZafException();
        NativeCalls.check("_logout", ToviZafInterface._logout(session, exc), exc, 0);
    }

    // The session can no longer be used: it is closed, its logout's failure is only told.
    private void endAfterFatal(DatabaseException fatal) {
        try {
            end();
        } catch (ClientException e) {
            fatal.addSuppressed(e);
        }
    }

    // Holding and releasing

    /** Gives up holder's holds on these references; a reference nobody holds any more is released. */
    void releaseHeld(SessionOperations holder, List<Long> oops) {
        transfers.release(holds.giveUp(holder.handedOut(), oops));
    }

    /** Everything holder holds, each hold as many times as it was handed out. */
    void releaseAll(SessionOperations holder) {
        transfers.release(holds.giveUpAll(holder.handedOut()));
    }

    /** Learns the classes decoding tells apart, once the session is logged in. */
    void learnClasses() {
        answers.learnClasses(executions);
    }
}

package com.tesmar.tovizaf.client;

import java.time.Duration;
import java.util.HashSet;
import java.util.Set;
import java.util.concurrent.CancellationException;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * Where a call waits: first for its session's turn (one call of a session at a time, in the
 * order they were made), then for the library ({@link NativeCalls}), both on
 * {@code java.util.concurrent} locks where any thread parks. A call that polls for a result
 * gives the library back while it pauses, so that other sessions are served meanwhile; it
 * keeps its session's turn.
 *
 * <p>The order is that of tickets, one taken by each call when it is made: an asynchronous
 * call takes its ticket before it is queued, so that a blocking call made after it on the
 * same thread (a commit) waits for it, whichever thread reaches the session first.
 */
final class Turn {
    // The longest a waiter goes without looking whether its caller gave up.
    private static final long SLICE_NANOS = 10_000_000;

    /** The ticket of a call that takes its place as it enters: the next one. */
    static final long NOW = -1;

    private final int session;
    private final ReentrantLock lock = new ReentrantLock();
    private final Condition served = lock.newCondition();
    private long issued;  // the next ticket; guarded by lock
    private long serving;  // the ticket whose call has the turn or is owed it; guarded by lock
    private final Set<Long> skipped = new HashSet<>();  // tickets given up before their turn; guarded by lock

    /** A lock taken within a slice of time. */
    private interface TimedLock {
        boolean tryLock(long nanos) throws InterruptedException;
    }

    Turn(int session) {
        this.session = session;
    }

    /** A place in the session's order, taken when a call is made; {@link #enter} or {@link #skip} uses it up. */
    long ticket() {
        lock.lock();
        try {
            return issued++;
        } finally {
            lock.unlock();
        }
    }

    /** Takes a ticket now and enters with it. */
    void enter(Wait wait) {
        enter(NOW, wait);
    }

    /**
     * Takes the session's turn once every call made before the ticket's is done, and then the
     * library. An uninterruptible wait keeps the thread's interrupt flag as it was; any other
     * gives up on an interrupt, a timeout or its caller giving up, and gives its place up.
     */
    void enter(long ticket, Wait wait) {
        if (ticket == NOW) {
            // Most calls find the session and the library free: one look at both, nothing made.
            long mine;
            lock.lock();
            try {
                mine = issued++;
                if (serving == mine && !wait.interrupted() && NativeCalls.tryLock()) return;
            } finally {
                lock.unlock();
            }
            enterInTurn(mine, wait);
        } else {
            enterInTurn(ticket, wait);
        }
    }

    private void enterInTurn(long ticket, Wait wait) {
        if (!wait.interruptible() && wait.timeout() == null) {
            awaitUninterruptibly(ticket);
            NativeCalls.lock();
            return;
        }
        try {
            await(nanos -> awaitTurn(ticket, nanos), wait, "waiting for the session");
        } catch (RuntimeException | Error e) {
            skip(ticket);
            throw e;
        }
        try {
            await(NativeCalls::tryLock, wait, "waiting for the library");
        } catch (RuntimeException | Error e) {
            passOn();
            throw e;
        }
    }

    /** Gives back the library and the turn. */
    void exit() {
        NativeCalls.unlock();
        passOn();
    }

    /** Gives up the place of a call that will not enter: the calls after it do not wait for it. */
    void skip(long ticket) {
        lock.lock();
        try {
            if (ticket == serving) {
                passOn();
            } else {
                skipped.add(ticket);
            }
        } finally {
            lock.unlock();
        }
    }

    // The turn goes to the next ticket whose call has not given up.
    private void passOn() {
        lock.lock();
        try {
            ++serving;
            while (!skipped.isEmpty() && skipped.remove(serving)) ++serving;
            served.signalAll();
        } finally {
            lock.unlock();
        }
    }

    private boolean awaitTurn(long ticket, long nanos) throws InterruptedException {
        lock.lock();
        try {
            while (serving != ticket) {
                if (nanos <= 0) return false;
                nanos = served.awaitNanos(nanos);
            }
            return true;
        } finally {
            lock.unlock();
        }
    }

    private void awaitUninterruptibly(long ticket) {
        lock.lock();
        try {
            while (serving != ticket) served.awaitUninterruptibly();
        } finally {
            lock.unlock();
        }
    }

    /** Pauses between two polls with the library given back; the turn stays taken. */
    void pause(Backoff backoff, Wait wait) {
        NativeCalls.unlock();
        try {
            backoff.pause(wait.remainingNanos());
        } finally {
            NativeCalls.lock();
        }
    }

    private void await(TimedLock lock, Wait wait, String what) {
        boolean interrupted = false;
        try {
            for (long slice = 0;; slice = Math.min(SLICE_NANOS, Math.max(0, wait.remainingNanos()))) {
                try {
                    if (lock.tryLock(slice)) return;
                } catch (InterruptedException e) {
                    if (wait.interruptible()) {
                        Thread.currentThread().interrupt();
                        throw interrupted(what);
                    }
                    interrupted = true;
                }
                giveUpIfAsked(wait, what);
            }
        } finally {
            if (interrupted) Thread.currentThread().interrupt();
        }
    }

    /** Throws when the wait is over: its caller gave up, its thread was interrupted or time ran out. */
    void giveUpIfAsked(Wait wait, String what) {
        if (wait.givenUp()) throw cancelled(what);
        if (wait.interrupted()) throw interrupted(what);
        if (wait.expired()) throw timedOut(wait, what);
    }

    private CancellationException cancelled(String what) {
        return new CancellationException("session " + session + ": the future was done " + what);
    }

    private SessionInterruptedException interrupted(String what) {
        return new SessionInterruptedException("session " + session + ": interrupted " + what
                + "; an execution that started goes on until the session's next use ends it");
    }

    private ExecutionTimeoutException timedOut(Wait wait, String what) {
        Duration timeout = wait.timeout();
        return new ExecutionTimeoutException(session, timeout == null ? Duration.ZERO : timeout, "timed out " + what);
    }
}

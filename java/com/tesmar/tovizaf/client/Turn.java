package com.tesmar.tovizaf.client;

import java.time.Duration;
import java.util.concurrent.CancellationException;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;

/**
 * Where a call waits: first for its session's turn (one call of a session at a time, in the
 * order they came), then for the library ({@link NativeCalls}), both on
 * {@code java.util.concurrent} locks where any thread parks. A call that polls for a result
 * gives the library back while it pauses, so that other sessions are served meanwhile; it
 * keeps its session's turn.
 */
final class Turn {
    // The longest a waiter goes without looking whether its caller gave up.
    private static final long SLICE_NANOS = 10_000_000;

    private final int session;
    private final Semaphore turn = new Semaphore(1, true);
    private final TimedLock turnLock = nanos -> turn.tryAcquire(nanos, TimeUnit.NANOSECONDS);

    /** A lock taken within a slice of time. */
    private interface TimedLock {
        boolean tryLock(long nanos) throws InterruptedException;
    }

    Turn(int session) {
        this.session = session;
    }

    /**
     * Takes the session's turn and then the library. An uninterruptible wait keeps the
     * thread's interrupt flag as it was; any other gives up on an interrupt, a timeout or its
     * caller giving up.
     */
    void enter(Wait wait) {
        if (!wait.interruptible() && wait.timeout() == null) {
            turn.acquireUninterruptibly();
            NativeCalls.lock();
            return;
        }
        await(turnLock, wait, "waiting for the session");
        try {
            await(NativeCalls::tryLock, wait, "waiting for the library");
        } catch (RuntimeException | Error e) {
            turn.release();
            throw e;
        }
    }

    /** Gives back the library and the turn. */
    void exit() {
        NativeCalls.unlock();
        turn.release();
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

package com.tesmar.tovizaf.client;

import static java.lang.System.Logger.Level.DEBUG;

import java.util.concurrent.locks.LockSupport;
import java.util.function.Function;

/**
 * {@link Session#transaction}: the work, its commit, and on an error worth retrying an abort,
 * a pause and the work again, as the policy allows.
 */
final class Transactions {
    private Transactions() {}

    static <T> T run(Session session, RetryPolicy policy, Function<? super Session, ? extends T> work) {
        for (int attempt = 1;; ++attempt) {
            T result;
            try {
                result = work.apply(session);
                session.commit();
                return result;
            } catch (CommitOutcomeUnknownException | SessionClosedException e) {
                throw e;  // nothing to abort: the session owes an outcome, or is gone
            } catch (DatabaseException e) {
                if (!e.isRetryable() || attempt >= policy.attempts() || !session.isOpen()) {
                    abortAfter(session, e);
                    if (e.isRetryable()) {
                        int attempts = attempt;
                        ClientLog.LOG.log(DEBUG, () -> "session " + session.number() + ": a transaction gave up after "
                                + attempts + " attempts: " + e.getMessage());
                    }
                    throw e;
                }
                try {
                    session.abort();
                } catch (RuntimeException abort) {
                    abort.addSuppressed(e);
                    throw abort;
                }
                long pause = policy.pauseNanos(attempt);
                int next = attempt + 1;
                ClientLog.LOG.log(DEBUG, () -> "session " + session.number() + ": transaction attempt " + next + " of "
                        + policy.attempts() + " in " + pause / 1000 + " us, after " + e.getMessage());
                pause(session, pause, e);
            } catch (RuntimeException | Error e) {
                abortAfter(session, e);
                throw e;
            }
        }
    }

    // The work or its commit failed for good: its changes go, and the failure is what the caller sees.
    private static void abortAfter(Session session, Throwable failure) {
        if (!session.isOpen()) return;
        try {
            session.abort();
        } catch (RuntimeException e) {
            failure.addSuppressed(e);
        }
    }

    // Sleeps between attempts; an interrupt ends the transaction with the thread's flag left set.
    private static void pause(Session session, long nanos, DatabaseException last) {
        long deadline = System.nanoTime() + nanos;
        for (long left = nanos; left > 0; left = deadline - System.nanoTime()) {
            LockSupport.parkNanos(left);
            if (Thread.currentThread().isInterrupted()) {
                SessionInterruptedException e = new SessionInterruptedException("session " + session.number()
                        + ": interrupted in the pause before a transaction's next attempt; nothing was committed");
                e.addSuppressed(last);
                throw e;
            }
        }
    }
}

package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;
import static java.lang.System.Logger.Level.DEBUG;
import static java.lang.System.Logger.Level.WARNING;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import java.util.List;
import java.util.concurrent.CancellationException;

/**
 * A session's executions: started in one native call, polled with a growing pause (the
 * library given back meanwhile) until their result is in, and, when the wait is given up,
 * left running until the session's next use polls them to their end. Runs with the
 * session's turn held.
 */
final class Executions {
    /**
     * A poll at least this long ran a slice of a long execution (the library runs one of up to
     * half a millisecond at each poll): the next poll comes without a pause.
     */
    static final long WORKING_POLL_NANOS = 100_000;

    private final int session;
    private final Turn turn;
    private final Holds holds;
    private final Transfers transfers;
    private boolean abandoned;  // an execution whose result nobody polled is running
    private final OwedOutcome owed;  // a commit's or an abort's outcome, kept when its wait was given up
    // The error record of executions, which mostly succeed and leave it as it was: one that
    // may hold a failure is never used again.
    private ToviZafException executionRecord = new ToviZafException();

    /**
     * Who waits for a commit's or an abort's outcome: told when the database is about to be
     * asked and when the outcome came, either of which it may refuse, having given up first.
     */
    interface Asking {
        /** A blocking call: its wait is given up only at the polls. */
        Asking BLOCKING = new Asking() {
            @Override
            public boolean ask() {
                return true;
            }

            @Override
            public boolean answered(ClientException failure) {
                return true;
            }

            @Override
            public Throwable givenUpBy() {
                return null;
            }
        };

        /** The database is about to be asked: false when the caller gave up first (nothing is asked). */
        boolean ask();

        /** The outcome came (failure null when it took effect): false when the caller gave up first. */
        boolean answered(ClientException failure);

        /** What gave the wait up, once answered refused. */
        Throwable givenUpBy();
    }

    /** The start of an execution: one native call that answers its result code. */
    interface Start {
        int start(ToviZafException exc);

        /** The native's name, for a -2. */
        String nativeName();
    }

    Executions(int session, Turn turn, Holds holds, Transfers transfers) {
        this.session = session;
        this.turn = turn;
        this.holds = holds;
        this.transfers = transfers;
        this.owed = new OwedOutcome(session);
    }

    /** The outcome of a commit or an abort whose wait was given up. */
    OwedOutcome owed() {
        return owed;
    }

    /** A source text's execution. */
    Start source(String source) {
        return new Start() {
            @Override
            public int start(ToviZafException exc) {
                return ToviZafInterface._executeStr(session, source, exc);
            }

            @Override
            public String nativeName() {
                return "_executeStr";
            }
        };
    }

    /** An execution of the string object report names. */
    Start sourceObject(ToviZafReport report) {
        return new Start() {
            @Override
            public int start(ToviZafException exc) {
                return ToviZafInterface._executeObj(session, report, exc);
            }

            @Override
            public String nativeName() {
                return "_executeObj";
            }
        };
    }

    /** A message send. */
    Start send(ToviZafReport target, String selector, ToviZafReport[] args) {
        return new Start() {
            @Override
            public int start(ToviZafException exc) {
                return ToviZafInterface._perform(session, target, selector, args, args.length, exc);
            }

            @Override
            public String nativeName() {
                return "_perform";
            }
        };
    }

    /** A source text's execution, started and polled to its end: the most frequent call, made without a Start. */
    ToviZafReport executeSource(Wait wait, String source) {
        ToviZafException exc = executionRecord;
        try {
            NativeCalls.check("_executeStr", ToviZafInterface._executeStr(session, source, exc), exc, session);
            return awaitResult(wait, exc, null);
        } catch (RuntimeException | Error e) {
            executionRecord = new ToviZafException();
            throw e;
        }
    }

    /**
     * A commit or an abort (operation names it), polled to its end. Once the database was asked,
     * a wait given up leaves its outcome owed ({@link OwedOutcome}) instead of dropping it.
     */
    void commitOrAbort(Wait wait, String source, String operation, Asking asking) {
        if (!asking.ask()) throw new CancellationException("session " + session + ": given up before it started");
        ToviZafException exc = executionRecord;
        ClientException failure = null;
        try {
            NativeCalls.check("_executeStr", ToviZafInterface._executeStr(session, source, exc), exc, session);
            awaitResult(wait, exc, operation);
        } catch (CommitOutcomeUnknownException e) {
            executionRecord = new ToviZafException();
            throw e;
        } catch (ClientException e) {
            executionRecord = new ToviZafException();
            failure = e;
        } catch (RuntimeException | Error e) {
            executionRecord = new ToviZafException();
            throw e;
        }
        if (!asking.answered(failure)) {
            // Given up as the outcome came: it is owed all the same, known at once.
            CommitOutcomeUnknownException unknown = owed.givenUp(operation, asking.givenUpBy());
            owed.ended(failure);
            throw unknown;
        }
        if (failure != null) throw failure;
    }

    /** Starts an execution and polls it to its end: its result report. */
    ToviZafReport startAndAwait(Wait wait, Start start) {
        ToviZafException exc = executionRecord;
        try {
            NativeCalls.check(start.nativeName(), start.start(exc), exc, session);
            return awaitResult(wait, exc, null);
        } catch (RuntimeException | Error e) {
            executionRecord = new ToviZafException();
            throw e;
        }
    }

    // Polls with a growing pause until the result is there; gives up on a timeout, an
    // interrupt or a cancel, leaving the execution to settleAbandoned (and, for a commit or an
    // abort, its outcome owed).
    private ToviZafReport awaitResult(Wait wait, ToviZafException exc, String owedOperation) {
        ToviZafReport result = ValueCodec.empty();
        Backoff backoff = null;  // most results are ready at the first poll
        for (;;) {
            // Only a poll after a pause is timed: before the first, there is no pause to cut.
            long polled = backoff == null ? 0 : System.nanoTime();
            int code = ToviZafInterface._nbEnd(session, result, exc);
            if (code != RC_NOT_READY) {
                NativeCalls.check("_nbEnd", code, exc, session);
                return result;
            }
            // A poll that took a while ran a slice of the execution: the next comes at once.
            if (backoff != null && System.nanoTime() - polled >= WORKING_POLL_NANOS) backoff = null;
            try {
                turn.giveUpIfAsked(wait, "waiting for a result");
            } catch (RuntimeException e) {
                abandoned = true;
                if (owedOperation != null) throw owed.givenUp(owedOperation, e);
                ClientLog.LOG.log(DEBUG, () -> "a wait was given up: " + e.getMessage());
                throw e;
            }
            if (backoff == null) backoff = new Backoff();
            turn.pause(backoff, wait);
        }
    }

    /**
     * Polls the execution a timeout abandoned to its end, and drops its result or its error;
     * a commit's or an abort's outcome is kept for the caller instead. (With no execution
     * started, _nbEnd would answer "not ready" for ever: only an abandoned one is polled.)
     */
    void settleAbandoned(Wait wait) {
        if (!abandoned) return;
        ToviZafReport result = ValueCodec.empty();
        ToviZafException exc = new ToviZafException();
        Backoff backoff = new Backoff();
        for (;;) {
            int code = ToviZafInterface._nbEnd(session, result, exc);
            if (code != RC_NOT_READY) {
                abandoned = false;
                if (owed.running()) {
                    owed.ended(code >= RC_OK ? null : NativeCalls.failure("_nbEnd", code, exc, 0));
                } else if (code >= RC_OK) {
                    ClientLog.LOG.log(DEBUG, () -> "session " + session + ": an execution whose wait was given up ended;"
                            + " its result is dropped");
                    if (ValueCodec.isHeapObject(result) && !holds.isHeld(result.oop))
                        transfers.release(List.of(result.oop));
                } else {
                    ClientLog.LOG.log(WARNING, () -> "session " + session + ": an execution whose wait was given up failed,"
                            + " and nobody will see its error: " + NativeCalls.failure("_nbEnd", code, exc, 0).getMessage());
                }
                return;
            }
            try {
                turn.giveUpIfAsked(wait, "waiting for an abandoned execution to end");
            } catch (RuntimeException e) {
                if (owed.running()) throw owed.stillUnknown(e);
                throw e;
            }
            turn.pause(backoff, wait);
        }
    }

    /** Resumes a suspended process; the failed send answers replacement (nil when null). */
    ToviZafReport resume(ToviZafReport process, ToviZafReport replacement) {
        ToviZafReport result = ValueCodec.empty();
        ToviZafException exc = new ToviZafException();
        NativeCalls.check("_continue",
                ToviZafInterface._continue(session, process, false, replacement, result, null, null, exc), exc,
                session);
        return result;
    }

    /** Fails a suspended process with an error of the caller's text: answers that error. */
    DatabaseException fail(ToviZafReport process, String message, String stack) {
        ToviZafException exc = new ToviZafException();
        int code = ToviZafInterface._continue(session, process, true, null, null, message, stack, exc);
        if (code >= RC_OK) throw new IllegalStateException("continue in error mode answered " + code);
        if (code != RC_FAILED || exc.number != CONTINUE_ERROR) NativeCalls.check("_continue", code, exc, 0);
        return DatabaseException.of(exc, 0);
    }

    void checkErrors() {
        ToviZafException exc = new ToviZafException();
        NativeCalls.check("_checkErrors", ToviZafInterface._checkErrors(session, exc), exc, session);
    }
}

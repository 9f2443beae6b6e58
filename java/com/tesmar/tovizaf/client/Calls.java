package com.tesmar.tovizaf.client;

import static java.lang.System.Logger.Level.DEBUG;

import com.tesmar.tovizaf.client.ValueCodec.Decoding;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.Executor;
import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.RejectedExecutionException;

/**
 * Where an execution that a caller asks for runs: blocking, with the session's turn, or on
 * the session's queue of asynchronous calls, whose future is completed on an executor of the
 * caller's (the common pool by default), never on that queue: a dependent stage may call the
 * session again and wait for it.
 */
final class Calls {
    /** Where futures complete when the caller names no executor: CompletableFuture's own. */
    static final Executor DEFAULT_COMPLETION = new CompletableFuture<Void>().defaultExecutor();

    /** The start of one execution, its values made first with the call's wait. */
    interface Call {
        Executions.Start start(Engine engine, List<Long> temporaries, Wait wait);
    }

    private Calls() {}

    /** Runs call for holder and waits for its result; what was made for it is given up after. */
    static Value run(SessionOperations holder, Wait wait, Decoding decoding, Call call) {
        return run(holder, holder.engine().ticket(), wait, decoding, call);
    }

    // The same for a call whose place in the session's order was taken when it was made.
    private static Value run(SessionOperations holder, long ticket, Wait wait, Decoding decoding, Call call) {
        Engine engine = holder.engine();
        return engine.exclusive(holder, ticket, wait, () -> {
            List<Long> temporaries = new ArrayList<>();
            try {
                return engine.requests().run(holder, wait, decoding, call.start(engine, temporaries, wait));
            } finally {
                engine.reports().releaseTemporaries(temporaries);
            }
        });
    }

    /**
     * Runs call on the session's queue; its future completes on completion. Its place in the
     * session's order is taken now: a call made after this one, blocking or not, comes after
     * it. A result that comes after the future was done (cancelled, timed out by its caller)
     * is given up.
     */
    static CompletableFuture<Value> runAsync(SessionOperations holder, Call call, Duration timeout,
            Executor completion) {
        Objects.requireNonNull(completion, "executor");
        CompletableFuture<Value> future = new CompletableFuture<>();
        Wait wait = timeout == null ? Wait.untilGivenUp(future::isDone) : Wait.within(timeout, future::isDone);
        Engine engine = holder.engine();
        long ticket = engine.ticket();
        DatabaseClosedException refused = enqueue(engine, ticket,
                () -> runQueued(holder, ticket, wait, call, future, completion));
        if (refused != null) future.completeExceptionally(refused);
        return future;
    }

    /**
     * Queues task, which holds ticket, on the session's queue. A queue whose database was
     * closed refuses it: the place is given up, and the refusal answered; null when queued.
     */
    static DatabaseClosedException enqueue(Engine engine, long ticket, Runnable task) {
        try {
            engine.asyncCalls().execute(task);
            return null;
        } catch (RejectedExecutionException e) {
            engine.skip(ticket);
            return new DatabaseClosedException("session " + engine.session() + " is closed: its database was closed");
        } catch (RuntimeException | Error e) {
            engine.skip(ticket);
            throw e;
        }
    }

    private static void runQueued(SessionOperations holder, long ticket, Wait wait, Call call,
            CompletableFuture<Value> future, Executor completion) {
        Value value;
        try {
            value = run(holder, ticket, wait, Decoding.VALUES, call);
        } catch (Throwable t) {
            handOver(completion, () -> future.completeExceptionally(t));
            return;
        }
        handOver(completion, () -> {
            if (!future.complete(value)) releaseQuietly(holder, value);
        });
    }

    /** Completes on completion; an executor that refuses (one shut down) leaves it to the common pool. */
    static void handOver(Executor completion, Runnable completing) {
        try {
            completion.execute(completing);
        } catch (RejectedExecutionException e) {
            ForkJoinPool.commonPool().execute(completing);
        }
    }

    // A result nobody takes any more (its future was done first).
    private static void releaseQuietly(SessionOperations holder, Value value) {
        ClientLog.LOG.log(DEBUG, () -> "a result that came after its future was done is dropped: " + value);
        try {
            holder.release(value);
        } catch (ClientException e) {
            // The session closed meanwhile: it gave everything up.
        }
    }

    static Call source(String source) {
        Objects.requireNonNull(source, "source");
        return (engine, temporaries, wait) -> engine.requests().source(source);
    }

    /** Source text with values bound to names; without names, the plain execution of it. */
    static Call bound(Engine engine, String source, Map<String, ? extends Value> bindings) {
        Objects.requireNonNull(source, "source");
        List<Value> args = BoundNames.arguments(bindings);
        if (args.isEmpty()) return source(source);
        return send(engine, Value.of(source), BoundNames.selector(args.size() / 2), args);
    }

    static Call sourceObject(Value source) {
        Objects.requireNonNull(source, "source");
        return (engine, temporaries, wait) -> engine.requests().sourceObject(source, temporaries, wait);
    }

    static Call send(Engine engine, Value receiver, String selector, List<? extends Value> args) {
        Objects.requireNonNull(receiver, "receiver");
        Objects.requireNonNull(selector, "selector");
        return sending(receiver, selector, engine.reports().batch(args, "args"));
    }

    /** The same with the arguments taken first, as a method's arguments are evaluated before it runs. */
    static Call send(Engine engine, Value receiver, String selector, Value[] args) {
        ReportMaker.Batch batch = engine.reports().batch(Arrays.asList(Objects.requireNonNull(args, "args")), "args");
        Objects.requireNonNull(receiver, "receiver");
        Objects.requireNonNull(selector, "selector");
        return sending(receiver, selector, batch);
    }

    private static Call sending(Value receiver, String selector, ReportMaker.Batch args) {
        return (engine, temporaries, wait) -> engine.requests().send(receiver, selector, args, temporaries, wait);
    }
}

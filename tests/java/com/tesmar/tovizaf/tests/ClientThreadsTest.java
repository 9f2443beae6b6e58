package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.function.Function;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Threads sharing one session, or each on its own: every call gets its own answer, whatever
 * runs beside it. A call that lost its answer to another would wait for ever: the timeout
 * fails it.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class ClientThreadsTest {
    private static final int ROUNDS = 300;
    // Far more than any call takes: a call that waits this long got no answer of its own.
    private static final Duration PATIENCE = Duration.ofSeconds(30);

    /** One thread's work: executions, sends, element and byte transfers; every answer checked. */
    private static void work(Session session, String name, List<String> wrong) {
        ObjectRef array = session.executeForObject("Array new: 0");
        for (int i = 0; i < ROUNDS; ++i) {
            String text = name + " " + i;
            check(wrong, text + " executed", Value.of(text), session.execute("'" + text + "'", PATIENCE));
            check(wrong, text + " sent", Value.of(2L * i),
                    session.perform(Value.of(i), "*", List.of(Value.of(2)), PATIENCE));
            List<Value> values = List.of(Value.of(text), Value.of(i), Value.symbol(name + i));
            session.putElements(array, 1, values);
            check(wrong, text + " elements", values, session.elements(array));
            ObjectRef string = session.object(Value.of(text));
            check(wrong, text + " bytes", text, new String(session.bytes(string), StandardCharsets.UTF_8));
            session.release(string);
        }
    }

    private static void check(List<String> wrong, String what, Object expected, Object actual) {
        if (!expected.equals(actual)) wrong.add(what + ": " + actual + " instead of " + expected);
    }

    static Stream<Arguments> layouts() {
        Function<Session, Session> shared = first -> first;
        Function<Session, Session> own = first -> ClientDatabase.login();
        return Stream.of(Arguments.of("one session", shared), Arguments.of("two sessions", own));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("layouts")
    void twoThreadsGetTheirOwnAnswers(String layout, Function<Session, Session> sessionFor) throws Exception {
        List<String> wrong = Collections.synchronizedList(new ArrayList<>());
        List<Throwable> thrown = Collections.synchronizedList(new ArrayList<>());
        try (Session first = ClientDatabase.login()) {
            List<Session> sessions = List.of(first, sessionFor.apply(first));
            List<Thread> threads = new ArrayList<>();
            for (int t = 0; t < sessions.size(); ++t) {
                Session session = sessions.get(t);
                String name = "thread" + t;
                Thread thread = new Thread(() -> work(session, name, wrong), name);
                thread.setUncaughtExceptionHandler((th, e) -> thrown.add(e));
                threads.add(thread);
            }
            for (Thread thread : threads) thread.start();
            for (Thread thread : threads) thread.join();
            if (sessions.get(1) != first) sessions.get(1).close();
        }
        assertEquals(List.of(), thrown);
        assertEquals(List.of(), wrong.subList(0, Math.min(10, wrong.size())));
    }

    @Test
    void manyFuturesOnOneSessionEachGetTheirOwnResult() {
        try (Session session = ClientDatabase.login()) {
            List<CompletableFuture<Value>> futures = IntStream.range(0, 200)
                    .mapToObj(i -> i % 2 == 0 ? session.executeAsync(i + " * 3")
                                              : session.performAsync(Value.of(i), "*", Value.of(3)))
                    .toList();
            List<Value> results = futures.stream().map(f -> f.orTimeout(PATIENCE.toSeconds(), TimeUnit.SECONDS).join())
                    .toList();
            assertEquals(IntStream.range(0, 200).mapToObj(i -> (Value) Value.of(3L * i)).toList(), results);
        }
    }

    /**
     * An executor whose one thread first waits for open(): stages attached before then are
     * attached before their future completes, and so run where it completes.
     */
    private static final class GatedExecutor implements java.util.concurrent.Executor, AutoCloseable {
        private final CountDownLatch gate = new CountDownLatch(1);
        private final ExecutorService thread = Executors.newSingleThreadExecutor(work -> new Thread(work, "gated"));

        GatedExecutor() {
            thread.execute(() -> awaitQuietly(gate));
        }

        void open() {
            gate.countDown();
        }

        @Override
        public void execute(Runnable work) {
            thread.execute(work);
        }

        @Override
        public void close() {
            open();
            thread.shutdown();
        }
    }

    private static void awaitQuietly(CountDownLatch latch) {
        try {
            latch.await();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void aBlockedCallbackHoldsNoLaterCall() throws Exception {
        CountDownLatch released = new CountDownLatch(1);
        try (Session session = ClientDatabase.login(); GatedExecutor gated = new GatedExecutor()) {
            CompletableFuture<Void> blocked = session.executeAsync("1", gated).thenRun(() -> awaitQuietly(released));
            gated.open();
            try {
                assertEquals(Value.of(2), session.executeAsync("2").get(PATIENCE.toSeconds(), TimeUnit.SECONDS));
                assertEquals(Value.of(3), session.execute("3", PATIENCE));
            } finally {
                released.countDown();
            }
            blocked.get(PATIENCE.toSeconds(), TimeUnit.SECONDS);
        }
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void dependentStagesRunOnTheCallersExecutor() throws Exception {
        try (Session session = ClientDatabase.login(); GatedExecutor gated = new GatedExecutor()) {
            CompletableFuture<String> where = session.executeAsync("1", gated)
                    .thenApply(v -> Thread.currentThread().getName());
            CompletableFuture<String> whereSent = session.performAsync(Value.of(1), "+", List.of(Value.of(1)), gated)
                    .thenApply(v -> Thread.currentThread().getName());
            gated.open();
            assertEquals(List.of("gated", "gated"), List.of(where.get(PATIENCE.toSeconds(), TimeUnit.SECONDS),
                    whereSent.get(PATIENCE.toSeconds(), TimeUnit.SECONDS)));
        }
    }

    /**
     * Threads of several sessions queue in the client API, not on the natives' monitor: while
     * the test holds that monitor, one caller waits for it (BLOCKED) and the others park on the
     * API's lock (WAITING or TIMED_WAITING).
     */
    // Where each caller is: blocked (on a monitor), parked (waiting or timed waiting), or running.
    private static List<String> waitStates(List<Thread> callers) {
        return callers.stream().map(t -> switch (t.getState()) {
            case BLOCKED -> "blocked";
            case WAITING, TIMED_WAITING -> "parked";
            default -> "running";
        }).sorted().toList();
    }

    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void callersWaitOnTheApisLockNotOnTheNativesMonitor() throws Exception {
        List<Session> sessions = List.of(ClientDatabase.login(), ClientDatabase.login(), ClientDatabase.login());
        List<Thread> callers = new ArrayList<>();
        try {
            synchronized (com.tesmar.tovizaf.ToviZafInterface.class) {
                for (Session session : sessions) {
                    Thread caller = new Thread(() -> session.execute("3 + 4"));
                    callers.add(caller);
                    caller.start();
                }
                // Until every caller waits where it will wait, which a loaded machine may take long
                // to reach (a caller may pass other waits, class loading's, on its way).
                List<String> expected = List.of("blocked", "parked", "parked");
                long deadline = System.nanoTime() + PATIENCE.toNanos();
                List<String> states = waitStates(callers);
                while (!states.equals(expected) && System.nanoTime() < deadline) {
                    Thread.sleep(1);
                    states = waitStates(callers);
                }
                assertEquals(expected, states);
            }
            for (Thread caller : callers) caller.join();
        } finally {
            for (Session session : sessions) session.close();
        }
    }
}

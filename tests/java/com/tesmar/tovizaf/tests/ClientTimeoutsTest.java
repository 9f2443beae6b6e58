package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.ExecutionTimeoutException;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.SessionInterruptedException;
import com.tesmar.tovizaf.client.Value;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CompletionException;
import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Function;
import java.util.logging.Level;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Results that are not ready at once. The embedded database runs every execution when it
 * starts; the environment variable ZAF_STANDIN_POLLS_UNTIL_READY, which this test's JVM gets
 * from ctest, makes every result answer "not ready" to that many polls first: a wait of a
 * few hundred milliseconds, with the pause between polls growing to 10 ms.
 */
class ClientTimeoutsTest {
    private static final Duration SHORT = Duration.ofMillis(15);
    private static final int CANCEL_ATTEMPTS = 5;
    private static ClientLogRecords log;
    private Session session;

    // Well inside the few hundred milliseconds a result takes; no bound: the case that pauses
    // holds however long the pause turns out.
    private static void pause() {
        try {
            Thread.sleep(30);
        } catch (InterruptedException e) {
            throw new AssertionError(e);
        }
    }

    @BeforeAll
    static void resultsTakePolls() {
        assertNotNull(System.getenv("ZAF_STANDIN_POLLS_UNTIL_READY"), "run with ZAF_STANDIN_POLLS_UNTIL_READY set");
        log = ClientLogRecords.catchAll();
    }

    @BeforeEach
    void open() {
        session = ClientDatabase.login();
    }

    @AfterEach
    void close() {
        session.close();
    }

    static Stream<Arguments> givingUp() {
        Function<Session, Object> timeout = s -> assertThrows(ExecutionTimeoutException.class,
                () -> s.execute("'abandoned'", SHORT));
        Function<Session, Object> sendTimeout = s -> assertThrows(ExecutionTimeoutException.class,
                () -> s.perform(Value.of("abandoned"), "yourself", List.of(), SHORT));
        Function<Session, Object> cancel = s -> {
            // The pause lets the execution start and be polled; should a slow machine hold this
            // thread back until the result came, the cancel misses and is tried again.
            for (int attempt = 1;; ++attempt) {
                CompletableFuture<Value> future = s.executeAsync("'abandoned'");
                pause();
                if (future.cancel(true)) return future;
                assertTrue(attempt < CANCEL_ATTEMPTS, "every cancel came after the result");
            }
        };
        Function<Session, Object> orTimeout = s -> {
            CompletableFuture<Value> future = s.executeAsync("'abandoned'").orTimeout(15, TimeUnit.MILLISECONDS);
            CompletionException e = assertThrows(CompletionException.class, future::join);
            assertInstanceOf(TimeoutException.class, e.getCause());
            return future;
        };
        Function<Session, Object> asyncTimeout = s -> {
            CompletableFuture<Value> future = s.executeAsync("'abandoned'", SHORT, ForkJoinPool.commonPool());
            CompletionException e = assertThrows(CompletionException.class, future::join);
            assertInstanceOf(ExecutionTimeoutException.class, e.getCause());
            return future;
        };
        return Stream.of(Arguments.of("a blocking execution's timeout", timeout),
                Arguments.of("an asynchronous execution's timeout", asyncTimeout),
                Arguments.of("a blocking send's timeout", sendTimeout),
                Arguments.of("a cancelled future", cancel), Arguments.of("a future's orTimeout", orTimeout));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("givingUp")
    void aWaitGivenUpLeavesTheSessionUsableAndItsResultUnseen(String how, Function<Session, Object> giveUp) {
        giveUp.apply(session);
        assertEquals(Value.of("second"), session.execute("'second'"));
        giveUp.apply(session);
        ObjectRef string = session.object(Value.of("bytes"));
        assertEquals("bytes", new String(session.bytes(string), java.nio.charset.StandardCharsets.US_ASCII));
        assertEquals(Value.of(42), session.executeAsync("6 * 7").join());
    }

    /** Results here take a few hundred milliseconds: the stage is attached long before "1" completes. */
    @Test
    @Timeout(value = 60, unit = TimeUnit.SECONDS)
    void aCallbackThatWaitsForTheSameSessionFinishes() throws Exception {
        CompletableFuture<Value> chained = session.executeAsync("1").thenApply(v -> session.executeAsync("2").join());
        assertEquals(Value.of(2), chained.get(30, TimeUnit.SECONDS));
        assertEquals(Value.of(3), session.executeAsync("3").get(30, TimeUnit.SECONDS));
    }

    /**
     * Calls take the session in the order they were made; one that gave up its place holds up
     * none after it. (A session of its own, closed once it passed: closing waits for its turn.)
     */
    @Test
    void callsThatGaveUpTheirPlaceKeepNoLaterCallWaiting() {
        Session own = ClientDatabase.login();
        CompletableFuture<Value> first = own.executeAsync("'first'");
        ExecutionTimeoutException late = assertThrows(ExecutionTimeoutException.class,
                () -> own.execute("'second'", Duration.ZERO));
        assertTrue(late.getMessage().contains("timed out waiting for the session"), late.getMessage());
        CompletableFuture<Value> cancelled = own.executeAsync("'third'");
        assertTrue(cancelled.cancel(true));
        assertEquals(Value.of("fourth"), own.execute("'fourth'", Duration.ofSeconds(30)));
        assertEquals(Value.of("first"), first.join());
        own.close();
    }

    @Test
    void anAbandonedExecutionsErrorReachesNoLaterCall() {
        log.clear();
        assertThrows(ExecutionTimeoutException.class, () -> session.execute("1/0", SHORT));
        session.checkErrors();
        assertEquals(Value.of(7), session.execute("3 + 4"));
        // Nobody sees the error: the log says so.
        assertEquals(List.of("session " + session.number() + ": an execution whose wait was given up failed, and"
                + " nobody will see its error: error 4032: division by zero: 1 / 0"), log.texts(Level.WARNING));
    }

    @Test
    void aTimeoutSaysWhatWasWaitedFor() {
        ExecutionTimeoutException e = assertThrows(ExecutionTimeoutException.class,
                () -> session.execute("1", SHORT));
        assertEquals(session.number(), e.session());
        assertEquals(SHORT, e.timeout());
    }

    @Test
    void aLongEnoughTimeoutGetsTheResult() {
        assertEquals(Value.of(42), session.execute("6 * 7", Duration.ofMinutes(1)));
    }

    @Test
    void anInterruptedWaitIsItsOwnExceptionAndTheThreadStaysInterrupted() throws InterruptedException {
        AtomicReference<Throwable> thrown = new AtomicReference<>();
        AtomicReference<Boolean> interrupted = new AtomicReference<>();
        Thread waiter = new Thread(() -> {
            try {
                session.execute("'interrupted'");
            } catch (Throwable t) {
                thrown.set(t);
            }
            interrupted.set(Thread.currentThread().isInterrupted());
        });
        waiter.start();
        // Interrupted once it waits for the result (the pauses between polls), however long a
        // loaded machine takes to get it there.
        while (waiter.getState() == Thread.State.NEW || waiter.getState() == Thread.State.RUNNABLE) {
            Thread.onSpinWait();
        }
        waiter.interrupt();
        waiter.join();
        assertInstanceOf(SessionInterruptedException.class, thrown.get());
        assertEquals(true, interrupted.get());
        assertEquals(Value.of("after"), session.execute("'after'"));
    }

    @Test
    void waitingForAResultTakesLittleProcessorTime() {
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        long cpuBefore = threads.getCurrentThreadCpuTime();
        long wallBefore = System.nanoTime();
        assertEquals(Value.of(3), session.execute("1 + 2"));
        long wall = System.nanoTime() - wallBefore;
        long cpu = threads.getCurrentThreadCpuTime() - cpuBefore;
        assertTrue(wall > Duration.ofMillis(100).toNanos(), "the result came too soon to judge: " + wall + " ns");
        assertTrue(cpu * 4 < wall, "waited " + wall + " ns, busy for " + cpu + " ns");
    }
}

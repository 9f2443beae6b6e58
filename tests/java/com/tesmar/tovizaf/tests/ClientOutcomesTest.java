package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.CommitConflictException;
import com.tesmar.tovizaf.client.CommitOutcomeUnknownException;
import com.tesmar.tovizaf.client.ExecutionTimeoutException;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.SessionInterruptedException;
import com.tesmar.tovizaf.client.Value;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CancellationException;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CompletionException;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ThreadLocalRandom;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.locks.LockSupport;
import java.util.function.Function;
import java.util.logging.Level;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * Commits and aborts whose wait is given up: their outcome is owed, never dropped. Results here
 * answer "not ready" to the first polls (ZAF_STANDIN_POLLS_UNTIL_READY, from ctest: a dozen, a
 * few hundred microseconds), so that a timeout of zero always gives up once the database was
 * asked, and random timeouts of microseconds to milliseconds give up some and not others.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class ClientOutcomesTest {
    // An execution that holds its session for a while (tens of milliseconds or more).
    private static final String LONG_LOOP = "1 to: 300000 do: [:i | i + 1]. nil";

    // What countInTwoSessions counts as done: the increment took effect.
    private static final String TOOK_EFFECT = "committed";
    private static final String UNKNOWN_THEN_COMMITTED = "unknown, then committed";

    private static ClientLogRecords log;
    private static List<String> natives;  // what start-up logged
    private Session session;
    private Session other;

    @BeforeAll
    static void resultsTakePolls() {
        assertNotNull(System.getenv("ZAF_STANDIN_POLLS_UNTIL_READY"), "run with ZAF_STANDIN_POLLS_UNTIL_READY set");
        // Silent by default: java.util.logging shows INFO and above, the routine records are DEBUG.
        System.Logger logger = System.getLogger(ClientLogRecords.LOGGER);
        assertFalse(logger.isLoggable(System.Logger.Level.DEBUG));
        assertTrue(logger.isLoggable(System.Logger.Level.WARNING));
        log = ClientLogRecords.catchAll();
        ClientDatabase.database();  // this JVM's start-up
        natives = log.texts(Level.FINE);
    }

    @Test
    void theLogTellsTheNativesLoadedAndEveryWaitGivenUpAtDebug() {
        assertEquals(List.of("natives (tovizaf.natives=" + System.getProperty("tovizaf.natives", "embedded") + ", "
                + System.getProperty("os.name") + " " + System.getProperty("os.arch") + ") loaded by "
                + System.getProperty("tovizaf.natives.owner")), natives);
        log.clear();
        ExecutionTimeoutException timeout = assertThrows(ExecutionTimeoutException.class,
                () -> session.execute("1", Duration.ZERO));
        assertEquals(Value.of(2), session.execute("2"));  // drops the abandoned result
        assertThrows(CommitOutcomeUnknownException.class, () -> session.commit(Duration.ZERO));
        session.awaitOutcome();
        int n = session.number();
        assertEquals(List.of("a wait was given up: " + timeout.getMessage(),
                "session " + n + ": an execution whose wait was given up ended; its result is dropped",
                "session " + n + ": the wait for a commit was given up (session " + n + ": timed out waiting for a"
                        + " result within PT0S); its outcome is kept until awaitOutcome() asks for it",
                "session " + n + ": the commit whose wait was given up took effect"), log.texts(Level.FINE));
        assertEquals(List.of(), log.texts(Level.WARNING));
    }

    @BeforeEach
    void open() {
        session = ClientDatabase.login();
        other = ClientDatabase.login();
    }

    @AfterEach
    void close() {
        session.close();
        other.close();
    }

    private String refusal(String operation) {
        return "session " + session.number() + ": the outcome of " + operation + " whose wait was given up was not"
                + " asked for yet; awaitOutcome() tells it, and the session takes other calls after that";
    }

    @Test
    void aCommitGivenUpTellsItTookEffectWhenAskedAndRefusesOtherWorkUntilThen() {
        String name = "kept" + session.number();
        ObjectRef held = session.executeForObject("Array new: 1");
        session.execute("Globals at: #" + name + " put: 1");
        CommitOutcomeUnknownException unknown = assertThrows(CommitOutcomeUnknownException.class,
                () -> session.commit(Duration.ZERO));
        assertInstanceOf(ExecutionTimeoutException.class, unknown.getCause());
        assertEquals(session.number(), unknown.session());
        assertEquals("session " + session.number() + ": the outcome of the commit is not known yet ("
                + unknown.getCause().getMessage() + "); the database goes on with it, and awaitOutcome() tells"
                + " whether it took effect", unknown.getMessage());
        for (Runnable call : List.<Runnable>of(() -> session.execute("1"), session::abort, session::commit,
                () -> session.elements(held))) {
            CommitOutcomeUnknownException refused = assertThrows(CommitOutcomeUnknownException.class, call::run);
            assertEquals(refusal("a commit"), refused.getMessage());
        }
        session.release(held);  // giving back goes on
        session.awaitOutcome();
        session.awaitOutcome();  // told once; nothing is owed now
        assertEquals(Value.of(1), session.execute(name));
        other.abort();
        assertEquals(Value.of(1), other.execute(name), "committed");
    }

    @Test
    void aCommitGivenUpThatMetAConflictThrowsItWhenAsked() {
        String name = "row" + session.number();
        session.execute("Globals at: #" + name + " put: {0}");
        session.commit();
        other.abort();
        other.execute(name + " at: 1 put: 2");
        other.commit();
        session.execute(name + " at: 1 put: 1");
        assertThrows(CommitOutcomeUnknownException.class, () -> session.commit(Duration.ZERO));
        assertThrows(CommitOutcomeUnknownException.class, () -> session.execute("1"));
        CommitConflictException conflict = assertThrows(CommitConflictException.class, session::awaitOutcome);
        assertTrue(conflict.isRetryable());
        assertEquals(Value.of(1), session.execute(name + " at: 1"), "its change stays until it aborts");
        session.abort();
        assertEquals(Value.of(2), session.execute(name + " at: 1"));
    }

    @Test
    void anAbortGivenUpIsOwedAsACommitIs() {
        String name = "gone" + session.number();
        session.execute("Globals at: #" + name + " put: 1");
        assertThrows(CommitOutcomeUnknownException.class, () -> session.abort(Duration.ZERO));
        CommitOutcomeUnknownException refused = assertThrows(CommitOutcomeUnknownException.class,
                () -> session.execute("1"));
        assertEquals(refusal("an abort"), refused.getMessage());
        session.awaitOutcome();
        assertEquals(Value.of(false), session.execute("Globals includesKey: #" + name));
    }

    @Test
    void aWaitGivenUpBeforeTheDatabaseWasAskedIsAPlainOneAndCommitsNothing() {
        String name = "never" + session.number();
        session.execute("Globals at: #" + name + " put: 1");
        Thread.currentThread().interrupt();
        assertThrows(SessionInterruptedException.class, session::commit);
        assertTrue(Thread.interrupted());
        other.abort();
        assertEquals(Value.of(false), other.execute("Globals includesKey: #" + name));
        session.execute("1");  // nothing is owed
    }

    @Test
    void aSessionClosedBeforeItsOutcomeWasAskedForSaysSoInTheLog() {
        Session closing = ClientDatabase.login();
        closing.execute("Globals at: #closing" + closing.number() + " put: 1");
        assertThrows(CommitOutcomeUnknownException.class, () -> closing.commit(Duration.ZERO));
        log.clear();
        closing.close();
        assertEquals(List.of("session " + closing.number() + " was closed before the outcome of its commit was"
                + " asked for, whose outcome was not known"), log.texts(Level.WARNING));
    }

    /**
     * Two sessions add 1 to one counter, each commit given up at random by a timeout or an
     * interrupt, and counted by its outcome: a given-up commit that took effect must not be
     * done again, one that met a conflict must. The total is exact.
     */
    @Test
    void aCounterWhoseCommitsAreGivenUpAtRandomReachesTheExactTotal() throws Exception {
        ScheduledExecutorService interrupter = Executors.newSingleThreadScheduledExecutor();
        try {
            Map<String, AtomicInteger> seen = countInTwoSessions("counter", s -> switch (commitGivenUpAtRandom(s, interrupter)) {
                case COMMITTED -> TOOK_EFFECT;
                case UNKNOWN -> {
                    try {
                        s.awaitOutcome();
                        yield UNKNOWN_THEN_COMMITTED;
                    } catch (CommitConflictException e) {
                        yield "unknown, then a conflict";
                    }
                }
                case NOT_COMMITTED -> "not committed";
            });
            assertTrue(seen.containsKey(UNKNOWN_THEN_COMMITTED), "no given-up commit took effect: " + seen);
        } finally {
            interrupter.shutdownNow();
        }
    }

    /**
     * Two sessions add 1 to one counter 60 times each, commitOnce committing each increment and
     * naming its outcome: one that did not take effect is aborted and done again. The total must
     * be exact; answers how often each outcome came.
     */
    private Map<String, AtomicInteger> countInTwoSessions(String name, Function<Session, String> commitOnce)
            throws Exception {
        final int each = 60;
        String counter = name + session.number();
        session.execute("Globals at: #" + counter + " put: {0}");
        session.commit();
        Map<String, AtomicInteger> seen = new ConcurrentHashMap<>();
        List<CompletableFuture<Void>> work = new ArrayList<>();
        for (Session s : List.of(session, other)) {
            work.add(CompletableFuture.runAsync(() -> {
                s.abort();
                for (int done = 0; done < each;) {
                    s.execute("c := Globals at: #" + counter + ". c at: 1 put: (c at: 1) + 1");
                    String outcome = commitOnce.apply(s);
                    seen.computeIfAbsent(outcome, k -> new AtomicInteger()).incrementAndGet();
                    if (outcome.equals(TOOK_EFFECT) || outcome.equals(UNKNOWN_THEN_COMMITTED)) {
                        ++done;
                    } else {
                        s.abort();
                    }
                }
            }, Executors.newSingleThreadExecutor()));
        }
        for (CompletableFuture<Void> done : work) done.get(4, TimeUnit.MINUTES);
        session.abort();
        assertEquals(Value.of(2L * each), session.execute(counter + " at: 1"), "outcomes: " + seen);
        return seen;
    }

    @Test
    void anAsynchronousCommitCompletesWithItsOutcome() throws Exception {
        String name = "async" + session.number();
        session.execute("Globals at: #" + name + " put: {0}");
        assertEquals(null, session.commitAsync().get(1, TimeUnit.MINUTES));
        other.abort();
        assertEquals(Value.of(0), other.execute(name + " at: 1"), "committed");
        other.execute(name + " at: 1 put: 2");
        other.commit();
        session.execute(name + " at: 1 put: 1");
        ExecutionException failed = assertThrows(ExecutionException.class,
                () -> session.commitAsync().get(1, TimeUnit.MINUTES));
        assertInstanceOf(CommitConflictException.class, failed.getCause());
        session.execute("1");  // a conflict the future told is owed to nobody
        assertEquals(null, session.abortAsync().get(1, TimeUnit.MINUTES));
        assertEquals(Value.of(2), session.execute(name + " at: 1"));
    }

    /** Cancelled while an execution before it holds the session: nothing is asked, nothing committed. */
    @Test
    void anAsynchronousCommitCancelledBeforeItsTurnCommitsNothing() throws Exception {
        String name = "queued" + session.number();
        session.execute("Globals at: #" + name + " put: 1");
        CompletableFuture<Value> busy = session.executeAsync(LONG_LOOP);
        CompletableFuture<Void> commit = session.commitAsync();
        assertTrue(commit.cancel(false));
        assertTrue(commit.isCancelled());
        assertEquals(Value.NIL, busy.get(1, TimeUnit.MINUTES));
        assertEquals(Value.of(1), session.execute(name), "nothing is owed; the change stays in the session");
        other.abort();
        assertEquals(Value.of(false), other.execute("Globals includesKey: #" + name));
    }

    /**
     * Futures of commits given up at random, by a cancel or an orTimeout, never say less than the
     * outcome: cancelled means nothing was committed and nothing is owed; otherwise the future
     * tells the outcome, or that it is unknown, and awaitOutcome tells it. Two sessions add 1
     * to one counter so; the total is exact.
     */
    @Test
    void aCounterWhoseAsynchronousCommitsAreGivenUpAtRandomReachesTheExactTotal() throws Exception {
        Map<String, AtomicInteger> seen = countInTwoSessions("asyncCounter", ClientOutcomesTest::commitAsyncGivenUpAtRandom);
        assertTrue(seen.containsKey(UNKNOWN_THEN_COMMITTED), "no future was given up once asked: " + seen);
    }

    // A commitAsync whose future is cancelled after 0 to 2 ms, or given an orTimeout as long;
    // what it and the session say of the outcome. Whatever the future says is checked against
    // what the session says after it.
    private static String commitAsyncGivenUpAtRandom(Session s) {
        ThreadLocalRandom random = ThreadLocalRandom.current();
        long micros = random.nextLong(0, 2000);
        boolean cancel = random.nextBoolean();
        CompletableFuture<Void> commit = s.commitAsync();
        if (cancel) {
            if (micros > 0) LockSupport.parkNanos(micros * 1000);
            commit.cancel(true);
        } else {
            commit.orTimeout(micros, TimeUnit.MICROSECONDS);
        }
        try {
            commit.join();
            return TOOK_EFFECT;
        } catch (CancellationException e) {
            assertTrue(cancel && commit.isCancelled());
            s.awaitOutcome();  // nothing owed: returns at once, and the session takes calls
            s.execute("1");
            return "given up before it was asked";
        } catch (CompletionException e) {
            Throwable cause = e.getCause();
            if (cause instanceof TimeoutException) {
                assertFalse(cancel);
                s.execute("1");  // nothing is owed
                return "given up before it was asked";
            }
            if (cause instanceof CommitConflictException) return "conflict";
            CommitOutcomeUnknownException unknown = assertInstanceOf(CommitOutcomeUnknownException.class, cause);
            Class<? extends Throwable> giver = cancel ? CancellationException.class : TimeoutException.class;
            assertInstanceOf(giver, unknown.getCause());
            assertThrows(CommitOutcomeUnknownException.class, () -> s.execute("1"), "owed until asked for");
            try {
                s.awaitOutcome();
                return UNKNOWN_THEN_COMMITTED;
            } catch (CommitConflictException conflict) {
                return "unknown, then a conflict";
            }
        }
    }

    private enum Outcome { COMMITTED, UNKNOWN, NOT_COMMITTED }

    // A commit with a timeout of 1 us to 2 ms, or interrupted after as long.
    private static Outcome commitGivenUpAtRandom(Session s, ScheduledExecutorService interrupter) {
        ThreadLocalRandom random = ThreadLocalRandom.current();
        long micros = random.nextLong(1, 2000);
        // Armed while the commit runs: an interrupt that comes later must not reach the next call.
        AtomicBoolean armed = new AtomicBoolean(random.nextBoolean());
        if (armed.get()) {
            Thread self = Thread.currentThread();
            interrupter.schedule(() -> {
                synchronized (armed) {
                    if (armed.get()) self.interrupt();
                }
            }, micros, TimeUnit.MICROSECONDS);
        }
        try {
            if (!armed.get()) {
                s.commit(Duration.ofNanos(micros * 1000));
            } else {
                s.commit();
            }
            return Outcome.COMMITTED;
        } catch (CommitOutcomeUnknownException e) {
            return Outcome.UNKNOWN;
        } catch (CommitConflictException | ExecutionTimeoutException | SessionInterruptedException e) {
            return Outcome.NOT_COMMITTED;  // refused, or given up before the database was asked
        } finally {
            synchronized (armed) {
                armed.set(false);
            }
            Thread.interrupted();
        }
    }
}

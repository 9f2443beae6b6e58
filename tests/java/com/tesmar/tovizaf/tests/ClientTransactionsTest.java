package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.ToviZafCodes;
import com.tesmar.tovizaf.client.BooleanValue;
import com.tesmar.tovizaf.client.CommitConflictException;
import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.ErrorNumbers;
import com.tesmar.tovizaf.client.IntegerValue;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.RetryPolicy;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.logging.Level;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.IntStream;
import java.util.stream.LongStream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * Two and more sessions of one database through the client API: each works in its own view
 * until it commits or aborts, a conflict is a {@link CommitConflictException} with the objects
 * it names, and what others committed arrives as changed objects.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class ClientTransactionsTest {
    private Session first;
    private Session second;

    @BeforeEach
    void openSessions() {
        first = ClientDatabase.login();
        second = ClientDatabase.login();
    }

    @AfterEach
    void closeSessions() {
        first.close();
        second.close();
    }

    private static List<Long> oops(List<ObjectRef> objects) {
        return objects.stream().map(ObjectRef::oop).toList();
    }

    @Test
    void aGlobalIsFoundByAnotherSessionOnceCommittedAndTheOtherMovedOn() {
        String name = "greeting" + first.number();
        first.execute("Globals at: #" + name + " put: 'hello'");
        assertEquals(Value.of("hello"), first.execute(name));
        assertEquals(Value.of(false), second.execute("Globals includesKey: #" + name));
        first.commit();
        assertEquals(Value.of(false), second.execute("Globals includesKey: #" + name));
        second.abort();
        assertEquals(Value.of("hello"), second.execute(name));
    }

    @Test
    void aCommitPublishesAllOfItsChangesOrNone() {
        String rows = "rows" + first.number();
        first.execute("Globals at: #" + rows + " put: {" + String.join(". ", Collections.nCopies(50, "0")) + "}");
        first.commit();
        second.abort();
        String fill = String.join(". ",
                IntStream.rangeClosed(1, 50).mapToObj(i -> rows + " at: " + i + " put: " + i).toList());
        String sum = "t := 0. " + String.join(". ",
                IntStream.rangeClosed(1, 50).mapToObj(i -> "t := t + (" + rows + " at: " + i + ")").toList()) + ". t";
        first.execute(fill);
        // The second changes one of the fifty and commits first: the first's commit is refused whole.
        second.execute(rows + " at: 50 put: 7");
        second.commit();
        ObjectRef array = first.executeForObject(rows);
        CommitConflictException conflict = assertThrows(CommitConflictException.class, first::commit);
        assertEquals(List.of(array.oop()), conflict.references());
        assertEquals(CommitConflictException.COMMIT_CONFLICT, conflict.number());
        assertEquals("commit conflict: another session committed a change to " + array.oop() + "; abort to go on",
                conflict.databaseMessage());
        // Nothing to resume: a conflict ends the attempt, which only an abort goes on from.
        assertEquals(Optional.empty(), conflict.suspendedProcess());
        assertEquals(ToviZafCodes.NIL_OOP, conflict.context());
        assertTrue(conflict.isRetryable());
        second.abort();
        assertEquals(Value.of(7), second.execute(sum), "nothing of the first's");
        assertEquals(Value.of(1275), first.execute(sum), "the first keeps its changes until it aborts");
        assertThrows(CommitConflictException.class, first::commit);
        first.abort();
        assertEquals(Value.of(7), first.execute(sum));
        first.execute(fill);
        first.commit();
        second.abort();
        assertEquals(Value.of(1275), second.execute(sum));
    }

    @Test
    void changedObjectsTellWhatTheOtherSessionCommittedAfterACommitAndAfterAnAbort() {
        String name = "seen" + first.number();
        first.execute("Globals at: #" + name + " put: {0}");
        first.commit();
        first.changedObjects();
        second.abort();
        ObjectRef shared = second.executeForObject(name);
        second.changedObjects();

        first.execute(name + " at: 1 put: 1");
        first.commit();
        assertEquals(List.of(shared.oop()), oops(first.changedObjects()), "its own write");
        assertEquals(List.of(), oops(second.changedObjects()), "nothing before it moves on");
        second.abort();
        assertEquals(List.of(shared.oop()), oops(second.changedObjects()));
        assertEquals(List.of(), oops(second.changedObjects()), "once");

        first.execute(name + " at: 1 put: 2");
        first.commit();
        second.commit();
        assertEquals(List.of(shared.oop()), oops(second.changedObjects()), "after a commit of its own");
        assertEquals(Value.of(2), second.execute(name + " at: 1"));
    }

    @Test
    void aCounterIncrementedByManyThreadsThatRetryOnConflictReachesTheTotal() throws Exception {
        final int threads = 6;
        final int each = 40;
        String counter = "counter" + first.number();
        first.execute("Globals at: #" + counter + " put: {0}");
        first.commit();
        List<Session> sessions = new ArrayList<>();
        for (int i = 0; i < threads; ++i) sessions.add(ClientDatabase.login());
        // Every thread reads the counter before any commits its first increment: all but one
        // of them meet a conflict at least once.
        CyclicBarrier allRead = new CyclicBarrier(threads);
        AtomicInteger conflicts = new AtomicInteger();
        String increment = "c := Globals at: #" + counter + ". c at: 1 put: (c at: 1) + 1";
        List<CompletableFuture<Void>> work = sessions.stream().map(session -> CompletableFuture.runAsync(() -> {
            for (int i = 0; i < each; ++i) {
                for (boolean firstTry = i == 0;; firstTry = false) {
                    session.execute(increment);
                    if (firstTry) await(allRead);
                    try {
                        session.commit();
                        break;
                    } catch (CommitConflictException e) {
                        conflicts.incrementAndGet();
                        session.abort();
                    }
                }
            }
        })).toList();
        for (CompletableFuture<Void> done : work) done.get(4, TimeUnit.MINUTES);
        sessions.forEach(Session::close);
        second.abort();
        assertEquals(Value.of((long) threads * each), second.execute(counter + " at: 1"));
        assertTrue(conflicts.get() >= threads - 1, conflicts.get() + " conflicts");
    }

    @Test
    void transactionsOfManyThreadsRetryTheirConflictsAndAnswerWhatTheWorkAnswered() throws Exception {
        final int threads = 6;
        final int each = 40;
        String counter = "tcounter" + first.number();
        first.execute("Globals at: #" + counter + " put: {0}");
        first.commit();
        List<Session> sessions = new ArrayList<>();
        for (int i = 0; i < threads; ++i) sessions.add(ClientDatabase.login());
        CyclicBarrier allRead = new CyclicBarrier(threads);
        AtomicInteger attempts = new AtomicInteger();
        String increment = "c := Globals at: #" + counter + ". c at: 1 put: (c at: 1) + 1";
        List<CompletableFuture<List<Long>>> work = sessions.stream().map(session -> CompletableFuture.supplyAsync(() -> {
            List<Long> answered = new ArrayList<>();
            for (int i = 0; i < each; ++i) {
                boolean firstOne = i == 0;
                answered.add(session.transaction(s -> {
                    boolean firstTry = attempts.incrementAndGet() <= threads && firstOne;
                    long value = ((IntegerValue) s.execute(increment)).value();
                    if (firstTry) await(allRead);  // all read before any commits: all but one retry
                    return value;
                }));
            }
            return answered;
        })).toList();
        List<Long> answered = new ArrayList<>();
        for (CompletableFuture<List<Long>> done : work) answered.addAll(done.get(4, TimeUnit.MINUTES));
        sessions.forEach(Session::close);
        second.abort();
        assertEquals(Value.of((long) threads * each), second.execute(counter + " at: 1"));
        // Each committed attempt answered the value it committed: every one from 1 to the total, once.
        Collections.sort(answered);
        assertEquals(LongStream.rangeClosed(1, threads * each).boxed().toList(), answered);
        assertTrue(attempts.get() >= threads * each + threads - 1, attempts + " attempts");
    }

    @Test
    void aTransactionThatConflictsEveryTimeGivesUpAfterItsAttemptsWithGrowingPausesAndAbortsItsChanges() {
        String row = "always" + first.number();
        first.execute("Globals at: #" + row + " put: {0}");
        first.commit();
        AtomicInteger runs = new AtomicInteger();
        RetryPolicy five = RetryPolicy.defaults().withAttempts(5).withPauses(Duration.ofMillis(1), Duration.ofMillis(4));
        ClientLogRecords log = ClientLogRecords.catchAll();
        CommitConflictException conflict = assertThrows(CommitConflictException.class, () -> first.runTransaction(five, s -> {
            runs.incrementAndGet();
            s.execute(row + " at: 1 put: 100");
            // Another session commits a change to the same object first, every time.
            second.abort();
            second.execute(row + " at: 1 put: (" + row + " at: 1) + 1");
            second.commit();
        }));
        assertEquals(5, runs.get());
        assertTrue(conflict.isRetryable());
        assertEquals(Value.of(5), first.execute(row + " at: 1"), "aborted: it sees the other's five commits");
        // Each pause is drawn from the upper half of one that doubles up to the longest: 1, 2, 4, 4 ms.
        Pattern retry = Pattern.compile("session " + first.number() + ": transaction attempt (\\d) of 5 in (\\d+) us, after "
                + Pattern.quote(conflict.getMessage()));
        List<String> texts = log.texts(Level.FINE);
        long[] longest = {1000, 2000, 4000, 4000};
        for (int k = 0; k < longest.length; ++k) {
            Matcher m = retry.matcher(texts.get(k));
            assertTrue(m.matches(), texts.get(k));
            assertEquals(k + 2, Integer.parseInt(m.group(1)));
            long micros = Long.parseLong(m.group(2));
            assertTrue(micros >= longest[k] / 2 && micros <= longest[k], texts.get(k));
        }
        assertEquals("session " + first.number() + ": a transaction gave up after 5 attempts: " + conflict.getMessage(),
                texts.get(4));
    }

    @Test
    void aTransactionWhoseWorkFailsOtherwiseAbortsOnceAndThrowsTheFailureAsItIs() {
        String name = "failed" + first.number();
        AtomicInteger runs = new AtomicInteger();
        DatabaseException division = assertThrows(DatabaseException.class, () -> first.transaction(s -> {
            runs.incrementAndGet();
            s.execute("Globals at: #" + name + " put: 1");
            return s.execute("1/0");
        }));
        assertEquals(ErrorNumbers.DIVISION_BY_ZERO, division.number());
        assertFalse(division.isRetryable());
        IllegalStateException own = assertThrows(IllegalStateException.class, () -> first.runTransaction(s -> {
            runs.incrementAndGet();
            s.execute("Globals at: #" + name + " put: 2");
            throw new IllegalStateException("the work's own");
        }));
        assertEquals("the work's own", own.getMessage());
        assertEquals(2, runs.get());
        assertEquals(Value.of(false), first.execute("Globals includesKey: #" + name), "both aborted");
    }

    /**
     * The two users' exchange of docs/language.md, run by two sessions: every answer as the page
     * shows it. A reference's number depends on what was made before, so references compare as
     * the one the exchange stored.
     */
    @Test
    void theTwoUsersOfTheLanguagePageSeeWhatItShows() throws IOException {
        String page = Files.readString(Path.of(System.getProperty("tovizaf.docs.language")), StandardCharsets.UTF_8);
        int start = page.indexOf("\n```\nalice> ");
        List<String> lines = page.substring(start + 5, page.indexOf("\n```", start + 5)).lines().toList();
        assertTrue(lines.size() > 20, "the exchange has " + lines.size() + " lines");
        Map<String, Session> users = Map.of("alice", first, "bob", second);
        for (int i = 0; i < lines.size(); i += 2) {
            String[] typed = lines.get(i).split("> ", 2);
            Session user = users.get(typed[0]);
            String answer = shellAnswer(user, typed[1]);
            String stock = user.execute("Globals includesKey: #stock").equals(Value.of(true))
                    ? String.valueOf(user.executeForObject("Globals at: #stock").oop()) : "";
            assertEquals(lines.get(i + 1).replaceAll("change to \\d+", "change to " + stock), answer, lines.get(i));
        }
    }

    /** What the shell prints for a result that is a number or a boolean, or for an error. */
    private static String shellAnswer(Session session, String source) {
        try {
            Value value = session.execute(source);
            if (value instanceof IntegerValue integer) return String.valueOf(integer.value());
            if (value instanceof BooleanValue bool) return String.valueOf(bool.value());
            return value.toString();
        } catch (DatabaseException e) {
            return e.getMessage();
        }
    }

    private static void await(CyclicBarrier barrier) {
        try {
            barrier.await(1, TimeUnit.MINUTES);
        } catch (Exception e) {
            throw new IllegalStateException(e);
        }
    }
}

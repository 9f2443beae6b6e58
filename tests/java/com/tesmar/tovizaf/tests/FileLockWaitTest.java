package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.ExecutionTimeoutException;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.IOException;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/**
 * Another process holding the database file's write lock: a commit waits for it at its polls,
 * never inside a native call, so that every other session of this JVM keeps answering; objects
 * made meanwhile get references of the file once it is free, and the commit gives up after the
 * busy timeout (the default, 5 s) with 4063.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class FileLockWaitTest {
    private static final long HOLD_MILLIS = 2000;
    private static final long BUSY_TIMEOUT_MILLIS = 5000;
    private static final long SHORT_TIMEOUT_MILLIS = 300;
    private static final int BASELINE_CALLS = 20;
    // The least bound of a call while another session waits: a call that waited inside the
    // library for the lock would take the rest of the hold, seconds.
    private static final long LEAST_BOUND_MILLIS = 500;

    @TempDir Path folder;

    private Path file() {
        return folder.resolve("shop.zafdb");
    }

    @Test
    void aCommitWaitsForAnotherProcesssLockWhileAnotherSessionAnswersAndGoesThroughOnceItIsFree() throws Exception {
        try (Session committer = ClientDatabase.login(file());
                Session reader = ClientDatabase.login(file());
                Session maker = ClientDatabase.login(file())) {
            committer.execute("Globals at: #kept put: 1");
            committer.commit();
            committer.execute("Globals at: #kept put: 2");
            long bound = boundOfCalls(reader);
            Process holder = FileFaultsTest.holdWriteLock(file());
            long locked = System.nanoTime();
            CompletableFuture<Void> commit;
            CompletableFuture<Value> made;
            try {
                commit = CompletableFuture.runAsync(committer::commit);
                // A symbol new to the file: the file's lock makes it one for every process.
                made = maker.executeAsync("made := Array new: 3. made at: 1 put: #madeWhileLocked. 0");
                long longest = callsUntil(reader, locked + TimeUnit.MILLISECONDS.toNanos(HOLD_MILLIS), bound);
                System.out.println("calls of another session while the lock was held: longest " + longest
                        + " ms, bound " + bound + " ms");
                assertFalse(commit.isDone(), "the commit answered while the lock was held");
                assertFalse(made.isDone(), () -> "objects got references while the lock was held: " + made);
            } finally {
                release(holder);
            }
            commit.get(1, TimeUnit.MINUTES);
            assertEquals(Value.of(0), made.get(1, TimeUnit.MINUTES));
            maker.abort();  // to the committer's commit, which changed Globals too
            maker.execute("Globals at: #made put: made");
            maker.commit();
        }
        assertEquals(List.of("IntegerValue[value=2]", "BooleanValue[value=true]"),
                FileProcess.run(file(), "kept", "(made at: 1) == #madeWhileLocked"));
    }

    @Test
    void aCommitGivesUpAfterTheBusyTimeoutWith4063AndAShortTimeoutOfTheCallGivesUpAtOnce() throws Exception {
        try (Session committer = ClientDatabase.login(file()); Session reader = ClientDatabase.login(file())) {
            committer.execute("Globals at: #kept put: 1");
            committer.commit();
            committer.execute("Globals at: #kept put: 2");
            long bound = boundOfCalls(reader);
            Process holder = FileFaultsTest.holdWriteLock(file());
            try {
                CompletableFuture<Void> commit = CompletableFuture.runAsync(committer::commit);
                long longest = callsUntil(reader, System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(HOLD_MILLIS), bound);
                System.out.println("calls of another session while a commit waited: longest " + longest + " ms");
                ExecutionException failed =
                        assertThrows(ExecutionException.class, () -> commit.get(1, TimeUnit.MINUTES));
                DatabaseException busy = (DatabaseException) failed.getCause();
                assertEquals(FileFaultsTest.FILE_BUSY, busy.number(), busy.getMessage());
                assertEquals("error 4063: database file is busy: " + file() + ": another process held it for more than "
                        + BUSY_TIMEOUT_MILLIS + " ms; nothing was written and the changes are kept: commit again, or abort to drop them",
                        busy.getMessage());
                // The call's own timeout applies to the wait: it gives up long before the file's.
                long started = System.nanoTime();
                assertThrows(ExecutionTimeoutException.class,
                        () -> committer.execute("System abort. Globals at: #kept put: 3. System commit",
                                Duration.ofMillis(SHORT_TIMEOUT_MILLIS)));
                long gaveUp = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
                assertTrue(gaveUp < BUSY_TIMEOUT_MILLIS, "the call's timeout waited " + gaveUp + " ms");
            } finally {
                release(holder);
            }
            // The given-up commit goes on trying, and goes through once the lock is free.
            assertEquals(Value.of(3), committer.execute("kept"));
        }
        assertEquals(List.of("IntegerValue[value=3]"), FileProcess.run(file(), "kept"));
    }

    // The bound of one call of the session while another waits: its calls measured with the
    // file free, with room for a loaded machine.
    private static long boundOfCalls(Session session) {
        long longest = 0;
        for (int i = 0; i < BASELINE_CALLS; ++i) longest = Math.max(longest, timedCall(session));
        return Math.max(LEAST_BOUND_MILLIS, 20 * longest);
    }

    // Calls the session until the deadline, each within the bound; answers the longest.
    private static long callsUntil(Session session, long deadline, long bound) {
        long longest = 0;
        while (System.nanoTime() < deadline) {
            long took = timedCall(session);
            assertTrue(took <= bound, "a call took " + took + " ms, more than " + bound);
            longest = Math.max(longest, took);
        }
        return longest;
    }

    private static long timedCall(Session session) {
        long started = System.nanoTime();
        assertEquals(Value.of(7), session.execute("3 + 4"));
        return TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started);
    }

    private static void release(Process holder) throws IOException, InterruptedException {
        holder.getOutputStream().close();
        assertTrue(holder.waitFor(1, TimeUnit.MINUTES), "the lock's holder did not end");
    }
}

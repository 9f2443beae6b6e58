package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.ToviZafCodes;
import com.tesmar.tovizaf.client.DatabaseBusyException;
import com.tesmar.tovizaf.client.DatabaseFileException;
import com.tesmar.tovizaf.client.ErrorNumbers;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.RetryPolicy;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Path;
import java.util.List;
import java.util.Optional;
import java.util.concurrent.TimeUnit;
import java.util.logging.Level;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/**
 * {@link Session#transaction}'s retries on a database file: two processes adding to one
 * counter, and another program holding the file's lock. ctest gives this JVM a busy timeout of
 * 300 ms (ZAF_STANDIN_BUSY_TIMEOUT_MS) rather than 5 s.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class FileTransactionsTest {
    private static final int ADDITIONS = 200;
    private static final Pattern TRANSACTED = Pattern.compile("transacted, (\\d+) attempts, at most (\\d+) for one");

    @TempDir Path folder;

    @Test
    void twoProcessesAddingInTransactionsRetryTheirConflictsAndReachTheExactTotal() {
        Path file = folder.resolve("count.zafdb");
        assertEquals(List.of("IntegerValue[value=0]", "committed"),
                FileProcess.run(file, "Globals at: #counter put: 0", "commit"));
        long attempts = 0;
        long most = 0;
        try (FileProcess one = FileProcess.start(file, "transact", String.valueOf(ADDITIONS));
                FileProcess two = FileProcess.start(file, "transact", String.valueOf(ADDITIONS))) {
            // Both have read 0 before either commits: one of them must retry.
            assertEquals(FileProcessMain.READY, one.next());
            assertEquals(FileProcessMain.READY, two.next());
            one.send("go");
            two.send("go");
            for (FileProcess child : List.of(one, two)) {
                Matcher done = TRANSACTED.matcher(child.next());
                assertTrue(done.matches());
                attempts += Long.parseLong(done.group(1));
                most = Math.max(most, Long.parseLong(done.group(2)));
            }
            one.finish();
            two.finish();
        }
        System.out.println(attempts + " attempts for " + 2 * ADDITIONS + " additions, at most " + most + " for one");
        assertEquals(List.of("IntegerValue[value=" + 2 * ADDITIONS + "]"), FileProcess.run(file, "counter"));
        assertTrue(attempts > 2 * ADDITIONS, attempts + " attempts: none was retried");
    }

    @Test
    void aTransactionKeptWaitingByAnotherProcesssLockRetriesOnceItIsFree() throws Exception {
        Path file = folder.resolve("kept.zafdb");
        ClientLogRecords log = ClientLogRecords.catchAll();
        try (Session session = ClientDatabase.database().login(Login.of(file.toString(), "zafuser", "zafpass"))) {
            session.execute("Globals at: #kept put: 0");
            session.commit();
            Process holder = FileFaultsTest.holdWriteLock(file);
            int[] attempts = {0};
            try {
                // One attempt only: the busy file is thrown, a file error that ends the attempt.
                DatabaseBusyException busy = assertThrows(DatabaseBusyException.class,
                        () -> session.runTransaction(RetryPolicy.defaults().withAttempts(1),
                                s -> s.execute("Globals at: #kept put: -1")));
                assertInstanceOf(DatabaseFileException.class, busy);
                assertEquals(ErrorNumbers.FILE_BUSY, busy.number());
                assertTrue(busy.isRetryable());
                assertEquals(Optional.empty(), busy.suspendedProcess());
                assertEquals(ToviZafCodes.NIL_OOP, busy.context());
                assertEquals(Value.of(0), session.execute("kept"), "aborted");
                int committed = session.transaction(s -> {
                    // The first attempt's commit met the lock; the second finds it free.
                    if (++attempts[0] == 2) release(holder);
                    s.execute("Globals at: #kept put: " + attempts[0]);
                    return attempts[0];
                });
                assertEquals(2, committed);
            } finally {
                release(holder);
            }
            List<String> retries = log.texts(Level.FINE).stream().filter(t -> t.contains("transaction attempt")).toList();
            assertEquals(1, retries.size(), retries.toString());
            assertTrue(retries.get(0).matches("session " + session.number() + ": transaction attempt 2 of " + RetryPolicy.DEFAULT_ATTEMPTS + " in \\d+ us,"
                    + " after error " + ErrorNumbers.FILE_BUSY + ": database file is busy: .*"), retries.get(0));
        }
        assertEquals(List.of("IntegerValue[value=2]"), FileProcess.run(file, "kept"));
    }

    private static void release(Process holder) {
        try {
            holder.getOutputStream().close();
            assertTrue(holder.waitFor(1, TimeUnit.MINUTES), "the lock's holder did not end");
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IllegalStateException(e);
        }
    }
}

package com.tesmar.tovizaf.tests;

import static com.tesmar.tovizaf.ToviZafCodes.RC_FAILED;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.DatabaseClosedException;
import com.tesmar.tovizaf.client.Scope;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.SessionClosedException;
import com.tesmar.tovizaf.client.Value;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * A Database closed with sessions open: it logs them out in the library, stops its threads,
 * refuses logins and asynchronous calls, and a start-up with the same settings answers an open
 * one again. Each test closes the database it started.
 */
@Timeout(value = 2, unit = TimeUnit.MINUTES)
class ClientDatabaseCloseTest {
    private static final String POLLER_PREFIX = "tovizaf-poller-";

    /** Whether the library still has the session: an execution in a logged-out one fails. */
    private static boolean loggedIn(int session) {
        ToviZafException exc = new ToviZafException();
        if (ToviZafInterface._executeStr(session, "nil", exc) == RC_FAILED) return false;
        TestDatabase.check(TestDatabase.poll(session, new ToviZafReport(), exc), exc);
        return true;
    }

    private static List<Thread> pollers() {
        return Thread.getAllStackTraces().keySet().stream().filter(t -> t.getName().startsWith(POLLER_PREFIX)).toList();
    }

    @Test
    void closingLogsOutItsSessionsAndRefusesLogins() throws Exception {
        Database database = ClientDatabase.database();
        Session first = database.login(ClientDatabase.LOGIN);
        Session second = database.login(ClientDatabase.LOGIN);
        Session closedBefore = database.login(ClientDatabase.LOGIN);
        closedBefore.close();
        Scope scope = first.openScope();
        assertEquals(Value.of(7), first.executeAsync("3 + 4").get());
        List<Thread> threads = pollers();
        assertFalse(threads.isEmpty());

        database.close();
        assertEquals(List.of(false, false, false, false, false), List.of(first.isOpen(), second.isOpen(),
                scope.isOpen(), loggedIn(first.number()), loggedIn(second.number())));
        assertTrue(database.isClosed());
        for (Thread thread : threads) {
            thread.join(TimeUnit.MINUTES.toMillis(1));
            assertFalse(thread.isAlive(), thread.getName());
        }
        DatabaseClosedException refused =
                assertThrows(DatabaseClosedException.class, () -> database.login(ClientDatabase.LOGIN));
        assertEquals("the database is closed: no new sessions", refused.getMessage());
        assertThrows(SessionClosedException.class, () -> first.execute("1"));
        for (CompletableFuture<?> late : List.of(second.executeAsync("1"), second.commitAsync(), second.abortAsync())) {
            ExecutionException failed = assertThrows(ExecutionException.class, late::get);
            assertInstanceOf(SessionClosedException.class, failed.getCause());
        }
        database.close();  // a second close does nothing
    }

    @Test
    void aStartAfterCloseAnswersAnOpenDatabase() {
        Database closed = ClientDatabase.database();
        closed.close();
        try (Database again = ClientDatabase.database(); Session session = again.login(ClientDatabase.LOGIN)) {
            assertNotSame(closed, again);
            assertEquals(List.of(false, true), List.of(again.isClosed(), closed.isClosed()));
            assertEquals(Value.of(7), session.execute("3 + 4"));
            assertEquals(again, ClientDatabase.database());
        }
        assertThrows(IllegalStateException.class,
                () -> Database.start(ClientDatabase.SETTINGS.withAppName("other settings")));
    }
}

package com.tesmar.tovizaf.tests;

import static com.tesmar.tovizaf.ToviZafCodes.RC_FAILED;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Scope;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * What gives a session or a reference back does so on an interrupted thread too, and leaves
 * the interrupt flag set: a pool shut down with shutdownNow leaks nothing.
 */
@Timeout(value = 2, unit = TimeUnit.MINUTES)
class ClientClosingTest {
    @AfterEach
    void clearInterrupt() {
        Thread.interrupted();
    }

    /** Whether the library still has the session: an execution in a logged-out one fails. */
    private static boolean loggedIn(int session) {
        ToviZafException exc = new ToviZafException();
        int code = ToviZafInterface._executeStr(session, "nil", exc);
        if (code == RC_FAILED) return false;
        TestDatabase.check(TestDatabase.poll(session, new com.tesmar.tovizaf.ToviZafReport(), exc), exc);
        return true;
    }

    /** Whether the database still has the object: a reference to a collected one is an error. */
    private static boolean exists(Session session, long oop) {
        return ClientDatabase.exists(session, oop);
    }

    @Test
    void aSessionClosedOnAnInterruptedThreadLogsOut() {
        Session session = ClientDatabase.login();
        assertTrue(loggedIn(session.number()));
        Thread.currentThread().interrupt();
        session.close();
        assertEquals(List.of(true, false, false),
                List.of(Thread.interrupted(), session.isOpen(), loggedIn(session.number())));
    }

    @Test
    void aScopeClosedOnAnInterruptedThreadGivesUpItsReferences() {
        try (Session session = ClientDatabase.login()) {
            Scope scope = session.openScope();
            long oop = scope.executeForObject("Array new: 3").oop();
            Thread.currentThread().interrupt();
            scope.close();
            boolean interrupted = Thread.interrupted();
            ClientDatabase.collectGarbage(session);
            assertEquals(List.of(true, false, false), List.of(interrupted, scope.isOpen(), exists(session, oop)));
        }
    }

    @Test
    void aReleaseOnAnInterruptedThreadGivesTheReferenceUp() {
        try (Session session = ClientDatabase.login()) {
            ObjectRef array = session.executeForObject("Array new: 3");
            Thread.currentThread().interrupt();
            session.release(array);
            boolean interrupted = Thread.interrupted();
            ClientDatabase.collectGarbage(session);
            assertEquals(List.of(true, false), List.of(interrupted, exists(session, array.oop())));
        }
    }

    @Test
    void aLoginOnAnInterruptedThreadAnswersAWorkingSession() {
        Thread.currentThread().interrupt();
        Session session = ClientDatabase.login();
        boolean interrupted = Thread.interrupted();
        try (session) {
            assertEquals(List.of(true, Value.of(7)), List.of(interrupted, session.execute("3 + 4")));
        }
        assertEquals(false, loggedIn(session.number()));
    }

    @Test
    void aPoolShutDownNowLogsEverySessionOut() throws InterruptedException {
        int workers = 4;
        ExecutorService pool = Executors.newFixedThreadPool(workers);
        List<Session> sessions = Collections.synchronizedList(new ArrayList<>());
        CountDownLatch allIn = new CountDownLatch(workers);
        for (int i = 0; i < workers; ++i) {
            pool.execute(() -> {
                try (Session session = ClientDatabase.login()) {
                    sessions.add(session);
                    allIn.countDown();
                    // A service's work until the pool stops it.
                    while (!Thread.currentThread().isInterrupted()) session.execute("3 + 4");
                } catch (RuntimeException e) {
                    // An execution given up by the interrupt: the close above still runs.
                }
            });
        }
        assertTrue(allIn.await(1, TimeUnit.MINUTES));
        pool.shutdownNow();
        assertTrue(pool.awaitTermination(1, TimeUnit.MINUTES));
        assertEquals(Collections.nCopies(workers, false),
                sessions.stream().map(s -> s.isOpen() || loggedIn(s.number())).toList());
    }
}

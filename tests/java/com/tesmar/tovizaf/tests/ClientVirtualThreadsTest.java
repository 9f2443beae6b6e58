package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * Many virtual threads against a few sessions: they queue for a session and for the library
 * on the client API's own locks, where a virtual thread parks, and every one gets its own
 * answers. Run in a JVM of JDK 21 or later (ctest gives it JDK 25 where that is installed);
 * in an older one the test is skipped and says why.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class ClientVirtualThreadsTest {
    private static final int THREADS = 1000;
    private static final int SESSIONS = 3;
    private static final int CALLS = 20;

    // JDK 17 compiles the tests: the virtual threads' executor is looked up where it exists.
    private static ExecutorService virtualThreads() throws ReflectiveOperationException {
        return (ExecutorService) Executors.class.getMethod("newVirtualThreadPerTaskExecutor").invoke(null);
    }

    @Test
    void manyVirtualThreadsOnAFewSessionsEachGetTheirOwnAnswers() throws Exception {
        String note = System.getProperty("tovizaf.test.jdk25.note");
        assumeTrue(Runtime.version().feature() >= 21, "virtual threads need JDK 21 or later; this JVM is "
                + Runtime.version() + (note == null ? "" : "; " + note));
        List<Session> sessions = new ArrayList<>();
        for (int i = 0; i < SESSIONS; ++i) sessions.add(ClientDatabase.login());
        List<String> wrong = Collections.synchronizedList(new ArrayList<>());
        ExecutorService threads = virtualThreads();
        try {
            List<Future<?>> done = new ArrayList<>();
            for (int t = 0; t < THREADS; ++t) {
                int thread = t;
                Session session = sessions.get(t % SESSIONS);
                done.add(threads.submit(() -> {
                    for (int call = 0; call < CALLS; ++call) {
                        long expected = thread * 1000L + call;
                        Value got = call % 2 == 0 ? session.execute(thread + " * 1000 + " + call)
                                                  : session.perform(Value.of(thread * 1000L), "+", Value.of(call));
                        if (!Value.of(expected).equals(got)) wrong.add(thread + "/" + call + ": " + got);
                    }
                }));
            }
            for (Future<?> future : done) future.get();
        } finally {
            threads.shutdown();
            for (Session session : sessions) session.close();
        }
        assertEquals(List.of(), wrong.subList(0, Math.min(10, wrong.size())));
    }
}

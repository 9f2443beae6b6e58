package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.ExecutionTimeoutException;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.time.Duration;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The settings' default timeout: calls that give none wait at most that long; a call's own
 * timeout wins. Results take 40 polls here (ZAF_STANDIN_POLLS_UNTIL_READY from ctest), a few
 * hundred milliseconds.
 */
class ClientDefaultTimeoutTest {
    private static final Duration DEFAULT = Duration.ofMillis(15);

    @Test
    void callsWithoutATimeoutOfTheirOwnWaitAtMostTheDefault() {
        assertNotNull(System.getenv("ZAF_STANDIN_POLLS_UNTIL_READY"), "run with ZAF_STANDIN_POLLS_UNTIL_READY set");
        Database database = Database.start(ClientDatabase.SETTINGS.withTimeout(DEFAULT));
        try (Session session = database.login(ClientDatabase.LOGIN)) {
            ExecutionTimeoutException e = assertThrows(ExecutionTimeoutException.class, () -> session.execute("1"));
            assertEquals(List.of(session.number(), DEFAULT), List.of(e.session(), e.timeout()));
            assertThrows(ExecutionTimeoutException.class, () -> session.perform(Value.of(1), "+", Value.of(2)));
            assertEquals(Value.of(3), session.execute("1 + 2", Duration.ofMinutes(1)));
        }
    }
}

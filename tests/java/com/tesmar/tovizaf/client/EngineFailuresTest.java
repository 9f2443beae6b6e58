package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.NIL_OOP;
import static com.tesmar.tovizaf.ToviZafCodes.RC_ALLOCATION_FAILED;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tesmar.tovizaf.ToviZafException;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * Answers of the natives that the embedded client library never gives (a -2 after every
 * write is cut to the natives' limits, a fatal error), handed to the client API's own
 * reading of results, from inside its package.
 */
class EngineFailuresTest {
    private static final Login LOGIN = Login.of("local", "zafuser", "zafpass");

    @Test
    void aMinusTwoIsAnAllocationFailureNamingTheNative() {
        AllocationFailedException e = assertThrows(AllocationFailedException.class,
                () -> NativeCalls.check("_putObjs", RC_ALLOCATION_FAILED, new ToviZafException(), 0));
        assertEquals(List.of("_putObjs", "error 2318: _putObjs could not pin a string or allocate a Java string or "
                + "array (result -2)"), List.of(e.nativeName(), e.getMessage()));
        assertEquals(true, e instanceof DatabaseException);
    }

    @Test
    void aFatalErrorClosesTheSession() {
        Session session = Database.start(Settings.defaults().withAppName("engine-failures")).login(LOGIN);
        DatabaseException fatal = new DatabaseException(4099, "the session's server went away", NIL_OOP, NIL_OOP,
                true, List.of());
        DatabaseException thrown = assertThrows(DatabaseException.class,
                () -> session.engine().exclusive(session, Wait.FOREVER, () -> {
                    throw fatal;
                }));
        assertSame(fatal, thrown);
        assertEquals(false, session.isOpen());
        assertThrows(SessionClosedException.class, () -> session.execute("3 + 4"));
        session.close();
    }

    @Test
    void anErrorThatIsNotFatalLeavesTheSessionOpen() {
        try (Session session = Database.start(Settings.defaults().withAppName("engine-failures")).login(LOGIN)) {
            assertThrows(DatabaseException.class, () -> session.engine().exclusive(session, Wait.FOREVER, () -> {
                throw new DatabaseException(4033, "error: x");
            }));
            assertEquals(Value.of(7), session.execute("3 + 4"));
        }
    }
}

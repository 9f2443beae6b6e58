package com.tesmar.tovizaf.tests;

import static com.tesmar.tovizaf.ToviZafCodes.CONTINUE_ERROR;
import static com.tesmar.tovizaf.ToviZafCodes.GENERIC_ERROR;
import static com.tesmar.tovizaf.ToviZafCodes.NIL_OOP;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.SuspendedProcess;
import com.tesmar.tovizaf.client.Value;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * A process that an execution error suspended, continued both ways: resumed with a value
 * (the failed send answers it and the execution runs on) or failed with an error of the
 * caller's own.
 */
class ClientContinueTest extends OneSessionTest {

    private static SuspendedProcess suspended(String source) {
        DatabaseException e = assertThrows(DatabaseException.class, () -> session.execute(source));
        return e.suspendedProcess().orElseThrow();
    }

    static Stream<Arguments> resumptions() {
        return Stream.of(
                Arguments.of("(1/0) + 1", Value.of(42), Value.of(43)),
                Arguments.of("(1/0) printString", null, Value.of("nil")),
                Arguments.of("n := 0. n := n + 1. 1/0. n := n + 10", Value.of(5), Value.of(11)),
                Arguments.of("3 + (1/0)", Value.of(Long.MAX_VALUE - 3), Value.of(Long.MAX_VALUE)),
                Arguments.of("(1/0) , 'def'", Value.of("abc"), Value.of("abcdef")),
                Arguments.of("(1/0) == #sym", Value.symbol("sym"), Value.of(true)),
                Arguments.of("(1/0) value", Value.character(0x1F600), Value.of(0x1F600)),
                Arguments.of("3 +", Value.of(5), Value.of(5)));
    }

    @ParameterizedTest(name = "{0} resumed with {1}")
    @MethodSource("resumptions")
    void aResumedProcessRunsOnWithTheReplacement(String source, Value replacement, Value expected) {
        SuspendedProcess process = suspended(source);
        Value result = replacement == null ? session.resume(process) : session.resume(process, replacement);
        assertEquals(expected, result);
    }

    @Test
    void aProcessThatFailsAgainIsSuspendedAgain() {
        SuspendedProcess first = suspended("(1/0) + (2/0)");
        DatabaseException again = assertThrows(DatabaseException.class, () -> session.resume(first, Value.of(1)));
        assertEquals("division by zero: 2 / 0", again.databaseMessage());
        assertEquals(Value.of(3), session.resume(again.suspendedProcess().orElseThrow(), Value.of(2)));
        DatabaseException gone = assertThrows(DatabaseException.class, () -> session.resume(first, Value.of(1)));
        assertEquals(ClientDatabase.NOT_A_PROCESS, gone.number());
    }

    @Test
    void aFailedProcessAnswersTheCallersErrorWithItsTexts() {
        SuspendedProcess process = suspended("1/0");
        DatabaseException failed = session.fail(process, "it broke", "at Example.main");
        assertEquals(CONTINUE_ERROR, failed.number());
        assertEquals("it broke", failed.databaseMessage());
        assertEquals(NIL_OOP, failed.category());
        assertEquals(NIL_OOP, failed.context());
        assertTrue(failed.suspendedProcess().isEmpty());
        List<Long> args = failed.arguments();
        assertEquals(3, args.size());
        assertEquals(GENERIC_ERROR, args.get(0));
        assertEquals(Value.of("it broke"), session.value(session.reference(args.get(1))));
        assertEquals(Value.of("at Example.main"), session.value(session.reference(args.get(2))));
        assertEquals(Value.of(7), session.execute("3 + 4"));
    }

    @Test
    void aFailThatIsRefusedThrowsTheRefusal() {
        // A process that names no object: the natives refuse the call rather than fail a process.
        SuspendedProcess nothing = new SuspendedProcess(session.number(), 0);
        DatabaseException refused = assertThrows(DatabaseException.class, () -> session.fail(nothing, "m", "s"));
        assertEquals(List.of(GENERIC_ERROR, "continue(): process report yields no reference"),
                List.of(refused.number(), refused.databaseMessage()));
        assertEquals(Value.of(7), session.execute("3 + 4"));
    }

    @Test
    void aProcessOfAnotherSessionIsRefused() {
        SuspendedProcess process = suspended("1/0");
        try (Session other = ClientDatabase.login()) {
            assertNotEquals(session.number(), other.number());
            assertThrows(IllegalArgumentException.class, () -> other.resume(process, Value.of(1)));
            assertThrows(IllegalArgumentException.class, () -> other.fail(process, "no", "stack"));
        }
        assertEquals(Value.of(1), session.resume(process, Value.of(1)));
    }
}

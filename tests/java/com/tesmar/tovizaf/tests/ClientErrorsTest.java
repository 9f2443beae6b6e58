package com.tesmar.tovizaf.tests;

import static com.tesmar.tovizaf.ToviZafCodes.GENERIC_ERROR;
import static com.tesmar.tovizaf.ToviZafCodes.NIL_OOP;
import static com.tesmar.tovizaf.ToviZafCodes.RC_FAILED;
import static com.tesmar.tovizaf.ToviZafCodes.RC_NOT_READY;
import static com.tesmar.tovizaf.ToviZafCodes.RC_OK;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.LibraryException;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.SuspendedProcess;
import com.tesmar.tovizaf.client.Value;
import java.util.Arrays;
import java.util.List;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Failures as exceptions: an execution error carries the whole record the natives report for
 * the same source, and the library's own refusals are LibraryExceptions; the session goes on.
 */
class ClientErrorsTest extends OneSessionTest {
    /**
     * The record the natives fill for a source that fails, called on the client's session: the
     * objects an error names are that session's own until a commit, so only it can decode them.
     */
    private static ToviZafException rawError(String source) {
        int rawSession = session.number();
        ToviZafException exc = new ToviZafException();
        assertEquals(RC_OK, ToviZafInterface._executeStr(rawSession, source, exc));
        int code;
        while ((code = ToviZafInterface._nbEnd(rawSession, new ToviZafReport(), exc)) == RC_NOT_READY) {
            Thread.onSpinWait();
        }
        assertEquals(RC_FAILED, code);
        return exc;
    }

    private static List<Value> decoded(List<Long> references) {
        return references.stream().map(oop -> session.value(session.reference(oop))).toList();
    }

    static Stream<String> failingSources() {
        return Stream.of("(1/0) + 1", "3 foo", "3 + 'a'", "zork", "'abc' at: 10", "3 +", "nil error: 'boom'",
                "#a at: 1 put: $b", "9223372036854775807 + 1");
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("failingSources")
    void anExecutionErrorCarriesTheWholeRecord(String source) {
        ToviZafException raw = rawError(source);
        DatabaseException e = assertThrows(DatabaseException.class, () -> session.execute(source));
        assertEquals(raw.number, e.number());
        assertEquals(raw.message, e.databaseMessage());
        assertEquals("error " + raw.number + ": " + raw.message, e.getMessage());
        assertEquals(raw.category, e.category());
        assertEquals(raw.fatal, e.fatal());
        // The arguments are objects of each execution's own (the receiver, the selector): equal values.
        assertEquals(decoded(Arrays.stream(raw.args).boxed().toList()), decoded(e.arguments()));
        // Each execution suspends a process of its own.
        assertNotEquals(NIL_OOP, e.context());
        assertNotEquals(raw.context, e.context());
        assertEquals(new SuspendedProcess(session.number(), e.context()), e.suspendedProcess().orElseThrow());
        assertFalse(e instanceof LibraryException);
        assertEquals(Value.of(7), session.execute("3 + 4"));
    }

    // A reference of no object (0) cannot be made through the API any more (every ObjectRef
    // comes from its session): the natives' refusals of it are the natives' tests' to show.
    static Stream<Arguments> refusals() {
        return Stream.of(
                refusal("continue(): process report yields no reference",
                        s -> s.resume(new SuspendedProcess(s.number(), 0))),
                refusal("getBytes(): startIndex > 2147483647",
                        s -> s.bytes(s.object(Value.of("abc")), 1L << 31, 1)));
    }

    private static Arguments refusal(String message, Consumer<Session> call) {
        return Arguments.of(message, call);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refusals")
    void aRefusalOfTheLibraryIsALibraryException(String message, Consumer<Session> call) {
        LibraryException e = assertThrows(LibraryException.class, () -> call.accept(session));
        assertEquals(GENERIC_ERROR, e.number());
        assertEquals(message, e.databaseMessage());
        assertEquals(NIL_OOP, e.category());
        assertEquals(NIL_OOP, e.context());
        assertFalse(e.fatal());
        assertEquals(List.of(), e.arguments());
        assertTrue(e.suspendedProcess().isEmpty());
        assertEquals(Value.of(7), session.execute("3 + 4"));
    }
}

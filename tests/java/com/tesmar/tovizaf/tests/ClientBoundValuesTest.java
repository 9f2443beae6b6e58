package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.SuspendedProcess;
import com.tesmar.tovizaf.client.Value;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Executions with values bound to names: each value arrives as itself (a string holding
 * quotes or code stays that string), the names are the execution's alone, and what no name
 * may be is refused by the client and, sent by hand, by the database.
 */
class ClientBoundValuesTest extends OneSessionTest {
    private static final int BAD_ARGUMENT = 4025;
    private static final int WRONG_CLASS = 4021;
    private static final int PARSE_ERROR = 4030;
    private static final int UNDEFINED_VARIABLE = 4035;

    static Stream<Value> values() {
        return Stream.of(Value.of("it's"), Value.of("'); Globals at: #x put: 1. ('"), Value.of("x := 1"),
                Value.of("\"not a comment\""), Value.of(""), Value.of(7), Value.of(Long.MIN_VALUE), Value.of(2.5),
                Value.NIL, Value.of(true), Value.character(0x1F600), Value.symbol("at:put:"));
    }

    @ParameterizedTest
    @MethodSource("values")
    void aBoundValueArrivesAsItself(Value value) {
        assertEquals(value, session.execute("v", Map.of("v", value)));
        assertEquals(value, session.execute("{v} at: 1", Map.of("v", value)));
    }

    @Test
    void aStringHoldingCodeIsOnlyAString() {
        String code = "'); Globals at: #injected put: 1. ('";
        assertEquals(Value.of(code.length()), session.execute("s size", Map.of("s", Value.of(code))));
        assertEquals(Value.of("''');'"), session.execute("s printString", Map.of("s", Value.of("');"))),
                "printed as a string, its quote doubled");
        assertThrows(DatabaseException.class, () -> session.execute("injected"));
    }

    @Test
    void namesHideTheSessionsVariablesAndLeaveThem() {
        session.execute("x := 1");
        assertEquals(Value.of(42), session.execute("x + y", Map.of("x", Value.of(40), "y", Value.of(2))));
        assertEquals(Value.of(1), session.execute("x"));
        DatabaseException e = assertThrows(DatabaseException.class, () -> session.execute("y"));
        assertEquals(UNDEFINED_VARIABLE, e.number());
        // A class's name too: Array here is the caller's value.
        assertEquals(Value.of(3), session.execute("Array + 1", Map.of("Array", Value.of(2))));
        assertEquals(Value.of(3), session.execute("(Array new: 3) size"));
    }

    @Test
    void aReferenceIsBoundAsTheSameObject() {
        ObjectRef array = session.executeForObject("Array new: 2");
        session.execute("a at: 1 put: b", Map.of("a", array, "b", Value.of("one")));
        assertEquals(List.of(Value.of("one"), Value.NIL), session.elements(array));
        assertEquals(Value.of(true), session.execute("a == b", Map.of("a", array, "b", array)));
        session.release(array);
    }

    @Test
    void aBoundNameCannotBeAssigned() {
        DatabaseException e = assertThrows(DatabaseException.class,
                () -> session.execute("n := n + 1", Map.of("n", Value.of(1))));
        assertEquals(PARSE_ERROR, e.number());
        assertTrue(e.getMessage().contains("n is bound for this execution and cannot be assigned"), e.getMessage());
    }

    @Test
    void aSuspendedExecutionKeepsItsValues() {
        // The string is made for the call alone: only the suspended process keeps it.
        DatabaseException e = assertThrows(DatabaseException.class,
                () -> session.execute("1 / 0. kept", Map.of("kept", Value.of("kept text"))));
        SuspendedProcess process = e.suspendedProcess().orElseThrow();
        ClientDatabase.collectGarbage(session);
        assertEquals(Value.of("kept text"), session.resume(process));
    }

    @Test
    void noNamesIsThePlainExecution() {
        assertEquals(Value.of(7), session.execute("3 + 4", Map.of()));
    }

    @ParameterizedTest
    @ValueSource(strings = {"", "1x", "a b", "x'", "x:", "nil", "true", "false", "é"})
    void theClientRefusesWhatNoNameMayBe(String name) {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                () -> session.execute("3", Map.of(name, Value.of(1))));
        assertEquals("not a name a variable may have: \"" + name + "\"", e.getMessage());
    }

    @Test
    void theClientRefusesMoreNamesThanOneSendCarries() {
        Map<String, Value> eleven = new HashMap<>();
        IntStream.range(0, 11).forEach(i -> eleven.put("v" + i, Value.of(i)));
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> session.execute("3", eleven));
        assertEquals("at most 10 names per execution: 11", e.getMessage());
        eleven.remove("v10");
        assertEquals(Value.of(45), session.execute("v0+v1+v2+v3+v4+v5+v6+v7+v8+v9", eleven));
    }

    @Test
    void theDatabaseRefusesWrongPairsSentByHand() {
        String pair = "executeNamed:value:";
        record Case(Value receiver, String selector, List<Value> args, int number, String text) {}
        List<Case> cases = List.of(
                new Case(Value.of("x"), pair, List.of(Value.of("1x"), Value.of(1)), BAD_ARGUMENT,
                        "#executeNamed:value: '1x' is no name a variable may have"),
                new Case(Value.of("x"), pair, List.of(Value.of(3), Value.of(1)), BAD_ARGUMENT,
                        "#executeNamed:value: 3 is not a string or a symbol"),
                new Case(Value.of("x"), pair + pair, List.of(Value.of("x"), Value.of(1), Value.symbol("x"), Value.of(2)),
                        BAD_ARGUMENT, "#executeNamed:value: #x is bound twice"),
                new Case(Value.of(3), pair, List.of(Value.of("x"), Value.of(1)), WRONG_CLASS,
                        "the source 3 is not a string"));
        for (Case c : cases) {
            DatabaseException e = assertThrows(DatabaseException.class,
                    () -> session.perform(c.receiver(), c.selector(), c.args().toArray(Value[]::new)));
            assertEquals(c.number(), e.number(), c.text());
            assertTrue(e.getMessage().contains(c.text()), e.getMessage());
        }
        assertEquals(Value.of(2), session.perform(Value.of("x"), pair, Value.symbol("x"), Value.of(2)));
    }
}

package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Many arrays made and filled at once, and many objects' elements read at once: each array
 * holds its own values in order, whatever the sizes, the kinds of value and the number of calls
 * the transfer takes (4 references a call here); nothing made or read for the work is kept.
 */
class ClientBulkTest extends OneSessionTest {
    private static final int RECORDS = 300;  // many calls' worth of values

    private static Value printed(Value made) {
        return session.execute("made printString", Map.of("made", made));
    }

    private static List<ObjectRef> arrays(ObjectRef made) {
        List<ObjectRef> arrays = new ArrayList<>();
        for (Value value : session.elements(made)) arrays.add((ObjectRef) value);
        return arrays;
    }

    static Stream<Arguments> layouts() {
        ObjectRef parent = session.executeForObject("Globals at: #bulkParent put: (Array new: 1)");
        List<List<Value>> records = new ArrayList<>();
        StringBuilder shown = new StringBuilder("(");
        for (int i = 0; i < RECORDS; ++i) {
            records.add(List.of(Value.of(i), Value.of("name " + i), parent));
            shown.append(i == 0 ? "" : " ").append("(").append(i).append(" 'name ").append(i).append("' (nil))");
        }
        return Stream.of(
                Arguments.of("records of one size", records, shown.append(")").toString()),
                Arguments.of("every kind of value",
                        List.of(List.of(Value.NIL, Value.of(true), Value.character('a'), Value.of(42),
                                Value.of(1L << 40), Value.of(2.5), Value.of("text"), Value.symbol("sym"), parent)),
                        "((nil true $a 42 1099511627776 2.5 'text' #sym (nil)))"),
                Arguments.of("sizes that differ, empty ones among them",
                        List.of(List.of(), List.of(Value.of(1)), List.of(Value.of("a"), Value.of(2)), List.of()),
                        "(() (1) ('a' 2) ())"),
                Arguments.of("empty arrays only", List.of(List.of(), List.of()), "(() ())"),
                Arguments.of("no arrays", List.of(), "()"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("layouts")
    void eachNewArrayHoldsItsValuesInOrder(String name, List<List<Value>> contents, String shown) {
        ObjectRef made = session.newArrays(contents);
        assertEquals(Value.of(shown), printed(made));
        // Read back at once, every array decoded as the values it was made of.
        assertEquals(contents, session.elementsOfEach(arrays(made)));
        session.release(made);
    }

    @Test
    void theNewArraysAreObjectsOfTheirOwn() {
        ObjectRef made = session.newArrays(List.of(List.of(Value.of(1)), List.of(Value.of(1))));
        assertEquals(Value.of(false), session.execute("(made at: 1) == (made at: 2)", Map.of("made", made)));
        session.execute("(made at: 1) at: 1 put: 9", Map.of("made", made));
        assertEquals(Value.of("((9) (1))"), printed(made));
    }

    @Test
    void nothingMadeForTheWorkIsKept() {
        ObjectRef made = session.newArrays(List.of(List.of(Value.of("only here")), List.of(Value.of(2))));
        ObjectRef holder = session.executeForObject("holder := Array new: 1");
        session.putElements(holder, 1, List.of(made));
        ObjectRef text = session.executeForObject("((holder at: 1) at: 1) at: 1");
        session.execute("holder := nil");
        long textOop = text.oop();
        session.release(List.of(text, made, holder));
        ClientDatabase.collectGarbage(session);
        assertFalse(ClientDatabase.exists(session, textOop), "the values' scratch array kept the string");
    }

    @Test
    void aNullOrAnotherSessionsReferenceIsRefusedBeforeAnythingIsMade() {
        List<List<Value>> nullList = Arrays.asList(List.of(Value.of(1)), null);
        assertEquals("contents[1]",
                assertThrows(NullPointerException.class, () -> session.newArrays(nullList)).getMessage());
        List<List<Value>> nullValue = List.of(Arrays.asList(Value.of(1), null));
        assertEquals("contents[0][1]",
                assertThrows(NullPointerException.class, () -> session.newArrays(nullValue)).getMessage());
        try (Session other = ClientDatabase.login()) {
            ObjectRef foreign = other.executeForObject("Array new: 1");
            assertThrows(IllegalArgumentException.class, () -> session.newArrays(List.of(List.of(foreign))));
            assertThrows(IllegalArgumentException.class, () -> session.elementsOfEach(List.of(foreign)));
        }
    }

    @Test
    void anObjectIsReadAsItIsNowNotAsItWasHandedOut() {
        ObjectRef grown = session.executeForObject("grown := OrderedCollection new. grown add: 0. grown");
        ObjectRef shrunk = session.executeForObject("shrunk := OrderedCollection new. 1 to: 9 do: [:i | shrunk add: i]. shrunk");
        session.execute("1 to: 20 do: [:i | grown add: i]. 1 to: 6 do: [:i | shrunk removeFirst]");
        List<Value> grownNow = new ArrayList<>();
        for (int i = 0; i <= 20; ++i) grownNow.add(Value.of(i));
        List<Value> shrunkNow = List.of(Value.of(7), Value.of(8), Value.of(9));
        assertEquals(List.of(grownNow, shrunkNow), session.elementsOfEach(List.of(grown, shrunk)));
        assertEquals(grownNow, session.elements(grown));
        assertEquals(shrunkNow, session.elements(shrunk));
    }

    @Test
    void whatTheReadKeptOnlyForItselfIsGivenBack() {
        ObjectRef records = session.executeForObject("t := 'read once' , ''. {{t. 1}. {2. t}}");
        ObjectRef text = session.executeForObject("t");
        long textOop = text.oop();
        session.release(text);
        session.execute("t := nil");
        List<ObjectRef> each = arrays(records);
        assertEquals(List.of(List.of(Value.of("read once"), Value.of(1)), List.of(Value.of(2), Value.of("read once"))),
                session.elementsOfEach(each));
        session.release(each);
        session.release(records);
        ClientDatabase.collectGarbage(session);
        assertFalse(ClientDatabase.exists(session, textOop), "kept for the client after its read");
        assertTrue(session.elementsOfEach(List.of()).isEmpty());
    }
}

package com.tesmar.tovizaf.tests;

import static com.tesmar.tovizaf.ToviZafCodes.OBJ_NO_OOP;
import static com.tesmar.tovizaf.ToviZafCodes.RC_OK;
import static com.tesmar.tovizaf.ToviZafCodes.VT_CALENDAR;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Scope;
import com.tesmar.tovizaf.client.SessionClosedException;
import com.tesmar.tovizaf.client.Value;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import java.util.stream.Collectors;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Contents read and written whole, in as many calls as the 16-byte buffers need; references
 * given up by scope and one by one; the objects a session changed.
 */
class ClientContentsTest extends OneSessionTest {
    private static final int BYTES = ClientDatabase.BUFFER_SIZE;
    private static final int REFERENCES = ClientDatabase.REFERENCES_PER_CALL;

    @BeforeEach
    void forgetEarlierChanges() {
        session.changedObjects();
    }

    static IntStream byteCounts() {
        return IntStream.of(0, 1, BYTES - 1, BYTES, BYTES + 1, 10 * BYTES + 3, 5000);
    }

    @ParameterizedTest(name = "{0} bytes")
    @MethodSource("byteCounts")
    void bytesAreWrittenAndReadWhole(int count) {
        byte[] bytes = new byte[count];
        new Random(count).nextBytes(bytes);
        ObjectRef string = session.object(Value.of(""));
        session.putBytes(string, 1, bytes);
        assertArrayEquals(bytes, session.bytes(string));
        assertEquals(count, session.object(string).indexedSize());
        if (count > 2) {
            int from = count / 3;
            int length = count - 2 * from;
            assertArrayEquals(Arrays.copyOfRange(bytes, from, from + length), session.bytes(string, from + 1, length));
        }
    }

    @Test
    void bytesWrittenInsideAndPastTheEndReplaceAndGrow() {
        ObjectRef string = session.object(Value.of("abcdefghij"));
        session.putBytes(string, 9, "IJKLMNOPQRSTUVWXYZ".getBytes(java.nio.charset.StandardCharsets.US_ASCII));
        assertEquals(Value.of("abcdefghIJKLMNOPQRSTUVWXYZ"), session.value(string));
    }

    /** Values of every kind, in turn. */
    private static List<Value> mixed(int count) {
        List<Value> values = new ArrayList<>();
        for (int i = 0; i < count; ++i) {
            switch (i % 5) {
                case 0 -> values.add(Value.of(i));
                case 1 -> values.add(Value.of("s" + i));
                case 2 -> values.add(Value.of(i + 0.5));
                case 3 -> values.add(Value.symbol("y" + i));
                default -> values.add(Value.of(1L << 40 | i));
            }
        }
        return values;
    }

    static IntStream referenceCounts() {
        return IntStream.of(0, 1, REFERENCES - 1, REFERENCES, REFERENCES + 1, 10 * REFERENCES + 3, 300);
    }

    @ParameterizedTest(name = "{0} references")
    @MethodSource("referenceCounts")
    void elementsAreWrittenAndReadWhole(int count) {
        List<Value> values = mixed(count);
        ObjectRef array = session.executeForObject("Array new: 0");
        session.putElements(array, 1, values);
        assertEquals(values, session.elements(array));
        assertEquals(count, session.object(array).indexedSize());
        if (count > 2) {
            int from = count / 3;
            assertEquals(values.subList(from, count), session.elements(array, from + 1, count));
        }
    }

    @Test
    void namedReferencesAreReadWhole() {
        ObjectRef stringClass = session.executeForObject("String");
        List<Value> named = session.namedElements(stringClass);
        assertEquals(stringClass.namedSize(), named.size());
        assertEquals(Value.of("String"), named.get(0));
        List<Value> oneByOne = new ArrayList<>();
        for (int i = 1; i <= named.size(); ++i) oneByOne.addAll(session.namedElements(stringClass, i, 1));
        assertEquals(named, oneByOne);
    }

    @Test
    void namedReferencesAreWrittenWhole() {
        // No language source makes a calendar: the natives make one, the session then holds it.
        ToviZafReport calendar = new ToviZafReport();
        calendar.objType = OBJ_NO_OOP;
        calendar.valueType = VT_CALENDAR;
        calendar.valueInt1 = 2026;
        ToviZafException exc = new ToviZafException();
        assertEquals(RC_OK, ToviZafInterface._setup(session.number(), calendar, exc), exc.message);
        ObjectRef held = session.reference(calendar.oop);
        List<Value> slots = List.of(Value.of(2030), Value.of(100), Value.of(1L << 20), Value.of("extra"));
        session.putNamedElements(held, 1, slots);
        assertEquals(slots, session.namedElements(held));
        assertEquals(slots.subList(1, 3), session.namedElements(held, 2, 2));
    }

    /** Whether the database still has the object: a reference to a collected one is an error. */
    private static boolean exists(long oop) {
        return ClientDatabase.exists(session, oop);
    }

    @Test
    void aScopeGivesUpWhatItHandedOutAndNothingElse() {
        ObjectRef keptBySession = session.executeForObject("Array new: 1");
        long onlyInScope;
        long inBoth;
        long elementOnlyInScope;
        try (Scope scope = session.openScope()) {
            onlyInScope = scope.executeForObject("Array new: 2").oop();
            ObjectRef shared = scope.executeForObject("Array new: 3");
            inBoth = shared.oop();
            session.object(shared);
            ObjectRef holder = scope.executeForObject("{Array new: 4}");
            elementOnlyInScope = ((ObjectRef) scope.elements(holder).get(0)).oop();
            ClientDatabase.collectGarbage(session);
            assertEquals(List.of(true, true, true), Stream.of(onlyInScope, inBoth, elementOnlyInScope)
                    .map(ClientContentsTest::exists).toList());
        }
        ClientDatabase.collectGarbage(session);
        assertEquals(List.of(false, true, false, true), Stream.of(onlyInScope, inBoth, elementOnlyInScope,
                keptBySession.oop()).map(ClientContentsTest::exists).toList());
    }

    @Test
    void aReferenceHandedOutTwiceIsHeldUntilReleasedTwice() {
        ObjectRef first = session.executeForObject("x := Array new: 5");
        ObjectRef second = session.executeForObject("x");
        assertEquals(first.oop(), second.oop());
        session.execute("x := nil");
        session.release(first);
        ClientDatabase.collectGarbage(session);
        assertEquals(true, exists(first.oop()));
        session.release(second);
        ClientDatabase.collectGarbage(session);
        assertEquals(false, exists(first.oop()));
    }

    @Test
    void aCopyKeepsWhatTheClientHoldsAndGivesUpWhatItRead() {
        ObjectRef held = session.executeForObject("Array new: 7");
        ObjectRef from = session.executeForObject("{nil. Array new: 4}");
        long onlyInFrom = elementOops(from, 2)[1];
        session.putElements(from, 1, List.of(held));
        ObjectRef to = session.executeForObject("Array new: 2");
        assertEquals(2, session.copyElements(from, 1, 2, to, 1));
        session.putElements(from, 1, List.of(Value.NIL, Value.NIL));
        session.putElements(to, 1, List.of(Value.NIL, Value.NIL));
        ClientDatabase.collectGarbage(session);
        assertEquals(List.of(true, false), Stream.of(held.oop(), onlyInFrom).map(ClientContentsTest::exists).toList());
    }

    @Test
    void releasingMoreThanOneCallTakesGivesUpEach() {
        List<ObjectRef> refs = IntStream.range(0, 2 * REFERENCES + 1)
                .mapToObj(i -> session.executeForObject("Array new: " + (i + 1))).toList();
        session.release(refs);
        ClientDatabase.collectGarbage(session);
        assertEquals(List.of(), refs.stream().map(ObjectRef::oop).filter(ClientContentsTest::exists).toList());
    }

    @Test
    void elementsReadAsValuesAreNotKeptForTheClient() {
        int count = 2 * REFERENCES + 1;
        // New strings that only the array holds.
        String elements = IntStream.rangeClosed(1, count).mapToObj(i -> "'" + i + "' , ''")
                .collect(Collectors.joining(". "));
        ObjectRef holder = session.executeForObject("z := {" + elements + "}");
        long[] oops = elementOops(holder, count);
        List<Value> texts = IntStream.rangeClosed(1, count).<Value>mapToObj(i -> Value.of(Integer.toString(i))).toList();
        assertEquals(texts, session.elements(holder));
        session.putElements(holder, 1, Collections.nCopies(count, Value.NIL));
        ClientDatabase.collectGarbage(session);
        assertEquals(List.of(), Arrays.stream(oops).filter(ClientContentsTest::exists).boxed().toList());
    }

    // The elements' references, read (as many as a call takes) and given up again through the natives.
    private static long[] elementOops(ObjectRef holder, int count) {
        ToviZafReport target = new ToviZafReport();
        target.oop = holder.oop();
        ToviZafException exc = new ToviZafException();
        long[] oops = new long[count];
        for (int start = 0; start < count; start += REFERENCES) {
            int want = Math.min(REFERENCES, count - start);
            ToviZafReport[] reports = IntStream.range(0, want).mapToObj(i -> new ToviZafReport())
                    .toArray(ToviZafReport[]::new);
            assertEquals(want, ToviZafInterface._getObjs(session.number(), target, start + 1, want, reports, exc),
                    exc.message);
            long[] read = Arrays.stream(reports).mapToLong(r -> r.oop).toArray();
            assertEquals(RC_OK, ToviZafInterface._releaseOops(session.number(), read, want, exc), exc.message);
            System.arraycopy(read, 0, oops, start, want);
        }
        return oops;
    }

    @Test
    void aClosedScopeRefusesCalls() {
        Scope scope = session.openScope();
        scope.close();
        scope.close();
        assertThrows(SessionClosedException.class, () -> scope.execute("3"));
        assertEquals(Value.of(3), session.execute("3"));
    }

    @Test
    void changedObjectsAreHandedOutOnceOldestFirst() {
        List<ObjectRef> arrays = new ArrayList<>();
        for (int i = 0; i < 3 * REFERENCES + 1; ++i) arrays.add(session.executeForObject("Array new: 1"));
        assertEquals(List.of(), session.changedObjects());
        for (ObjectRef array : arrays) session.putElements(array, 1, List.of(Value.of(1)));
        session.executeForObject("y := Array new: 2");
        assertEquals(arrays.stream().map(ObjectRef::oop).toList(),
                session.changedObjects().stream().map(ObjectRef::oop).toList());
        session.execute("y at: 2 put: 'two'");
        List<ObjectRef> changed = session.changedObjects();
        assertEquals(List.of(session.executeForObject("y").oop()), changed.stream().map(ObjectRef::oop).toList());
        assertEquals(List.of(), session.changedObjects());
    }
}

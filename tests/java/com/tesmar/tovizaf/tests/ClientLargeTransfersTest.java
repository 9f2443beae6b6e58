package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import com.tesmar.tovizaf.client.Value;
import java.lang.management.ManagementFactory;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Transfers at the default buffer of 64 KiB (16,384 references per call), where the other
 * limit of the natives shows: a write pins at most 100 strings per call. Reads allocate by
 * what the object holds, whatever count they are given.
 */
class ClientLargeTransfersTest {
    private static final int REFERENCES_PER_CALL = Settings.DEFAULT_BUFFER_SIZE / 4;
    private static Session session;

    @BeforeAll
    static void openSession() {
        session = Database.start(Settings.defaults().withAppName("client-large-tests"))
                .login(ClientDatabase.LOGIN);
    }

    @AfterAll
    static void closeSession() {
        session.close();
    }

    static Stream<Arguments> stringWrites() {
        return Stream.of(Arguments.of(100, 1), Arguments.of(101, 1), Arguments.of(250, 1), Arguments.of(1000, 3),
                Arguments.of(REFERENCES_PER_CALL + 5, 7));
    }

    /** count values, every every-th a string and the rest small integers. */
    private static List<Value> strings(int count, int every) {
        List<Value> values = new ArrayList<>(count);
        for (int i = 0; i < count; ++i) values.add(i % every == 0 ? Value.of("s" + i) : Value.of(i));
        return values;
    }

    @ParameterizedTest(name = "{0} values, one in {1} a string")
    @MethodSource("stringWrites")
    void aWriteOfManyStringsIsWrittenWhole(int count, int every) {
        List<Value> values = strings(count, every);
        ObjectRef array = session.executeForObject("Array new: 0");
        session.putElements(array, 1, values);
        assertEquals(values, session.elements(array));
    }

    @Test
    void aWriteWhoseStringsComeLateIsCutByItsOwnStrings() {
        // The first call takes the integers and 100 strings; the second the 150 strings left.
        List<Value> values = IntStream.range(0, 400).mapToObj(i -> i < 150 ? Value.of(i) : (Value) Value.of("s" + i))
                .toList();
        ObjectRef array = session.executeForObject("Array new: 0");
        session.putElements(array, 1, values);
        assertEquals(values, session.elements(array));
    }

    @Test
    void aWriteOfMoreReferencesThanOneCallTakesIsWrittenWhole() {
        // No string among them: the write is cut by the buffer alone.
        int count = 2 * REFERENCES_PER_CALL + 3;
        ObjectRef held = session.executeForObject("Array new: 2");
        List<Value> values = IntStream.range(0, count).mapToObj(i -> i % 2 == 0 ? held : (Value) Value.of(i)).toList();
        ObjectRef array = session.executeForObject("Array new: 0");
        session.putElements(array, 1, values);
        assertEquals(values, session.elements(array));
    }

    static Stream<Arguments> readsPastTheEnd() {
        return Stream.of(Arguments.of(1, 3), Arguments.of(2, 2), Arguments.of(3, 1), Arguments.of(4, 0),
                Arguments.of(1000, 0));
    }

    @ParameterizedTest(name = "from {0}: {1}")
    @MethodSource("readsPastTheEnd")
    void aReadWithAHugeCountAnswersWhatExists(int start, int expected) {
        ObjectRef array = session.executeForObject("{1. 'two'. #three}");
        List<Value> all = List.of(Value.of(1), Value.of("two"), Value.symbol("three"));
        assertEquals(all.subList(3 - expected, 3), session.elements(array, start, Integer.MAX_VALUE));
        ObjectRef stringClass = session.executeForObject("String");
        assertEquals(session.namedElements(stringClass), session.namedElements(stringClass, 1, Integer.MAX_VALUE));
    }

    @Test
    void bytesWithAHugeCountAreRefusedBeforeAnArrayIsMade() {
        ObjectRef string = session.object(Value.of("abc"));
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                () -> session.bytes(string, 1, Integer.MAX_VALUE));
        assertEquals("bytes 1 to 2147483647 of object " + string.oop() + ": it holds 3", e.getMessage());
    }

    private static long allocated() {
        return ((com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean()).getCurrentThreadAllocatedBytes();
    }

    @Test
    void changedObjectsAllocateByWhatWasTaken() {
        session.changedObjects();
        // The least of a few calls: the first of a path may load classes or compile.
        long least = Long.MAX_VALUE;
        for (int i = 0; i < 5; ++i) {
            long before = allocated();
            assertEquals(List.of(), session.changedObjects());
            least = Math.min(least, allocated() - before);
        }
        // A call's worth of references would be 128 KiB.
        assertTrue(least < 8 * 1024, "changedObjects() with nothing changed allocated " + least + " bytes");
    }

    @Test
    void bytesMoveByOffsetAndLength() {
        byte[] all = new byte[3 * Settings.DEFAULT_BUFFER_SIZE + 17];
        new Random(3).nextBytes(all);
        ObjectRef string = session.object(Value.of(""));
        int offset = 5;
        int length = all.length - 11;
        session.putBytes(string, 1, all, offset, length);
        assertArrayEquals(Arrays.copyOfRange(all, offset, offset + length), session.bytes(string));
        byte[] into = new byte[all.length];
        session.readBytes(string, 2, into, 7, length - 1);
        assertArrayEquals(Arrays.copyOfRange(all, offset + 1, offset + length), Arrays.copyOfRange(into, 7,
                7 + length - 1));
        // Outside the range the array is as it was.
        assertArrayEquals(new byte[7], Arrays.copyOfRange(into, 0, 7));
        assertArrayEquals(new byte[into.length - 7 - (length - 1)], Arrays.copyOfRange(into, 7 + length - 1,
                into.length));
    }

    @Test
    void copiedReferencesAreTheSameObjects() {
        int count = 2 * REFERENCES_PER_CALL + 3;
        ObjectRef from = session.executeForObject("copyFrom := Array new: 0");
        List<Value> values = IntStream.range(0, count).mapToObj(i -> (Value) Value.of("t" + i)).toList();
        session.putElements(from, 1, values);
        ObjectRef to = session.executeForObject("copyTo := Array new: 1");
        assertEquals(count - 1, session.copyElements(from, 2, Integer.MAX_VALUE, to, 2));
        assertEquals(values.subList(1, count), session.elements(to, 2, count));
        for (int i : new int[] {2, REFERENCES_PER_CALL + 1, count}) {
            assertEquals(Value.of(true), session.execute("(copyFrom at: " + i + ") == (copyTo at: " + i + ")"));
        }
    }
}

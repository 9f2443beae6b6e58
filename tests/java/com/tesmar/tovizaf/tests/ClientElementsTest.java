package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Value;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * A read of references decodes each object once per read: wherever the same object comes
 * again (in the same call of the natives or a later one) it is the same value, the same
 * ObjectRef with one hold, which one release gives back.
 */
class ClientElementsTest extends OneSessionTest {
    private static final int DISTINCT = 200;  // more than a read's first table holds

    private static boolean exists(long oop) {
        return ClientDatabase.exists(session, oop);
    }

    @Test
    void theSameObjectIsTheSameReferenceWhereverItComes() {
        ObjectRef source = session.executeForObject("Array new: 0");
        List<Value> arrays = new ArrayList<>();
        for (int i = 0; i < DISTINCT; ++i) arrays.add(session.executeForObject("Array new: 1"));
        session.putElements(source, 1, arrays);
        session.putElements(source, DISTINCT + 1, arrays);
        session.release(arrays);

        List<Value> read = session.elements(source);
        assertEquals(2 * DISTINCT, read.size());
        for (int i = 0; i < DISTINCT; ++i) {
            assertSame(read.get(i), read.get(i + DISTINCT), "element " + (i + 1));
            assertEquals(arrays.get(i), read.get(i));
        }
        assertNotSame(read.get(0), read.get(1));
        // A later read hands out references of its own.
        assertNotSame(read.get(0), session.elements(source, 1, 1).get(0));
    }

    @Test
    void oneReleaseOfTheReadGivesEachObjectBack() {
        ObjectRef source = session.executeForObject("shared := Array new: 1. {shared. shared. 'text'. shared. 'text'}");
        List<Value> read = session.elements(source);
        assertEquals(List.of(read.get(0), read.get(0), Value.of("text"), read.get(0), Value.of("text")), read);
        long shared = ((ObjectRef) read.get(0)).oop();
        session.execute("shared := nil");
        session.putElements(source, 1, List.of(Value.NIL, Value.NIL, Value.NIL, Value.NIL, Value.NIL));
        ClientDatabase.collectGarbage(session);
        assertTrue(exists(shared), "held by the read");
        session.release(read);
        ClientDatabase.collectGarbage(session);
        assertEquals(false, exists(shared));
    }

    @Test
    void aStringReadAgainInALaterCallIsNotKept() {
        // More elements than a call of the natives reads: the string comes again in later calls.
        int count = 3 * ClientDatabase.REFERENCES_PER_CALL;
        ObjectRef source = session.executeForObject("t := 'only here' , ''. {" + "t. ".repeat(count) + "}");
        ObjectRef held = session.executeForObject("t");
        long text = held.oop();
        session.release(held);
        session.execute("t := nil");
        assertEquals(Collections.nCopies(count, Value.of("only here")), session.elements(source));
        session.putElements(source, 1, Collections.nCopies(count, Value.NIL));
        ClientDatabase.collectGarbage(session);
        assertEquals(false, exists(text), "kept for the client after its read");
    }

    @Test
    void aReadLeavesOtherHoldsAsTheyWere() {
        ObjectRef kept = session.executeForObject("k := Array new: 1");
        ObjectRef source = session.executeForObject("{k. k}");
        session.execute("k := nil");
        List<Value> read = session.elements(source);
        session.putElements(source, 1, List.of(Value.NIL, Value.NIL));
        session.release(read);
        ClientDatabase.collectGarbage(session);
        assertTrue(exists(kept.oop()));
        session.release(kept);
    }
}

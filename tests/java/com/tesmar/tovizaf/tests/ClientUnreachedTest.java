package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Value;
import java.lang.management.ManagementFactory;
import java.lang.management.MemoryMXBean;
import java.lang.ref.WeakReference;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/**
 * References that nothing in Java reaches any more are given back to the database at the
 * session's next call, so that results never released do not pile up: run in a small heap
 * (-Xmx32m), where 400,000 results held for the client would not fit. A reference reached
 * keeps its object; a reference released by hand is given back once.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class ClientUnreachedTest extends OneSessionTest {
    private static final int RESULTS = 400_000;
    // What the heap may hold after them, beyond what it held before: far less than their holds.
    private static final long HEAP_BOUND = 8L << 20;
    private static final long DEADLINE_NANOS = TimeUnit.MINUTES.toNanos(2);

    private static boolean exists(long oop) {
        return ClientDatabase.exists(session, oop);
    }

    /** Collects, in Java and in the database, until the object is gone or the deadline passes. */
    private static boolean goneInTime(long oop) {
        long start = System.nanoTime();
        while (System.nanoTime() - start < DEADLINE_NANOS) {
            System.gc();
            ClientDatabase.collectGarbage(session);  // the session's call gives the queued holds back
            if (!exists(oop)) return true;
        }
        return false;
    }

    // The heap in use once what the collector found unreachable was given back: the least of
    // a few rounds, as the Cleaner's thread may lag behind on a loaded machine.
    private static long heapUsed(MemoryMXBean memory, long enough) {
        long least = Long.MAX_VALUE;
        for (int round = 0; round < 10 && least > enough; ++round) {
            System.gc();
            session.execute("nil");
            System.gc();
            least = Math.min(least, memory.getHeapMemoryUsage().getUsed());
        }
        return least;
    }

    @Test
    void resultsNeverReleasedDoNotPileUp() {
        MemoryMXBean memory = ManagementFactory.getMemoryMXBean();
        long before = heapUsed(memory, 0);
        long first = ((ObjectRef) session.execute("Array new: 8")).oop();
        for (int i = 1; i < RESULTS; ++i) session.execute("Array new: 8");
        long grown = heapUsed(memory, before + HEAP_BOUND / 4) - before;
        System.out.printf("heap after %,d unreleased results: %,d bytes more than before%n", RESULTS, grown);
        assertTrue(grown < HEAP_BOUND, grown + " bytes");
        assertTrue(goneInTime(first), "the first result was never given back");
    }

    @Test
    void aReachedReferenceKeepsItsObject() {
        ObjectRef kept = session.executeForObject("Array new: 2");
        long lost = session.executeForObject("Array new: 3").oop();
        assertTrue(goneInTime(lost));
        assertTrue(exists(kept.oop()));
        assertEquals(List.of(Value.NIL, Value.NIL), session.elements(kept));
    }

    @Test
    void aReferenceReleasedTwiceGivesUpOneHold() {
        ObjectRef first = session.executeForObject("twice := Array new: 5");
        ObjectRef second = session.executeForObject("twice");
        session.execute("twice := nil");
        session.release(first);
        session.release(first);
        ClientDatabase.collectGarbage(session);
        assertTrue(exists(second.oop()));
        session.release(second);
        ClientDatabase.collectGarbage(session);
        assertEquals(false, exists(second.oop()));
    }

    @Test
    void aReferenceUnreachedAfterItsReleaseIsNotGivenBackAgain() {
        ObjectRef kept = session.executeForObject("again := Array new: 4");
        ObjectRef other = session.executeForObject("again");
        session.execute("again := nil");
        session.release(other);
        WeakReference<ObjectRef> gone = new WeakReference<>(other);
        other = null;
        long start = System.nanoTime();
        while (gone.get() != null && System.nanoTime() - start < DEADLINE_NANOS) System.gc();
        ClientDatabase.collectGarbage(session);
        ClientDatabase.collectGarbage(session);
        assertTrue(exists(kept.oop()), "the released reference's hold was given back twice");
    }
}

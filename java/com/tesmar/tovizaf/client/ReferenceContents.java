package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ValueCodec.Decoding;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * An object's indexed and named references read (decoded, the objects among them handed
 * out), written (from values), and copied between objects as references. Runs with the
 * session's turn held; {@link Transfers} cuts each transfer.
 */
final class ReferenceContents {

    private final ReportMaker reports;
    private final Answers answers;
    private final Holds holds;
    private final Transfers transfers;

    ReferenceContents(ReportMaker reports, Answers answers, Holds holds, Transfers transfers) {
        this.reports = reports;
        this.answers = answers;
        this.holds = holds;
        this.transfers = transfers;
    }

    /**
     * Every reference the object holds now. An object of references is read at once, without
     * asking its size first: the size it had when handed out sizes the first call, which asks
     * for one more, and the reading goes on while a call comes back full.
     */
    List<Value> elements(SessionOperations holder, ObjectRef target, boolean named) {
        if (target.format() != ObjectFormat.POINTERS) return elements(holder, target, 1, Integer.MAX_VALUE, named);
        List<Long> unheld = new ArrayList<>();
        try {
            return readAll(holder, reports.report(target), sizeHint(target, named), named, unheld);
        } finally {
            transfers.release(unheld);
        }
    }

    /**
     * The indexed references of each object, as {@link #elements(SessionOperations, ObjectRef,
     * boolean)} reads one; what the library kept only for the reading is given up in one call
     * at the end.
     */
    List<List<Value>> elementsOfEach(SessionOperations holder, List<ObjectRef> targets) {
        List<List<Value>> all = new ArrayList<>(targets.size());
        List<Long> unheld = new ArrayList<>();
        List<Long> temporaries = new ArrayList<>();
        try {
            for (ObjectRef target : targets) {
                ToviZafReport report = reports.report(target);
                if (target.format() == ObjectFormat.POINTERS) {
                    all.add(readAll(holder, report, sizeHint(target, false), false, unheld));
                } else {
                    ToviZafReport current = answers.current(target, temporaries);
                    all.add(readElements(holder, current, 1, existing(current, 1, Integer.MAX_VALUE, false), false));
                }
            }
        } catch (RuntimeException e) {
            for (List<Value> read : all) {
                transfers.release(holds.giveUp(holder.handedOut(), Unreached.take(read, holder.handedOut())));
            }
            throw e;
        } finally {
            transfers.release(unheld);
            reports.releaseTemporaries(temporaries);
        }
        return all;
    }

    // The first call's count: the size the object had when handed out, and one more, so that
    // a call that comes back short shows the end.
    private int sizeHint(ObjectRef target, boolean named) {
        long size = named ? target.namedSize() : target.indexedSize();
        return (int) Math.max(1, Math.min(transfers.referencesPerCall(), size + 1));
    }

    // Every reference from index 1, in calls of first and then of bufSize / 4, until one comes
    // back short. What the library kept only for the reading is added to unheld; on a failure,
    // what this read handed out is given up.
    private List<Value> readAll(SessionOperations holder, ToviZafReport target, int first, boolean named,
            List<Long> unheld) {
        List<Value> values = new ArrayList<>(first);
        List<ObjectRef> handedOut = new ArrayList<>();
        Seen seen = new Seen(first);
        try {
            ToviZafReport[] chunk = reportsFor(first);
            for (long done = 0;;) {
                int got = transfers.readReferences(target, 1 + done, chunk, chunk.length, named);
                decodeElements(holder, chunk, got, values, handedOut, seen, unheld);
                if (got < chunk.length) return values;
                done += got;
                if (chunk.length < transfers.referencesPerCall()) chunk = reportsFor(transfers.referencesPerCall());
                else for (ToviZafReport report : chunk) ValueCodec.clear(report);
            }
        } catch (RuntimeException e) {
            transfers.release(holds.giveUp(holder.handedOut(), Unreached.take(handedOut, holder.handedOut())));
            throw e;
        }
    }

    private static ToviZafReport[] reportsFor(int count) {
        ToviZafReport[] chunk = new ToviZafReport[count];
        for (int i = 0; i < count; ++i) chunk[i] = ValueCodec.empty();
        return chunk;
    }

    /**
     * Up to count references from start; fewer when the object ends first. A count that one
     * call reads from an object of references is asked for at once (a call that comes back
     * short shows the end); a larger one asks the object's size first, so that a large count
     * makes no large list.
     */
    List<Value> elements(SessionOperations holder, ObjectRef target, long start, int count, boolean named) {
        Transfers.checkRange(start, count);
        if (target.format() == ObjectFormat.POINTERS && count <= transfers.referencesPerCall()
                && start <= Integer.MAX_VALUE) {
            return readElements(holder, reports.report(target), start, count, named);
        }
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport report = answers.current(target, temporaries);
            int want = existing(report, start, count, named);
            return readElements(holder, report, start, want, named);
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }

    // How many of count references from start the described object has.
    private static int existing(ToviZafReport report, long start, int count, boolean named) {
        long size = named ? report.namedSize : report.indexedSize;
        return (int) Math.max(0, Math.min(count, size - start + 1));
    }

    // count references from start, in calls of at most bufSize / 4; fewer when the object
    // ends first. A failure gives up what this call had handed out.
    private List<Value> readElements(SessionOperations holder, ToviZafReport target, long start, int count,
            boolean named) {
        List<Value> values = new ArrayList<>(count);
        List<ObjectRef> handedOut = new ArrayList<>();
        Seen seen = new Seen(count);
        try {
            ToviZafReport[] chunk = new ToviZafReport[Math.min(transfers.referencesPerCall(), count)];
            for (int i = 0; i < chunk.length; ++i) chunk[i] = ValueCodec.empty();
            for (int done = 0; done < count; ) {
                int want = Math.min(chunk.length, count - done);
                // The reports are read again and again: _getObjs writes only what a reference
                // needs, and _setup what a description needs; clear() resets what either may leave.
                for (int i = 0; i < want; ++i) ValueCodec.clear(chunk[i]);
                int got = transfers.readReferences(target, start + done, chunk, want, named);
                List<Long> unheld = new ArrayList<>();
                try {
                    decodeElements(holder, chunk, got, values, handedOut, seen, unheld);
                } finally {
                    transfers.release(unheld);
                }
                if (got < want) break;
                done += got;
            }
        } catch (RuntimeException e) {
            transfers.release(holds.giveUp(holder.handedOut(), Unreached.take(handedOut, holder.handedOut())));
            throw e;
        }
        return values;
    }

    // The references _getObjs read: a heap object is described and decoded once per read, its
    // value (the same ObjectRef, with one hold) standing wherever it comes again. The library
    // keeps every heap reference it read: those whose values were read, and on a failure those
    // not decoded yet, are given up together at the end.
    private void decodeElements(SessionOperations holder, ToviZafReport[] chunk, int got, List<Value> values,
            List<ObjectRef> handedOut, Seen seen, List<Long> unheld) {
        ToviZafException exc = new ToviZafException();
        int i = 0;
        try {
            for (; i < got; ++i) {
                ToviZafReport element = chunk[i];
                if (!ValueCodec.isHeapObject(element)) {
                    values.add(answers.decode(element, holder, Decoding.VALUES, List.of()));
                    continue;
                }
                Value value = seen.get(element.oop);
                if (value == null) {
                    // Described into the report _getObjs filled: _setup writes every field that
                    // decoding reads of a heap object, and clear() readies the report for the next read.
                    answers.describe(element, exc);
                    value = answers.decode(element, holder, Decoding.VALUES, null);
                    seen.put(element.oop, value);
                    if (value instanceof ObjectRef ref && ref.isHeapObject()) handedOut.add(ref);
                }
                // A plain value holds nothing: what this call of the natives kept goes.
                if (!(value instanceof ObjectRef) && !holds.isHeld(element.oop)) unheld.add(element.oop);
                values.add(value);
            }
        } catch (RuntimeException e) {
            for (int k = i; k < got; ++k) answers.addIfUnheld(chunk[k], unheld);
            throw e;
        }
    }

    /** A batch of values written from start; what the database made for it is given up after. */
    void putElements(ObjectRef target, long start, ReportMaker.Batch values, boolean named) {
        Transfers.checkRange(start, values.size());
        ToviZafReport targetReport = reports.report(target);
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport[] sent = reports.reports(values, temporaries, Wait.FOREVER);
            transfers.writeReferences(targetReport, start, sent, sent.length, named, values.pins());
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }

    /**
     * Copies up to count indexed references of from, from start on, into to from toStart on,
     * as references: nothing is described or decoded. Answers how many were copied; fewer
     * when from ends first.
     */
    int copyElements(ObjectRef from, long start, int count, ObjectRef to, long toStart) {
        Transfers.checkRange(start, count);
        Transfers.checkRange(toStart, count);
        ToviZafReport source = reports.report(from);
        ToviZafReport target = reports.report(to);
        ToviZafReport[] chunk = new ToviZafReport[Math.min(transfers.referencesPerCall(), Math.max(count, 1))];
        for (int i = 0; i < chunk.length; ++i) chunk[i] = new ToviZafReport();
        long[] read = new long[chunk.length];
        long[] held = holds.sortedOops();  // what the library keeps for an ObjectRef stays kept
        int done = 0;
        while (done < count) {
            int want = Math.min(chunk.length, count - done);
            // _getObjs writes only the reference of a heap object: the rest must say so.
            for (int i = 0; i < want; ++i) chunk[i].objType = OBJ_POINTERS;
            int got = transfers.readReferences(source, start + done, chunk, want, false);
            int heap = 0;
            for (int i = 0; i < got; ++i) {
                long oop = chunk[i].oop;
                if (ValueCodec.isHeapObject(chunk[i]) && Arrays.binarySearch(held, oop) < 0) read[heap++] = oop;
            }
            try {
                // What _getObjs read are references: none is a string to pin.
                if (got > 0) transfers.writeReferences(target, toStart + done, chunk, got, false, false);
            } finally {
                transfers.release(read, heap);
            }
            done += got;
            if (got < want) break;
        }
        return done;
    }

    /**
     * The values of the heap objects one read decoded, by reference: open addressing over
     * primitive keys, as a read looks one up for every element.
     */
    private static final class Seen {
        private static final int LEAST_CAPACITY = 64;
        // A read of many elements starts with room for this many objects: most reads name
        // fewer, and those that name more grow it a few times.
        private static final int MOST_FIRST_OBJECTS = 1024;
        private long[] keys;  // 0: free (no heap object is 0)
        private Value[] values;
        private int size;

        // Room for as many objects as a read of count elements is likely to name, without a grow.
        Seen(int count) {
            int capacity = LEAST_CAPACITY;
            while (capacity < 2 * Math.min(count + 1, MOST_FIRST_OBJECTS + 1)) capacity *= 2;
            keys = new long[capacity];
            values = new Value[capacity];
        }

        Value get(long oop) {
            int mask = keys.length - 1;
            for (int i = slot(oop, mask); keys[i] != 0; i = (i + 1) & mask) {
                if (keys[i] == oop) return values[i];
            }
            return null;
        }

        void put(long oop, Value value) {
            if (2 * (size + 1) > keys.length) grow();
            int mask = keys.length - 1;
            int i = slot(oop, mask);
            while (keys[i] != 0 && keys[i] != oop) i = (i + 1) & mask;
            if (keys[i] == 0) ++size;
            keys[i] = oop;
            values[i] = value;
        }

        private static int slot(long oop, int mask) {
            long mixed = oop * 0x9E3779B97F4A7C15L;
            return (int) (mixed >>> 32) & mask;
        }

        private void grow() {
            long[] oldKeys = keys;
            Value[] oldValues = values;
            keys = new long[oldKeys.length * 2];
            values = new Value[oldKeys.length * 2];
            size = 0;
            for (int i = 0; i < oldKeys.length; ++i) {
                if (oldKeys[i] != 0) put(oldKeys[i], oldValues[i]);
            }
        }
    }
}

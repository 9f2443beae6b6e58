package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ValueCodec.Decoding;
import com.tesmar.tovizaf.client.ValueCodec.KnownClasses;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CancellationException;
import java.util.concurrent.Executor;

/**
 * One session's work through the natives: values made into reports and results decoded, the
 * references handed out, contents read and written. Where a call waits is {@link Turn},
 * where a hold is given back {@link Holds}, where a transfer is cut {@link Transfers} and
 * where an execution is polled {@link Executions}.
 *
 * <p>Everything but {@link #exclusive}, {@link #closing} and {@link #isOpen} runs with the
 * turn held, which guards the fields below.
 */
final class Engine {
    private static final ToviZafReport[] NO_ARGS = {};
    private static final String KNOWN_CLASSES_SOURCE = "{String. Symbol. LargeInteger}";

    private final int session;
    private final List<Long> specialOops;
    private final Turn turn;
    private final Holds holds = new Holds();
    private final Transfers transfers;
    private final Executions executions;
    private final Executor asyncCalls;
    private final java.time.Duration defaultTimeout;  // null: none
    private volatile boolean closed;
    private KnownClasses classes = KnownClasses.NONE;

    private final ValueCodec.Reader reader = new ValueCodec.Reader() {
        @Override
        public byte[] bytes(ToviZafReport object, long start, int count) {
            byte[] read = new byte[count];
            transfers.readBytes(object, start, read, 0, count);
            return read;
        }

        @Override
        public boolean isKindOf(long oop, long classOop) {
            return kindTest(ValueCodec.reference(oop, OBJ_POINTERS), ValueCodec.reference(classOop, OBJ_POINTERS));
        }

        @Override
        public Engine owner() {
            return Engine.this;
        }
    };

    /** A piece of work done with the turn held. */
    interface Work<T> {
        T run();
    }

    Engine(int session, List<Long> specialOops, Settings settings, Executor pollers) {
        this.session = session;
        this.specialOops = specialOops;
        this.turn = new Turn(session);
        this.transfers = new Transfers(session, settings);
        this.executions = new Executions(session, turn, holds, transfers);
        this.asyncCalls = new SerialExecutor(pollers);
        this.defaultTimeout = settings.timeout();
    }

    /** The wait of a blocking call that gives no timeout of its own: the settings' default. */
    Wait defaultWait() {
        return defaultTimeout == null ? Wait.FOREVER : Wait.within(defaultTimeout);
    }

    int session() {
        return session;
    }

    /** Where the session's asynchronous calls run, one after another. */
    Executor asyncCalls() {
        return asyncCalls;
    }

    boolean isOpen() {
        return !closed;
    }

    // The turn

    /**
     * Runs work with the session to itself, once the execution a timeout abandoned has ended.
     * Refused when the session or the holder is closed. A fatal error closes the session.
     */
    <T> T exclusive(SessionOperations holder, Wait wait, Work<T> work) {
        begin(holder, wait);
        try {
            return work.run();
        } catch (DatabaseException e) {
            if (e.fatal()) endAfterFatal(e);
            throw e;
        } finally {
            turn.exit();
        }
    }

    /**
     * A source text's execution, as {@code exclusive} runs work, decoded for holder: the most
     * frequent call, made without the closures other work needs.
     */
    Value executeSource(SessionOperations holder, Wait wait, String source) {
        begin(holder, wait);
        try {
            return decode(executions.executeSource(wait, source), holder, Decoding.VALUES);
        } catch (DatabaseException e) {
            if (e.fatal()) endAfterFatal(e);
            throw e;
        } finally {
            turn.exit();
        }
    }

    // Takes the turn for a call and readies the session: the turn is given back on a refusal.
    private void begin(SessionOperations holder, Wait wait) {
        turn.enter(wait);
        try {
            // A call whose future was done while it queued starts nothing.
            if (wait.givenUp()) throw new CancellationException("session " + session + ": given up before it started");
            ensureOpen(holder);
            executions.settleAbandoned(wait);
        } catch (RuntimeException | Error e) {
            turn.exit();
            throw e;
        }
    }

    /** The turn alone, waited for whatever happens, for closing: no abandoned execution is waited for. */
    <T> T closing(Work<T> work) {
        turn.enter(Wait.UNINTERRUPTIBLE);
        try {
            return work.run();
        } finally {
            turn.exit();
        }
    }

    private void ensureOpen(SessionOperations holder) {
        if (closed) throw new SessionClosedException("session " + session + " is closed");
        if (!holder.isOpen()) throw new SessionClosedException("the scope is closed (session " + session + ")");
    }

    /** Closes the session: later calls are refused, and the library forgets its references. */
    void end() {
        if (closed) return;
        closed = true;
        holds.clear();
        ToviZafException exc = new ToviZafException();
        NativeCalls.check("_logout", ToviZafInterface._logout(session, exc), exc, 0);
    }

    // The session can no longer be used: it is closed, its logout's failure is only told.
    private void endAfterFatal(DatabaseException fatal) {
        try {
            end();
        } catch (ClientException e) {
            fatal.addSuppressed(e);
        }
    }

    // References passed in

    /** The report naming ref, refused when ref is another session's. */
    ToviZafReport report(ObjectRef ref) {
        Engine owner = ref.owner();
        if (owner != this) {
            if (!owner.isOpen())
                throw new SessionClosedException("the reference " + ref.oop() + " belongs to session "
                        + owner.session() + ", which is closed");
            throw new IllegalArgumentException("the reference " + ref.oop() + " belongs to session " + owner.session()
                    + ", not to session " + session);
        }
        return ValueCodec.reference(ref.oop(), ref.format().code());
    }

    // Executions

    /** Starts an execution and polls it to its end; its result is decoded for holder. */
    Value run(SessionOperations holder, Wait wait, Decoding decoding, Executions.Start start) {
        return decode(executions.startAndAwait(wait, start), holder, decoding);
    }

    Executions.Start source(String source) {
        return executions.source(source);
    }

    /** An execution of a string object (or of a string value, made first). */
    Executions.Start sourceObject(Value source, List<Long> temporaries, Wait wait) {
        return executions.sourceObject(reportOf(source, temporaries, wait));
    }

    /** A message send; its arguments are made first where the database must make them. */
    Executions.Start send(Value receiver, String selector, List<Value> args, List<Long> temporaries, Wait wait) {
        if (args.size() > MAX_PERFORM_ARGS)
            throw new IllegalArgumentException("at most " + MAX_PERFORM_ARGS + " arguments: " + args.size());
        ToviZafReport target = reportOf(receiver, temporaries, wait);
        ToviZafReport[] reports = new ToviZafReport[args.size()];
        for (int i = 0; i < reports.length; ++i) reports[i] = reportOf(args.get(i), temporaries, wait);
        return executions.send(target, selector, reports);
    }

    /** Resumes a suspended process; the failed send answers replacement (nil when null). */
    Value resume(SessionOperations holder, SuspendedProcess process, Value replacement) {
        ToviZafReport processReport = processReport(process);
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport replacementReport =
                    replacement == null ? null : reportOf(replacement, temporaries, Wait.FOREVER);
            return decode(executions.resume(processReport, replacementReport), holder, Decoding.VALUES);
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    /** Fails a suspended process with an error of the caller's text: answers that error. */
    DatabaseException fail(SuspendedProcess process, String message, String stack) {
        return executions.fail(processReport(process), message, stack);
    }

    private ToviZafReport processReport(SuspendedProcess process) {
        if (process.session() != session)
            throw new IllegalArgumentException("the process belongs to session " + process.session() + ", not "
                    + session);
        return ValueCodec.reference(process.oop(), OBJ_POINTERS);
    }

    void checkErrors() {
        executions.checkErrors();
    }

    /** Polls an abandoned execution to its end. */
    void settleAbandoned(Wait wait) {
        executions.settleAbandoned(wait);
    }

    // Values towards the database

    /**
     * The report that sends value. A value no report carries is made by the database first
     * (a large integer from its literal, a symbol, a character above U+FFFF, a byte object);
     * what it made is held until the caller releases temporaries.
     */
    ToviZafReport reportOf(Value value, List<Long> temporaries, Wait wait) {
        if (value instanceof ObjectRef ref) return report(ref);
        if (ValueCodec.isDirect(value)) return ValueCodec.toReport(value);
        ToviZafReport made = make(value, temporaries, wait);
        return ValueCodec.reference(made.oop, made.objType);
    }

    private ToviZafReport make(Value value, List<Long> temporaries, Wait wait) {
        ToviZafReport made;
        if (value instanceof IntegerValue i) {
            made = executions.startAndAwait(wait, executions.source(Long.toString(i.value())));
        } else if (value instanceof CharacterValue c) {
            made = sendNow(ValueCodec.toReport(Value.of(c.codePoint())), "asCharacter", wait);
        } else if (value instanceof SymbolValue s) {
            made = sendNow(ValueCodec.toReport(Value.of(s.name())), "asSymbol", wait);
        } else {
            BytesValue bytes = (BytesValue) value;
            made = sendNow(ValueCodec.reference(bytes.classOop(), OBJ_POINTERS), "new", wait);
            if (ValueCodec.isHeapObject(made)) temporaries.add(made.oop);
            byte[] contents = bytes.bytes();
            transfers.writeBytes(ValueCodec.reference(made.oop, made.objType), 1, contents, 0, contents.length);
            return made;
        }
        if (ValueCodec.isHeapObject(made)) temporaries.add(made.oop);
        return made;
    }

    private ToviZafReport sendNow(ToviZafReport target, String selector, Wait wait) {
        return executions.startAndAwait(wait, executions.send(target, selector, NO_ARGS));
    }

    /** Gives up what a call made or read for its own use, unless a holder holds it. */
    void releaseTemporaries(List<Long> temporaries) {
        if (temporaries.isEmpty()) return;
        transfers.release(holds.unheld(temporaries));
    }

    // Values from the database

    private Value decode(ToviZafReport report, SessionOperations holder, Decoding decoding) {
        // An immediate (most results) is nothing the library keeps.
        if (!ValueCodec.isHeapObject(report)) return decode(report, holder, decoding, List.of());
        List<Long> unheld = new ArrayList<>(1);
        try {
            return decode(report, holder, decoding, unheld);
        } catch (RuntimeException e) {
            addIfUnheld(report, unheld);
            throw e;
        } finally {
            transfers.release(unheld);
        }
    }

    // A decoded report's reference is handed out with an object, or, once its value is read,
    // added to unheld for the caller to give up (with others, in one call).
    private Value decode(ToviZafReport report, SessionOperations holder, Decoding decoding, List<Long> unheld) {
        Value value = ValueCodec.decode(report, decoding, classes, specialOops, reader);
        if (value instanceof ObjectRef ref) {
            if (ref.isHeapObject()) holds.handOut(holder.handedOut(), ref.oop());
        } else {
            addIfUnheld(report, unheld);
        }
        return value;
    }

    private void addIfUnheld(ToviZafReport report, List<Long> unheld) {
        if (ValueCodec.isHeapObject(report) && !holds.isHeld(report.oop)) unheld.add(report.oop);
    }

    /** The object a value stands for, made when it is a plain value, described now. */
    ObjectRef object(SessionOperations holder, Value value) {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport report = reportOf(value, temporaries, Wait.FOREVER);
            if (report.objType != OBJ_NO_OOP) report = ValueCodec.reference(report.oop, OBJ_POINTERS);
            describe(report);
            return (ObjectRef) decode(report, holder, Decoding.OBJECTS);
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    /** The object a raw reference names, described and held for holder. */
    ObjectRef reference(SessionOperations holder, long oop) {
        ToviZafReport report = ValueCodec.reference(oop, OBJ_POINTERS);
        describe(report);
        return (ObjectRef) decode(report, holder, Decoding.OBJECTS);
    }

    /** The plain value of an object (its text, its number), or the reference when it has none. */
    Value value(SessionOperations holder, ObjectRef ref) {
        ToviZafReport report = ValueCodec.reference(report(ref).oop, OBJ_POINTERS);
        describe(report);
        return decode(report, holder, Decoding.VALUES);
    }

    boolean isKindOf(Value value, ObjectRef aClass) {
        List<Long> temporaries = new ArrayList<>();
        try {
            return kindTest(reportOf(value, temporaries, Wait.FOREVER), report(aClass));
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    private boolean kindTest(ToviZafReport object, ToviZafReport aClass) {
        ToviZafException exc = new ToviZafException();
        return NativeCalls.check("_isKindOf", ToviZafInterface._isKindOf(session, object, aClass, exc), exc, 0)
                > NOT_KIND_OF;
    }

    // _setup: a report's value made into an object (when it carries one) and described.
    private void describe(ToviZafReport report) {
        describe(report, new ToviZafException());
    }

    // With a record of the caller's, which a failure ends the use of.
    private void describe(ToviZafReport report, ToviZafException exc) {
        NativeCalls.check("_setup", ToviZafInterface._setup(session, report, exc), exc, 0);
    }

    // A target described now, for its current sizes. The library keeps it again: a reference
    // nobody holds is given up when the caller releases temporaries, after its work.
    private ToviZafReport current(ObjectRef target, List<Long> temporaries) {
        ToviZafReport report = ValueCodec.reference(report(target).oop, OBJ_POINTERS);
        describe(report);
        if (ValueCodec.isHeapObject(report)) temporaries.add(report.oop);
        return report;
    }

    // Bytes

    byte[] bytes(ObjectRef target) {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport report = current(target, temporaries);
            if (report.objType != OBJ_BYTES)
                throw new IllegalArgumentException("object " + target.oop() + " holds no bytes (its format is "
                        + ObjectFormat.of(report.objType) + ")");
            if (report.indexedSize > Integer.MAX_VALUE - Long.BYTES)
                throw new UnsupportedOperationException("object " + target.oop() + " holds " + report.indexedSize
                        + " bytes, more than a Java array can");
            return reader.bytes(report, 1, (int) report.indexedSize);
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    /**
     * count bytes from start. A count that one call moves is asked for at once; a larger one
     * only once the object's size shows that the range lies within it, so that no array is
     * made for bytes that do not exist.
     */
    byte[] bytes(ObjectRef target, long start, int count) {
        checkRange(start, count);
        ToviZafReport report = report(target);
        if (count > transfers.bytesPerCall()) checkWithin(target, start, count);
        return reader.bytes(report, start, count);
    }

    /** length bytes from start into into[offset...]. */
    void readBytes(ObjectRef target, long start, byte[] into, int offset, int length) {
        checkRange(start, length);
        transfers.readBytes(report(target), start, into, offset, length);
    }

    private void checkWithin(ObjectRef target, long start, int count) {
        List<Long> temporaries = new ArrayList<>();
        try {
            long size = current(target, temporaries).indexedSize;
            if (start - 1 + count > size)
                throw new IllegalArgumentException("bytes " + start + " to " + (start - 1 + count) + " of object "
                        + target.oop() + ": it holds " + size);
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    void putBytes(ObjectRef target, long start, byte[] bytes, int offset, int length) {
        checkRange(start, length);
        transfers.writeBytes(report(target), start, bytes, offset, length);
    }

    // References

    List<Value> elements(SessionOperations holder, ObjectRef target, boolean named) {
        return elements(holder, target, 1, Integer.MAX_VALUE, named);
    }

    /** Up to count references from start; fewer when the object ends first (its size is asked first). */
    List<Value> elements(SessionOperations holder, ObjectRef target, long start, int count, boolean named) {
        checkRange(start, count);
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport report = current(target, temporaries);
            int want = existing(report, start, count, named);
            return readElements(holder, report, start, want, named);
        } finally {
            releaseTemporaries(temporaries);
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
        List<Long> handedOut = new ArrayList<>();
        try {
            ToviZafReport[] chunk = new ToviZafReport[Math.min(transfers.referencesPerCall(), count)];
            for (int done = 0; done < count; ) {
                int want = Math.min(chunk.length, count - done);
                for (int i = 0; i < want; ++i) chunk[i] = ValueCodec.empty();
                int got = transfers.readReferences(target, start + done, chunk, want, named);
                decodeElements(holder, chunk, got, values, handedOut);
                if (got < want) break;
                done += got;
            }
        } catch (RuntimeException e) {
            transfers.release(holds.giveUp(holder.handedOut(), handedOut));
            throw e;
        }
        return values;
    }

    // The references _getObjs read: heap objects are described before they are decoded. The
    // library keeps every heap reference it read: those whose values were read, and on a
    // failure those not decoded yet, are given up together at the end.
    private void decodeElements(SessionOperations holder, ToviZafReport[] chunk, int got, List<Value> values,
            List<Long> handedOut) {
        List<Long> unheld = new ArrayList<>();
        ToviZafException exc = new ToviZafException();
        int i = 0;
        try {
            for (; i < got; ++i) {
                ToviZafReport element = chunk[i];
                if (ValueCodec.isHeapObject(element)) describe(element, exc);
                Value value = decode(element, holder, Decoding.VALUES, unheld);
                if (value instanceof ObjectRef ref && ref.isHeapObject()) handedOut.add(ref.oop());
                values.add(value);
            }
        } catch (RuntimeException e) {
            for (int k = i; k < got; ++k) addIfUnheld(chunk[k], unheld);
            throw e;
        } finally {
            transfers.release(unheld);
        }
    }

    void putElements(ObjectRef target, long start, List<Value> values, boolean named) {
        checkRange(start, values.size());
        ToviZafReport targetReport = report(target);
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport[] reports = new ToviZafReport[values.size()];
            for (int i = 0; i < reports.length; ++i) reports[i] = reportOf(values.get(i), temporaries, Wait.FOREVER);
            transfers.writeReferences(targetReport, start, reports, reports.length, named);
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    /**
     * Copies up to count indexed references of from, from start on, into to from toStart on,
     * as references: nothing is described or decoded. Answers how many were copied; fewer
     * when from ends first.
     */
    int copyElements(ObjectRef from, long start, int count, ObjectRef to, long toStart) {
        checkRange(start, count);
        checkRange(toStart, count);
        ToviZafReport source = report(from);
        ToviZafReport target = report(to);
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
                if (got > 0) transfers.writeReferences(target, toStart + done, chunk, got, false);
            } finally {
                transfers.release(read, heap);
            }
            done += got;
            if (got < want) break;
        }
        return done;
    }

    /** The objects changed since last asked, oldest first, described and held for holder. */
    List<ObjectRef> changedObjects(SessionOperations holder) {
        List<Long> oops = transfers.takeChanged();
        List<ObjectRef> changed = new ArrayList<>(oops.size());
        List<Long> handedOut = new ArrayList<>();
        try {
            for (long oop : oops) {
                ObjectRef ref = reference(holder, oop);
                if (ref.isHeapObject()) handedOut.add(ref.oop());
                changed.add(ref);
            }
        } catch (RuntimeException e) {
            transfers.release(holds.giveUp(holder.handedOut(), handedOut));
            throw e;
        }
        return changed;
    }

    private static void checkRange(long start, int count) {
        if (start < 1) throw new IllegalArgumentException("indexes start at 1: " + start);
        if (count < 0) throw new IllegalArgumentException("negative count: " + count);
    }

    // Holding and releasing

    /** Gives up holder's holds on these references; a reference nobody holds any more is released. */
    void releaseHeld(SessionOperations holder, List<Long> oops) {
        transfers.release(holds.giveUp(holder.handedOut(), oops));
    }

    /** Everything holder holds, each hold as many times as it was handed out. */
    void releaseAll(SessionOperations holder) {
        transfers.release(holds.giveUpAll(holder.handedOut()));
    }

    // Start

    /**
     * Learns the classes decoding tells apart. A database that names none of them decodes
     * their instances as plain objects.
     */
    void learnClasses() {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport array = executions.startAndAwait(Wait.UNINTERRUPTIBLE, source(KNOWN_CLASSES_SOURCE));
            if (ValueCodec.isHeapObject(array)) temporaries.add(array.oop);
            ToviZafReport[] found = {ValueCodec.empty(), ValueCodec.empty(), ValueCodec.empty()};
            int got = transfers.readReferences(array, 1, found, found.length, false);
            for (int i = 0; i < got; ++i) {
                if (ValueCodec.isHeapObject(found[i])) temporaries.add(found[i].oop);
            }
            if (got == found.length) classes = new KnownClasses(found[0].oop, found[1].oop, found[2].oop);
        } catch (DatabaseException e) {
            classes = KnownClasses.NONE;
        } finally {
            releaseTemporaries(temporaries);
        }
    }
}

package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ValueCodec.Decoding;
import com.tesmar.tovizaf.client.ValueCodec.KnownClasses;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CancellationException;
import java.util.concurrent.Executor;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;

/**
 * One session's work through the natives: the turn that lets one call at a time use the
 * session, the references held for its client, the execution abandoned by a timeout, and
 * every transfer cut into the calls the library's buffers fit.
 *
 * <p>Everything but {@link #enter} and {@link #isOpen} runs with the turn held, which guards
 * the fields below.
 */
final class Engine {
    // The longest a waiter for the turn goes without looking whether its caller gave up.
    private static final long TURN_SLICE_NANOS = 10_000_000;
    private static final ToviZafReport[] NO_ARGS = {};
    private static final String KNOWN_CLASSES_SOURCE = "{String. Symbol. LargeInteger}";

    private final int session;
    private final List<Long> specialOops;
    private final int bytesPerCall;
    private final int referencesPerCall;
    private final Semaphore turn = new Semaphore(1, true);
    private final Executor asyncCalls;
    // Per reference, how many handed-out ObjectRefs hold it: at 0 the library gives it up.
    private final Map<Long, Integer> holds = new HashMap<>();
    private volatile boolean closed;
    private boolean abandoned;  // an execution whose result nobody polled is running
    private KnownClasses classes = KnownClasses.NONE;
    // The error record of executions, which mostly succeed and leave it as it was: one that
    // may hold a failure is never used again.
    private ToviZafException executionRecord = new ToviZafException();

    private final ValueCodec.Reader reader = new ValueCodec.Reader() {
        @Override
        public byte[] bytes(ToviZafReport object, long start, int count) {
            return readBytes(object, start, count);
        }

        @Override
        public boolean isKindOf(long oop, long classOop) {
            return kindTest(ValueCodec.reference(oop, OBJ_POINTERS), ValueCodec.reference(classOop, OBJ_POINTERS));
        }
    };

    /** A piece of work done with the turn held. */
    interface Work<T> {
        T run();
    }

    Engine(int session, List<Long> specialOops, Settings settings, Executor pollers) {
        this.session = session;
        this.asyncCalls = new SerialExecutor(pollers);
        this.specialOops = specialOops;
        this.bytesPerCall = settings.bufferSize();
        this.referencesPerCall = settings.referencesPerCall();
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
     * Refused when the session or the holder is closed.
     */
    <T> T exclusive(SessionOperations holder, Wait wait, Work<T> work) {
        begin(holder, wait);
        try {
            return work.run();
        } finally {
            turn.release();
        }
    }

    /**
     * A source text's execution, as {@code exclusive} runs work, decoded for holder: the most
     * frequent call, made without the closures other work needs.
     */
    Value executeSource(SessionOperations holder, Wait wait, String source) {
        begin(holder, wait);
        try {
            return run(holder, wait, Decoding.VALUES, source(source));
        } finally {
            turn.release();
        }
    }

    // Takes the turn for a call and readies the session: the turn is given back on a refusal.
    private void begin(SessionOperations holder, Wait wait) {
        enter(wait);
        try {
            // A call whose future was cancelled while it queued starts nothing.
            if (wait.cancelled()) throw cancelled("before it started");
            ensureOpen(holder);
            settleAbandoned(wait);
        } catch (RuntimeException | Error e) {
            turn.release();
            throw e;
        }
    }

    /** The turn alone, for closing: no abandoned execution is waited for. */
    <T> T closing(Work<T> work) {
        enter(Wait.FOREVER);
        try {
            return work.run();
        } finally {
            turn.release();
        }
    }

    private void enter(Wait wait) {
        try {
            if (wait == Wait.FOREVER) {
                turn.acquire();
                return;
            }
            for (;;) {
                long slice = Math.min(TURN_SLICE_NANOS, Math.max(0, wait.remainingNanos()));
                if (turn.tryAcquire(slice, TimeUnit.NANOSECONDS)) return;
                if (wait.cancelled()) throw cancelled("waiting for the session");
                if (wait.expired()) throw timedOut(wait, "the session was not free");
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw cancelled("waiting for the session");
        }
    }

    private void ensureOpen(SessionOperations holder) {
        if (closed) throw new IllegalStateException("session " + session + " is closed");
        if (!holder.isOpen()) throw new IllegalStateException("the scope is closed");
    }

    void markClosed() {
        closed = true;
    }

    // Executions

    /** The start of an execution: one native call that answers its result code. */
    interface Start {
        int start(ToviZafException exc);
    }

    /** Starts an execution and polls it to its end; its result is decoded for holder. */
    Value run(SessionOperations holder, Wait wait, Decoding decoding, Start start) {
        return decode(startAndAwait(wait, start), holder, decoding);
    }

    /** A source text's execution. */
    Start source(String source) {
        return exc -> ToviZafInterface._executeStr(session, source, exc);
    }

    /** An execution of a string object (or of a string value, made first). */
    Start sourceObject(Value source, List<Long> temporaries, Wait wait) {
        ToviZafReport report = reportOf(source, temporaries, wait);
        return exc -> ToviZafInterface._executeObj(session, report, exc);
    }

    /** A message send; its arguments are made first where the database must make them. */
    Start send(Value receiver, String selector, List<Value> args, List<Long> temporaries, Wait wait) {
        if (args.size() > MAX_PERFORM_ARGS)
            throw new IllegalArgumentException("at most " + MAX_PERFORM_ARGS + " arguments: " + args.size());
        ToviZafReport target = reportOf(receiver, temporaries, wait);
        ToviZafReport[] reports = new ToviZafReport[args.size()];
        for (int i = 0; i < reports.length; ++i) reports[i] = reportOf(args.get(i), temporaries, wait);
        return exc -> ToviZafInterface._perform(session, target, selector, reports, reports.length, exc);
    }

    private ToviZafReport startAndAwait(Wait wait, Start start) {
        ToviZafException exc = executionRecord;
        try {
            check(start.start(exc), exc, session);
            return awaitResult(wait, exc);
        } catch (RuntimeException | Error e) {
            executionRecord = new ToviZafException();
            throw e;
        }
    }

    // Polls with a growing pause until the result is there; gives up on a timeout or a cancel,
    // leaving the execution to settleAbandoned.
    private ToviZafReport awaitResult(Wait wait, ToviZafException exc) {
        ToviZafReport result = ValueCodec.empty();
        Backoff backoff = null;  // most results are ready at the first poll
        for (;;) {
            int code = ToviZafInterface._nbEnd(session, result, exc);
            if (code != RC_NOT_READY) {
                check(code, exc, session);
                return result;
            }
            if (wait.cancelled()) {
                abandoned = true;
                throw cancelled("waiting for a result");
            }
            if (wait.expired()) {
                abandoned = true;
                throw timedOut(wait, "no result");
            }
            if (backoff == null) backoff = new Backoff();
            backoff.pause(wait.remainingNanos());
        }
    }

    /**
     * Polls the execution a timeout abandoned to its end, and drops its result or its error.
     * (With no execution started, _nbEnd would answer "not ready" for ever: only an abandoned
     * one is polled.)
     */
    void settleAbandoned(Wait wait) {
        if (!abandoned) return;
        ToviZafReport result = ValueCodec.empty();
        ToviZafException exc = new ToviZafException();
        Backoff backoff = new Backoff();
        for (;;) {
            int code = ToviZafInterface._nbEnd(session, result, exc);
            if (code != RC_NOT_READY) {
                abandoned = false;
                if (code >= RC_OK && ValueCodec.isHeapObject(result)) releaseIfUnheld(result.oop);
                return;
            }
            if (wait.cancelled()) throw cancelled("waiting for an abandoned execution to end");
            if (wait.expired()) throw timedOut(wait, "an abandoned execution did not end");
            backoff.pause(wait.remainingNanos());
        }
    }

    /** Resumes a suspended process; the failed send answers replacement (nil when null). */
    Value resume(SessionOperations holder, SuspendedProcess process, Value replacement) {
        ToviZafReport processReport = processReport(process);
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport replacementReport =
                    replacement == null ? null : reportOf(replacement, temporaries, Wait.FOREVER);
            ToviZafReport result = ValueCodec.empty();
            ToviZafException exc = new ToviZafException();
            check(ToviZafInterface._continue(session, processReport, false, replacementReport, result, null, null,
                    exc), exc, session);
            return decode(result, holder, Decoding.VALUES);
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    /** Fails a suspended process with an error of the caller's text: answers that error. */
    DatabaseException fail(SuspendedProcess process, String message, String stack) {
        ToviZafException exc = new ToviZafException();
        int code = ToviZafInterface._continue(session, processReport(process), true, null, null, message, stack, exc);
        if (code >= RC_OK) throw new IllegalStateException("continue in error mode answered " + code);
        if (code != RC_FAILED || exc.number != CONTINUE_ERROR) check(code, exc, 0);
        return DatabaseException.of(exc, 0);
    }

    private ToviZafReport processReport(SuspendedProcess process) {
        if (process.session() != session)
            throw new IllegalArgumentException("the process belongs to session " + process.session() + ", not "
                    + session);
        return ValueCodec.reference(process.oop(), OBJ_POINTERS);
    }

    void checkErrors() {
        ToviZafException exc = new ToviZafException();
        check(ToviZafInterface._checkErrors(session, exc), exc, session);
    }

    // Values towards the database

    /**
     * The report that sends value. A value no report carries is made by the database first
     * (a large integer from its literal, a symbol, a character above U+FFFF, a byte object);
     * what it made is held until the caller releases temporaries.
     */
    ToviZafReport reportOf(Value value, List<Long> temporaries, Wait wait) {
        if (ValueCodec.isDirect(value)) return ValueCodec.toReport(value);
        ToviZafReport made = make(value, temporaries, wait);
        return ValueCodec.reference(made.oop, made.objType);
    }

    private ToviZafReport make(Value value, List<Long> temporaries, Wait wait) {
        ToviZafReport made;
        if (value instanceof IntegerValue i) {
            made = startAndAwait(wait, source(Long.toString(i.value())));
        } else if (value instanceof CharacterValue c) {
            made = sendNow(Value.of(c.codePoint()), "asCharacter", wait);
        } else if (value instanceof SymbolValue s) {
            made = sendNow(Value.of(s.name()), "asSymbol", wait);
        } else {
            BytesValue bytes = (BytesValue) value;
            made = sendNow(new ObjectRef(bytes.classOop(), 0, ObjectFormat.POINTERS, 0, 0, false), "new", wait);
            if (ValueCodec.isHeapObject(made)) temporaries.add(made.oop);
            writeBytes(ValueCodec.reference(made.oop, made.objType), 1, bytes.bytes());
            return made;
        }
        if (ValueCodec.isHeapObject(made)) temporaries.add(made.oop);
        return made;
    }

    private ToviZafReport sendNow(Value receiver, String selector, Wait wait) {
        ToviZafReport target = ValueCodec.toReport(receiver);
        return startAndAwait(wait, exc -> ToviZafInterface._perform(session, target, selector, NO_ARGS, 0, exc));
    }

    void releaseTemporaries(List<Long> temporaries) {
        if (temporaries.isEmpty()) return;
        List<Long> unheld = new ArrayList<>();
        for (long oop : temporaries) {
            if (!holds.containsKey(oop) && !unheld.contains(oop)) unheld.add(oop);
        }
        releaseReferences(unheld);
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
            releaseReferences(unheld);
        }
    }

    // A decoded report's reference is handed out with an object, or, once its value is read,
    // added to unheld for the caller to give up (with others, in one call).
    private Value decode(ToviZafReport report, SessionOperations holder, Decoding decoding, List<Long> unheld) {
        Value value = ValueCodec.decode(report, decoding, classes, specialOops, reader);
        if (value instanceof ObjectRef ref) {
            if (ref.isHeapObject()) handOut(holder, ref.oop());
        } else {
            addIfUnheld(report, unheld);
        }
        return value;
    }

    private void addIfUnheld(ToviZafReport report, List<Long> unheld) {
        if (ValueCodec.isHeapObject(report) && !holds.containsKey(report.oop)) unheld.add(report.oop);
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
        ToviZafReport report = ValueCodec.reference(ref.oop(), OBJ_POINTERS);
        describe(report);
        return decode(report, holder, Decoding.VALUES);
    }

    boolean isKindOf(Value value, ObjectRef aClass) {
        List<Long> temporaries = new ArrayList<>();
        try {
            return kindTest(reportOf(value, temporaries, Wait.FOREVER), ValueCodec.toReport(aClass));
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    private boolean kindTest(ToviZafReport object, ToviZafReport aClass) {
        ToviZafException exc = new ToviZafException();
        return check(ToviZafInterface._isKindOf(session, object, aClass, exc), exc, 0) > NOT_KIND_OF;
    }

    // _setup: a report's value made into an object (when it carries one) and described.
    private void describe(ToviZafReport report) {
        describe(report, new ToviZafException());
    }

    // With a record of the caller's, which a failure ends the use of.
    private void describe(ToviZafReport report, ToviZafException exc) {
        check(ToviZafInterface._setup(session, report, exc), exc, 0);
    }

    // A target described now, for its current sizes. The library keeps it again: a reference
    // nobody holds is given up when the caller releases temporaries, after its work.
    private ToviZafReport current(ObjectRef target, List<Long> temporaries) {
        ToviZafReport report = ValueCodec.reference(target.oop(), OBJ_POINTERS);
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
            return readBytes(report, 1, (int) report.indexedSize);
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    byte[] bytes(ObjectRef target, long start, int count) {
        checkRange(start, count);
        return readBytes(ValueCodec.toReport(target), start, count);
    }

    // Exactly count bytes from start, in calls of at most bufSize bytes.
    private byte[] readBytes(ToviZafReport target, long start, int count) {
        byte[] all = new byte[count];
        if (count == 0) return all;
        ToviZafException exc = new ToviZafException();
        if (count <= bytesPerCall) {
            check(ToviZafInterface._getBytes(session, target, start, count, all, exc), exc, 0);
            return all;
        }
        // The natives write from an array's first byte: each further call reads into a chunk.
        byte[] chunk = new byte[bytesPerCall];
        for (int done = 0; done < count; ) {
            int want = Math.min(chunk.length, count - done);
            check(ToviZafInterface._getBytes(session, target, start + done, want, chunk, exc), exc, 0);
            System.arraycopy(chunk, 0, all, done, want);
            done += want;
        }
        return all;
    }

    void putBytes(ObjectRef target, long start, byte[] bytes) {
        checkRange(start, bytes.length);
        writeBytes(ValueCodec.toReport(target), start, bytes);
    }

    private void writeBytes(ToviZafReport target, long start, byte[] bytes) {
        ToviZafException exc = new ToviZafException();
        for (int done = 0; done < bytes.length; ) {
            int want = Math.min(bytesPerCall, bytes.length - done);
            byte[] chunk = done == 0 && want == bytes.length ? bytes : Arrays.copyOfRange(bytes, done, done + want);
            check(ToviZafInterface._putBytes(session, target, start + done, want, chunk, exc), exc, 0);
            done += want;
        }
    }

    // References

    List<Value> elements(SessionOperations holder, ObjectRef target, boolean named) {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport report = current(target, temporaries);
            long size = named ? report.namedSize : report.indexedSize;
            if (size > Integer.MAX_VALUE)
                throw new UnsupportedOperationException("object " + target.oop() + " holds " + size + " references");
            return readElements(holder, report, 1, (int) size, named);
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    List<Value> elements(SessionOperations holder, ObjectRef target, long start, int count, boolean named) {
        checkRange(start, count);
        return readElements(holder, ValueCodec.toReport(target), start, count, named);
    }

    // Up to count references from start, in calls of at most bufSize / 4; fewer when the
    // object ends first. A failure gives up what this call had handed out.
    private List<Value> readElements(SessionOperations holder, ToviZafReport target, long start, int count,
            boolean named) {
        List<Value> values = new ArrayList<>(count);
        List<Long> handedOut = new ArrayList<>();
        ToviZafException exc = new ToviZafException();
        try {
            for (int done = 0; done < count; ) {
                int want = Math.min(referencesPerCall, count - done);
                ToviZafReport[] chunk = new ToviZafReport[want];
                for (int i = 0; i < want; ++i) chunk[i] = ValueCodec.empty();
                int got = check(named ? ToviZafInterface._getNamedObjs(session, target, start + done, want, chunk, exc)
                                      : ToviZafInterface._getObjs(session, target, start + done, want, chunk, exc),
                        exc, 0);
                decodeElements(holder, chunk, got, values, handedOut);
                if (got < want) break;
                done += got;
            }
        } catch (RuntimeException e) {
            releaseHeld(holder, handedOut);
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
            releaseReferences(unheld);
        }
    }

    void putElements(ObjectRef target, long start, List<Value> values, boolean named) {
        checkRange(start, values.size());
        ToviZafReport targetReport = ValueCodec.toReport(target);
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport[] reports = new ToviZafReport[values.size()];
            for (int i = 0; i < reports.length; ++i) reports[i] = reportOf(values.get(i), temporaries, Wait.FOREVER);
            ToviZafException exc = new ToviZafException();
            for (int done = 0; done < reports.length; ) {
                int want = Math.min(referencesPerCall, reports.length - done);
                ToviZafReport[] chunk = Arrays.copyOfRange(reports, done, done + want);
                check(named ? ToviZafInterface._putNamedObjs(session, targetReport, start + done, want, chunk, exc)
                            : ToviZafInterface._putObjs(session, targetReport, start + done, want, chunk, exc), exc, 0);
                done += want;
            }
        } finally {
            releaseTemporaries(temporaries);
        }
    }

    /** The objects changed since last asked, oldest first, described and held for holder. */
    List<ObjectRef> changedObjects(SessionOperations holder) {
        List<ObjectRef> changed = new ArrayList<>();
        List<Long> handedOut = new ArrayList<>();
        long[] oops = new long[referencesPerCall];
        ToviZafException exc = new ToviZafException();
        try {
            for (;;) {
                int got = check(ToviZafInterface._changedOops(session, oops, oops.length, exc), exc, 0);
                for (int i = 0; i < got; ++i) {
                    ObjectRef ref = reference(holder, oops[i]);
                    if (ref.isHeapObject()) handedOut.add(ref.oop());
                    changed.add(ref);
                }
                if (got < oops.length) return changed;
            }
        } catch (RuntimeException e) {
            releaseHeld(holder, handedOut);
            throw e;
        }
    }

    private static void checkRange(long start, int count) {
        if (start < 1) throw new IllegalArgumentException("indexes start at 1: " + start);
        if (count < 0) throw new IllegalArgumentException("negative count: " + count);
    }

    // Holding and releasing

    private void handOut(SessionOperations holder, long oop) {
        holder.handedOut().merge(oop, 1, Integer::sum);
        holds.merge(oop, 1, Integer::sum);
    }

    /** Gives up holder's holds on these references; a reference nobody holds any more is released. */
    void releaseHeld(SessionOperations holder, List<Long> oops) {
        List<Long> unheld = new ArrayList<>();
        for (long oop : oops) {
            Integer own = holder.handedOut().get(oop);
            if (own == null) continue;
            if (own == 1) {
                holder.handedOut().remove(oop);
            } else {
                holder.handedOut().put(oop, own - 1);
            }
            int left = holds.merge(oop, -1, Integer::sum);
            if (left <= 0) {
                holds.remove(oop);
                unheld.add(oop);
            }
        }
        releaseReferences(unheld);
    }

    /** Everything holder holds, each hold as many times as it was handed out. */
    void releaseAll(SessionOperations holder) {
        List<Long> all = new ArrayList<>();
        holder.handedOut().forEach((oop, count) -> {
            for (int i = 0; i < count; ++i) all.add(oop);
        });
        releaseHeld(holder, all);
    }

    private void releaseIfUnheld(long oop) {
        if (!holds.containsKey(oop)) releaseReferences(List.of(oop));
    }

    private void releaseReferences(List<Long> oops) {
        if (oops.isEmpty()) return;
        ToviZafException exc = new ToviZafException();
        for (int done = 0; done < oops.size(); ) {
            int want = Math.min(referencesPerCall, oops.size() - done);
            long[] chunk = new long[want];
            for (int i = 0; i < want; ++i) chunk[i] = oops.get(done + i);
            check(ToviZafInterface._releaseOops(session, chunk, want, exc), exc, 0);
            done += want;
        }
    }

    // Start and end

    /**
     * Learns the classes decoding tells apart. A database that names none of them decodes
     * their instances as plain objects.
     */
    void learnClasses() {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport array = startAndAwait(Wait.FOREVER, source(KNOWN_CLASSES_SOURCE));
            if (ValueCodec.isHeapObject(array)) temporaries.add(array.oop);
            ToviZafReport[] found = {ValueCodec.empty(), ValueCodec.empty(), ValueCodec.empty()};
            ToviZafException exc = new ToviZafException();
            int got = check(ToviZafInterface._getObjs(session, array, 1, found.length, found, exc), exc, 0);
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

    void logout() {
        ToviZafException exc = new ToviZafException();
        check(ToviZafInterface._logout(session, exc), exc, 0);
    }

    // Results

    /**
     * The result code of a call, or its failure as an exception; processSession names the
     * session whose suspended process an error's context is (0 for calls that are no
     * execution).
     */
    static int check(int code, ToviZafException exc, int processSession) {
        if (code >= RC_OK) return code;
        if (code == RC_ALLOCATION_FAILED)
            throw new OutOfMemoryError("the library could not allocate a Java string or array");
        throw DatabaseException.of(exc, processSession);
    }

    private CancellationException cancelled(String what) {
        return new CancellationException("session " + session + ": given up " + what
                + "; an execution that started goes on until the session's next use ends it");
    }

    private ExecutionTimeoutException timedOut(Wait wait, String what) {
        Duration timeout = wait.timeout();
        return new ExecutionTimeoutException(session, timeout == null ? Duration.ZERO : timeout, what);
    }
}

package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import java.util.ArrayList;
import java.util.List;

/**
 * Where transfers are cut to the natives' limits: at most the buffer's size in bytes, or a
 * quarter of it in references, per call, and a write of references pins at most
 * {@value #MAX_PINNED_STRINGS} strings per call (each string value is one pin). The natives
 * read and write from an array's first element: a range elsewhere in the caller's array goes
 * through one scratch array per transfer, never a copy of the whole. Runs with the session's
 * turn held.
 */
final class Transfers {
    /** The strings one native call may pin. */
    static final int MAX_PINNED_STRINGS = 100;
    // The first array for changed objects: most sessions have few.
    private static final int FIRST_CHANGED_CHUNK = 64;

    private final int session;
    private final int bytesPerCall;
    private final int referencesPerCall;
    // The error record of transfers, which mostly succeed and leave it as it was: one that
    // holds a failure is never used again.
    private ToviZafException record = new ToviZafException();

    Transfers(int session, Settings settings) {
        this.session = session;
        this.bytesPerCall = settings.bufferSize();
        this.referencesPerCall = settings.referencesPerCall();
    }

    int referencesPerCall() {
        return referencesPerCall;
    }

    int bytesPerCall() {
        return bytesPerCall;
    }

    /** Refuses a range that starts below index 1 or has a negative count. */
    static void checkRange(long start, int count) {
        if (start < 1) throw new IllegalArgumentException("indexes start at 1: " + start);
        if (count < 0) throw new IllegalArgumentException("negative count: " + count);
    }

    // Bytes

    /** count bytes from start, in a new array; the range must lie within the object. */
    byte[] bytes(ToviZafReport target, long start, int count) {
        byte[] read = new byte[count];
        readBytes(target, start, read, 0, count);
        return read;
    }

    /** Exactly length bytes from start into into[offset...]; the range must lie within the object. */
    void readBytes(ToviZafReport target, long start, byte[] into, int offset, int length) {
        if (length == 0) return;
        ToviZafException exc = record;
        if (offset == 0 && length <= bytesPerCall) {
            checked("_getBytes", ToviZafInterface._getBytes(session, target, start, length, into, exc));
            return;
        }
        byte[] chunk = new byte[Math.min(bytesPerCall, length)];
        for (int done = 0; done < length; ) {
            int want = Math.min(chunk.length, length - done);
            checked("_getBytes", ToviZafInterface._getBytes(session, target, start + done, want, chunk, exc));
            System.arraycopy(chunk, 0, into, offset + done, want);
            done += want;
        }
    }

    /** bytes[offset...offset + length - 1] written from start. */
    void writeBytes(ToviZafReport target, long start, byte[] bytes, int offset, int length) {
        ToviZafException exc = record;
        if (offset == 0 && length <= bytesPerCall) {
            checked("_putBytes", ToviZafInterface._putBytes(session, target, start, length, bytes, exc));
            return;
        }
        byte[] chunk = new byte[Math.min(bytesPerCall, length)];
        for (int done = 0; done < length; ) {
            int want = Math.min(chunk.length, length - done);
            System.arraycopy(bytes, offset + done, chunk, 0, want);
            checked("_putBytes", ToviZafInterface._putBytes(session, target, start + done, want, chunk, exc));
            done += want;
        }
    }

    // References

    /**
     * One call's read into chunk (at most referencesPerCall reports): how many were read,
     * fewer when the object ends first. A heap reference joins the export set.
     */
    int readReferences(ToviZafReport target, long start, ToviZafReport[] chunk, int want, boolean named) {
        ToviZafException exc = record;
        return named
                ? checked("_getNamedObjs", ToviZafInterface._getNamedObjs(session, target, start, want, chunk, exc))
                : checked("_getObjs", ToviZafInterface._getObjs(session, target, start, want, chunk, exc));
    }

    /**
     * reports[0...count - 1] written from start, in as many calls as the limits need. pins
     * says whether any of them is a string value: only then is a call cut by its pins too.
     */
    void writeReferences(ToviZafReport target, long start, ToviZafReport[] reports, int count, boolean named,
            boolean pins) {
        ToviZafException exc = record;
        ToviZafReport[] chunk = null;
        for (int done = 0; done < count; ) {
            int want = pins ? fitting(reports, done, count) : Math.min(referencesPerCall, count - done);
            ToviZafReport[] call = reports;
            if (done > 0) {
                if (chunk == null) chunk = new ToviZafReport[Math.min(referencesPerCall, count - done)];
                System.arraycopy(reports, done, chunk, 0, want);
                call = chunk;
            }
            long at = start + done;
            if (named) {
                checked("_putNamedObjs", ToviZafInterface._putNamedObjs(session, target, at, want, call, exc));
            } else {
                checked("_putObjs", ToviZafInterface._putObjs(session, target, at, want, call, exc));
            }
            done += want;
        }
    }

    // How many reports from `from` one write takes: at most referencesPerCall, and no more
    // string values than it may pin.
    private int fitting(ToviZafReport[] reports, int from, int count) {
        int most = Math.min(referencesPerCall, count - from);
        int strings = 0;
        for (int i = 0; i < most; ++i) {
            if (ValueCodec.pins(reports[from + i]) && ++strings > MAX_PINNED_STRINGS) return i;
        }
        return most;
    }

    // A call's result code, or its failure as an exception; the record it filled is put aside.
    private int checked(String nativeName, int code) {
        if (code >= RC_OK) return code;
        ToviZafException failed = record;
        record = new ToviZafException();
        return NativeCalls.check(nativeName, code, failed, 0);
    }

    /** Gives up references in the export set, in as few calls as the buffer allows. */
    void release(List<Long> oops) {
        if (oops.isEmpty()) return;
        ToviZafException exc = record;
        long[] chunk = new long[Math.min(referencesPerCall, oops.size())];
        for (int done = 0; done < oops.size(); ) {
            int want = Math.min(chunk.length, oops.size() - done);
            for (int i = 0; i < want; ++i) chunk[i] = oops.get(done + i);
            checked("_releaseOops", ToviZafInterface._releaseOops(session, chunk, want, exc));
            done += want;
        }
    }

    /** Gives up the first count references of oops, at most one call's worth. */
    void release(long[] oops, int count) {
        if (count == 0) return;
        ToviZafException exc = record;
        checked("_releaseOops", ToviZafInterface._releaseOops(session, oops, count, exc));
    }

    /**
     * The changed objects the library hands out, oldest first: arrays that grow with what was
     * taken, up to one call's worth.
     */
    List<Long> takeChanged() {
        List<Long> changed = new ArrayList<>();
        ToviZafException exc = record;
        long[] oops = new long[Math.min(FIRST_CHANGED_CHUNK, referencesPerCall)];
        for (;;) {
            int got = checked("_changedOops", ToviZafInterface._changedOops(session, oops, oops.length, exc));
            for (int i = 0; i < got; ++i) changed.add(oops[i]);
            if (got < oops.length) return changed;
            if (oops.length < referencesPerCall) oops = new long[Math.min(oops.length * 2, referencesPerCall)];
        }
    }
}

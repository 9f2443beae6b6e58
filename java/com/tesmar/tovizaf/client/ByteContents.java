package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafReport;
import java.util.ArrayList;
import java.util.List;

/**
 * A byte object's contents read and written: whole, by range, and from or into a range of
 * the caller's array. A read makes no array for bytes that do not exist. Runs with the
 * session's turn held; {@link Transfers} cuts each transfer.
 */
final class ByteContents {
    private final ReportMaker reports;
    private final Answers answers;
    private final Transfers transfers;

    ByteContents(ReportMaker reports, Answers answers, Transfers transfers) {
        this.reports = reports;
        this.answers = answers;
        this.transfers = transfers;
    }

    /** Every byte the object holds now. */
    byte[] bytes(ObjectRef target) {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport report = answers.current(target, temporaries);
            if (report.objType != OBJ_BYTES)
                throw new IllegalArgumentException("object " + target.oop() + " holds no bytes (its format is "
                        + ObjectFormat.of(report.objType) + ")");
            if (report.indexedSize > Integer.MAX_VALUE - Long.BYTES)
                throw new UnsupportedOperationException("object " + target.oop() + " holds " + report.indexedSize
                        + " bytes, more than a Java array can");
            return transfers.bytes(report, 1, (int) report.indexedSize);
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }

    /**
     * count bytes from start. A count that one call moves is asked for at once; a larger one
     * only once the object's size shows that the range lies within it, so that no array is
     * made for bytes that do not exist.
     */
    byte[] bytes(ObjectRef target, long start, int count) {
        Transfers.checkRange(start, count);
        ToviZafReport report = reports.report(target);
        if (count > transfers.bytesPerCall()) checkWithin(target, start, count);
        return transfers.bytes(report, start, count);
    }

    /** length bytes from start into into[offset...]. */
    void readBytes(ObjectRef target, long start, byte[] into, int offset, int length) {
        Transfers.checkRange(start, length);
        transfers.readBytes(reports.report(target), start, into, offset, length);
    }

    private void checkWithin(ObjectRef target, long start, int count) {
        List<Long> temporaries = new ArrayList<>();
        try {
            long size = answers.current(target, temporaries).indexedSize;
            if (start - 1 + count > size)
                throw new IllegalArgumentException("bytes " + start + " to " + (start - 1 + count) + " of object "
                        + target.oop() + ": it holds " + size);
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }

    /** bytes[offset...offset + length - 1] written from start, read in place. */
    void putBytes(ObjectRef target, long start, byte[] bytes, int offset, int length) {
        Transfers.checkRange(start, length);
        transfers.writeBytes(reports.report(target), start, bytes, offset, length);
    }
}

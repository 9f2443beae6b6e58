package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ValueCodec.Decoding;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/**
 * Many new arrays made and filled in a few calls, whatever their number: the values of them
 * all go into one scratch array (a write of as few calls as the transfer limits allow), and
 * one execution cuts it into the new arrays, answering an array of them. A record per new
 * array would otherwise cost an execution and a write each. Runs with the session's turn
 * held, but for {@link #layout}, which reads only the caller's lists.
 */
final class BulkObjects {
    // The cut by the sizes of an array of them.
    static final String CUT_BY_SIZES =
            "| at | at := 0. sizes collect: [:size | at := at + size. flat copyFrom: at - size + 1 to: at]";

    private final Executions executions;
    private final ReportMaker reports;
    private final Transfers transfers;
    private final Answers answers;
    private final long arrayClass;

    BulkObjects(Executions executions, ReportMaker reports, Transfers transfers, Answers answers, long arrayClass) {
        this.executions = executions;
        this.reports = reports;
        this.transfers = transfers;
        this.answers = answers;
        this.arrayClass = arrayClass;
    }

    /** The caller's arrays taken at once: their values in one batch, and their sizes. */
    static final class Layout {
        final ReportMaker.Batch values;
        final int[] sizes;

        Layout(ReportMaker.Batch values, int[] sizes) {
            this.values = values;
            this.sizes = sizes;
        }
    }

    /**
     * The contents of the new arrays taken at once (a later change of the caller's lists
     * changes nothing); a null list or value fails here, naming where it is.
     */
    static Layout layout(ReportMaker reports, List<? extends List<? extends Value>> contents) {
        Objects.requireNonNull(contents, "contents");
        Object[] arrays = contents.toArray();
        int[] sizes = new int[arrays.length];
        List<Value> flat = new ArrayList<>();
        for (int i = 0; i < arrays.length; ++i) {
            if (arrays[i] == null) throw new NullPointerException("contents[" + i + "]");
            Object[] values = ((List<?>) arrays[i]).toArray();
            for (int j = 0; j < values.length; ++j) {
                if (values[j] == null) throw new NullPointerException("contents[" + i + "][" + j + "]");
                flat.add((Value) values[j]);
            }
            sizes[i] = values.length;
        }
        return new Layout(reports.batch(flat, "contents"), sizes);
    }

    /** New arrays of the layout's contents, in an array held for holder. */
    ObjectRef newArrays(SessionOperations holder, Wait wait, Layout layout) {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport[] values = reports.reports(layout.values, temporaries, wait);
            ToviZafReport flat = newArray(values.length, temporaries, wait);
            transfers.writeReferences(flat, 1, values, values.length, false, layout.values.pins());
            int count = layout.sizes.length;
            ToviZafReport sizes = newArray(count, temporaries, wait);
            ToviZafReport[] sizeReports = new ToviZafReport[count];
            for (int i = 0; i < count; ++i) sizeReports[i] = integer(layout.sizes[i]);
            transfers.writeReferences(sizes, 1, sizeReports, count, false, false);
            ToviZafReport[] args = {name("flat"), flat, name("sizes"), sizes};
            ToviZafReport cut = executions.startAndAwait(wait,
                    executions.send(ValueCodec.toReport(Value.of(CUT_BY_SIZES)), BoundNames.selector(2), args));
            return (ObjectRef) answers.decode(cut, holder, Decoding.OBJECTS);
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }

    // A new array of size nils, kept until the temporaries are released.
    private ToviZafReport newArray(int size, List<Long> temporaries, Wait wait) {
        ToviZafReport made = executions.startAndAwait(wait,
                executions.send(ValueCodec.reference(arrayClass, OBJ_POINTERS), "new:", new ToviZafReport[] {integer(size)}));
        if (ValueCodec.isHeapObject(made)) temporaries.add(made.oop);
        return ValueCodec.reference(made.oop, made.objType);
    }

    private static ToviZafReport integer(int value) {
        return ValueCodec.toReport(Value.of(value));
    }

    private static ToviZafReport name(String name) {
        return ValueCodec.toReport(Value.of(name));
    }
}

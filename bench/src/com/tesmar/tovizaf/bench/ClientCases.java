package com.tesmar.tovizaf.bench;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.IntegerValue;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.StringValue;
import com.tesmar.tovizaf.client.Value;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * The client API's own cost: each case is an API call (in the table's bridge column) next to
 * the raw natives doing the same work as a careful client would write it by hand (in the floor
 * column). Both sides hand the caller what the API hands it: a new array, new texts.
 */
final class ClientCases {
    static final double BOUND = 1.10;

    private final Bench bench;
    private final Session client;

    ClientCases(Bench bench, Session client) {
        this.bench = bench;
        this.client = client;
    }

    List<Bench.Row> all() throws Exception {
        List<Bench.Row> rows = new ArrayList<>();
        rows.add(execute());
        rows.add(bytes());
        rows.add(elements());
        return rows;
    }

    private Bench.Row execute() throws Exception {
        final int s = bench.session;
        final ToviZafException e = bench.exc;
        final String source = "3 + 4";
        final Value seven = new IntegerValue(7);
        return bench.measure("client execute(\"3 + 4\")", 1, Integer.MAX_VALUE, BOUND,
                new Timing.Side(reps -> {
                    for (int i = 0; i < reps; ++i) {
                        Value value = client.execute(source);
                        if (!seven.equals(value)) throw new IllegalStateException("execute answered " + value);
                    }
                }, null), new Timing.Side(reps -> {
                    for (int i = 0; i < reps; ++i) {
                        int code = ToviZafInterface._executeStr(s, source, e);
                        if (code != 0) throw Bench.failure("_executeStr", code, e);
                        // A report of its own: the natives set only the fields a result has.
                        ToviZafReport result = new ToviZafReport();
                        while ((code = ToviZafInterface._nbEnd(s, result, e)) == 1) {
                        }
                        if (code != 0 || result.valueLong != 7) throw Bench.failure("_nbEnd", code, e);
                    }
                }, null));
    }

    private Bench.Row bytes() throws Exception {
        final int s = bench.session;
        final ToviZafException e = bench.exc;
        final ToviZafReport target = bench.bytes64k;
        final ObjectRef object = client.reference(target.oop);
        return bench.measure("client bytes() of 64 KiB", 1, Integer.MAX_VALUE, BOUND,
                new Timing.Side(reps -> {
                    for (int i = 0; i < reps; ++i) {
                        byte[] read = client.bytes(object, 1, Bench.KIB64);
                        if (read.length != Bench.KIB64) throw new IllegalStateException("bytes read " + read.length);
                    }
                }, null), new Timing.Side(reps -> {
                    for (int i = 0; i < reps; ++i) {
                        byte[] read = new byte[Bench.KIB64];
                        int code = ToviZafInterface._getBytes(s, target, 1, Bench.KIB64, read, e);
                        if (code != Bench.KIB64) throw Bench.failure("_getBytes", code, e);
                    }
                }, null));
    }

    /**
     * The holder's 1,000 strings as texts. By hand: one _getObjs into new reports, a _setup of
     * each (which preloads its text), the texts decoded, one _releaseOops for them all.
     */
    private Bench.Row elements() throws Exception {
        final int s = bench.session;
        final ToviZafException e = bench.exc;
        final int count = Bench.POOL;
        final ToviZafReport holder = bench.holder;
        final ObjectRef object = client.reference(holder.oop);
        final long[] oops = new long[count];
        final String last = "element " + (count - 1);
        return bench.measure("client elements() of 1,000 strings (per reference)", count,
                Integer.MAX_VALUE, BOUND, new Timing.Side(reps -> {
                    for (int i = 0; i < reps; ++i) {
                        List<Value> values = client.elements(object, 1, count);
                        if (!values.get(count - 1).equals(new StringValue(last)))
                            throw new IllegalStateException("elements answered " + values.get(count - 1));
                    }
                }, null), new Timing.Side(reps -> {
                    for (int i = 0; i < reps; ++i) {
                        ToviZafReport[] reports = new ToviZafReport[count];
                        for (int k = 0; k < count; ++k) reports[k] = new ToviZafReport();
                        int code = ToviZafInterface._getObjs(s, holder, 1, count, reports, e);
                        if (code != count) throw Bench.failure("_getObjs", code, e);
                        List<String> texts = new ArrayList<>(count);
                        for (int k = 0; k < count; ++k) {
                            code = ToviZafInterface._setup(s, reports[k], e);
                            if (code != 0) throw Bench.failure("_setup", code, e);
                            texts.add(new String(reports[k].valueBytes, StandardCharsets.UTF_8));
                            oops[k] = reports[k].oop;
                        }
                        code = ToviZafInterface._releaseOops(s, oops, count, e);
                        if (code != 0) throw Bench.failure("_releaseOops", code, e);
                        if (!texts.get(count - 1).equals(last)) throw new IllegalStateException("read " + texts);
                    }
                }, null));
    }
}

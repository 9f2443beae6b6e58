package com.tesmar.tovizaf.bench;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * The client API's own cost: each case is an API call (in the table's bridge column) next to
 * the raw natives doing the same work as a careful client would write it by hand (in the floor
 * column). Both sides hand the caller what the API hands it: a new result, a new array, new
 * texts. A call answers 0 when it got what it should.
 */
final class ClientCases {
    static final double BOUND = 1.10;

    private final Bench bench;
    private final Session client;
    private final int s;
    private final ToviZafException e;

    ClientCases(Bench bench) {
        this.bench = bench;
        this.client = bench.client;
        this.s = bench.session;
        this.e = bench.exc;
    }

    List<Case> all() {
        return List.of(execute(), bytes(), elements());
    }

    private Case execute() {
        String source = "3 + 4";
        Value seven = Value.of(7);
        return Case.simple("client execute(\"3 + 4\")", BOUND, i -> answer(seven.equals(client.execute(source))), i -> {
            int code = ToviZafInterface._executeStr(s, source, e);
            // A report of its own: the natives set only the fields a result has.
            ToviZafReport result = new ToviZafReport();
            while (code == 0 && (code = ToviZafInterface._nbEnd(s, result, e)) == 1) {
            }
            return code == 0 ? answer(result.valueLong == 7) : code;
        }, 0);
    }

    private Case bytes() {
        ToviZafReport target = bench.bytes64k;
        ObjectRef object = client.reference(target.oop);
        return Case.simple("client bytes() of 64 KiB", BOUND,
                i -> answer(client.bytes(object, 1, Bench.KIB64).length == Bench.KIB64), i -> {
                    byte[] read = new byte[Bench.KIB64];
                    int code = ToviZafInterface._getBytes(s, target, 1, Bench.KIB64, read, e);
                    return code == Bench.KIB64 ? 0 : code;
                }, 0);
    }

    /**
     * The holder's 1,000 strings as texts. By hand: one _getObjs into new reports, a _setup of
     * each (which preloads its text), the texts decoded, one _releaseOops for them all.
     */
    private Case elements() {
        int count = Bench.POOL;
        ToviZafReport holder = bench.holder;
        ObjectRef object = client.reference(holder.oop);
        long[] oops = new long[count];
        Value last = Value.of("element " + (count - 1));
        return new Case("client elements() of 1,000 strings (per reference)", count, Integer.MAX_VALUE, BOUND,
                i -> answer(client.elements(object, 1, count).get(count - 1).equals(last)), i -> {
                    ToviZafReport[] reports = new ToviZafReport[count];
                    for (int k = 0; k < count; ++k) reports[k] = new ToviZafReport();
                    int code = ToviZafInterface._getObjs(s, holder, 1, count, reports, e);
                    if (code != count) return code;
                    List<String> texts = new ArrayList<>(count);
                    for (int k = 0; k < count; ++k) {
                        code = ToviZafInterface._setup(s, reports[k], e);
                        if (code < 0) return code;
                        texts.add(new String(reports[k].valueBytes, StandardCharsets.UTF_8));
                        oops[k] = reports[k].oop;
                    }
                    code = ToviZafInterface._releaseOops(s, oops, count, e);
                    return code == 0 ? answer(Value.of(texts.get(count - 1)).equals(last)) : code;
                }, 0, null);
    }

    private static int answer(boolean right) {
        return right ? 0 : Bench.WRONG_RESULT;
    }
}

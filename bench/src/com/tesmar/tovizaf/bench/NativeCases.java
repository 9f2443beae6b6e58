package com.tesmar.tovizaf.bench;

import static com.tesmar.tovizaf.ToviZafCodes.VT_INTEGER;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import java.util.ArrayList;
import java.util.List;

/** The hot natives' cases, each next to its floor, over the fixtures the benchmark made. */
final class NativeCases {
    private static final int[] REFERENCE_COUNTS = {1, 10, 100, 1000};
    private static final boolean[] ARRAY_KINDS = {true, false};  // ToviZafReport[], then Object[]

    private final Bench bench;
    private final int s;
    private final ToviZafException e;

    NativeCases(Bench bench) {
        this.bench = bench;
        this.s = bench.session;
        this.e = bench.exc;
    }

    /** Every case, in the table's order. */
    List<Case> all() throws Exception {
        List<Case> cases = new ArrayList<>();
        cases.add(nbEndNotReady());
        cases.addAll(setup());
        cases.addAll(getObjs());
        cases.addAll(putObjs());
        cases.addAll(releaseOops());
        cases.addAll(bytes());
        cases.add(execute());
        return cases;
    }

    // An execution that stays "not ready" for as long as the case polls, started here.
    private Case nbEndNotReady() throws Exception {
        Floor.setPollsUntilReady(Integer.MAX_VALUE);
        bench.check("_executeStr", ToviZafInterface._executeStr(s, "1", e), 0);
        Floor.setPollsUntilReady(0);
        ToviZafReport result = new ToviZafReport();
        return Case.simple("_nbEnd while not ready", Bench.CASE_BOUND, i -> ToviZafInterface._nbEnd(s, result, e),
                i -> Floor.nbEnd(s, result, e), 1);
    }

    /** The three kinds of _setup: an immediate, a string made into an object, a heap object. */
    List<Case> setup() {
        List<Case> cases = new ArrayList<>();
        ToviZafReport immediate = new ToviZafReport();
        immediate.valueType = VT_INTEGER;
        immediate.valueLong = 42;
        cases.add(Case.simple("_setup immediate value", Bench.CASE_BOUND, i -> {
            Bench.resetToValue(immediate);
            return ToviZafInterface._setup(s, immediate, e);
        }, i -> {
            Bench.resetToValue(immediate);
            return Floor.setupImmediate(s, immediate, e);
        }, 0));

        // Every call makes a string object, held for the client: those of one batch are
        // released (and the changed objects taken) before the next.
        ToviZafReport string = Bench.stringValue("twenty characters...");
        long[] made = new long[Bench.MADE_PER_BATCH];
        int[] madeCount = {0};
        Timing.Batch releaseMade = reps -> {
            bench.release(made, madeCount[0]);
            madeCount[0] = 0;
            bench.drainChanged();
        };
        cases.add(new Case("_setup string value (new object)", 1, Bench.MADE_PER_BATCH, Bench.CASE_BOUND, i -> {
            Bench.resetToValue(string);
            int code = ToviZafInterface._setup(s, string, e);
            made[i] = string.oop;
            madeCount[0] = i + 1;
            return code;
        }, i -> {
            Bench.resetToValue(string);
            int code = Floor.setupString(s, string, e);
            made[i] = string.oop;
            madeCount[0] = i + 1;
            return code;
        }, 0, releaseMade));

        ToviZafReport array = bench.arrayOfEight;
        cases.add(Case.simple("_setup existing heap object", Bench.CASE_BOUND,
                i -> ToviZafInterface._setup(s, array, e), i -> Floor.setupHeap(s, array, e), 0));
        return cases;
    }

    // The reports in a ToviZafReport[] need only the array's class tested; in a plain Object[]
    // every element's class is tested too.
    private List<Case> getObjs() {
        List<Case> cases = new ArrayList<>();
        ToviZafReport target = bench.holder;
        for (int n : REFERENCE_COUNTS) {
            for (boolean typed : ARRAY_KINDS) {
                Object[] reports = Bench.freshReports(n, typed);
                cases.add(new Case("_getObjs n=" + n + " " + Bench.kind(typed) + " (per reference)", n,
                        Integer.MAX_VALUE, Bench.CASE_BOUND, i -> ToviZafInterface._getObjs(s, target, 1, n, reports, e),
                        i -> Floor.getObjs(s, target, 1, n, reports, e), n, null));
            }
        }
        return cases;
    }

    // The holder's strings written into the sink, over the same references every call.
    private List<Case> putObjs() {
        List<Case> cases = new ArrayList<>();
        ToviZafReport into = bench.sink;
        for (int n : REFERENCE_COUNTS) {
            for (boolean typed : ARRAY_KINDS) {
                Object[] reports = typed ? new ToviZafReport[n] : new Object[n];
                System.arraycopy(bench.elements, 0, reports, 0, n);
                cases.add(new Case("_putObjs n=" + n + " " + Bench.kind(typed) + " (per reference)", n,
                        Integer.MAX_VALUE, Bench.CASE_BOUND, i -> ToviZafInterface._putObjs(s, into, 1, n, reports, e),
                        i -> Floor.putObjs(s, into, 1, n, reports, e), 0, null));
            }
        }
        return cases;
    }

    // Each call gives up references that the client holds: before each batch, one read of the
    // whole holder keeps them all again; the batch releases them in slices of n.
    private List<Case> releaseOops() throws Exception {
        List<Case> cases = new ArrayList<>();
        ToviZafReport target = bench.holder;
        Object[] all = Bench.freshReports(Bench.POOL, true);
        Timing.Batch keepAll = reps -> bench.check("_getObjs",
                ToviZafInterface._getObjs(s, target, 1, Bench.POOL, all, e), Bench.POOL);
        keepAll.run(0);
        for (int n : REFERENCE_COUNTS) {
            long[][] slices = new long[Bench.POOL / n][n];
            for (int k = 0; k < slices.length; ++k)
                for (int j = 0; j < n; ++j) slices[k][j] = ((ToviZafReport) all[k * n + j]).oop;
            cases.add(new Case("_releaseOops n=" + n + " (per reference)", n, slices.length, Bench.CASE_BOUND,
                    i -> ToviZafInterface._releaseOops(s, slices[i], n, e),
                    i -> Floor.releaseOops(s, slices[i], n, e), 0, keepAll));
        }
        return cases;
    }

    // 64 bytes and 64 KiB, each into an array of its size and into one of 1 MiB. The puts write
    // the zeros of their arrays: the object's bytes stay 64 KiB long.
    private List<Case> bytes() {
        List<Case> cases = new ArrayList<>();
        ToviZafReport target = bench.bytes64k;
        for (boolean get : new boolean[] {true, false}) {
            for (int n : new int[] {64, Bench.KIB64}) {
                for (int length : new int[] {n, Bench.MIB}) {
                    byte[] bytes = new byte[length];
                    String name = (get ? "_getBytes " : "_putBytes ") + Bench.size(n) + " into " + Bench.size(length)
                            + " array";
                    cases.add(get ? Case.simple(name, Bench.CASE_BOUND,
                                      i -> ToviZafInterface._getBytes(s, target, 1, n, bytes, e),
                                      i -> Floor.getBytes(s, target, 1, n, bytes, e), n)
                                  : Case.simple(name, Bench.CASE_BOUND,
                                      i -> ToviZafInterface._putBytes(s, target, 1, n, bytes, e),
                                      i -> Floor.putBytes(s, target, 1, n, bytes, e), 0));
                }
            }
        }
        return cases;
    }

    private Case execute() {
        ToviZafReport result = new ToviZafReport();
        String source = "3 + 4";
        return Case.simple("_executeStr '3 + 4' with its _nbEnd", Bench.CASE_BOUND, i -> {
            int code = ToviZafInterface._executeStr(s, source, e);
            while (code == 0 && (code = ToviZafInterface._nbEnd(s, result, e)) == 1) {
            }
            return code == 0 && result.valueLong == 7 ? 0 : Bench.WRONG_RESULT;
        }, i -> {
            int code = Floor.executeStr(s, source, e);
            while (code == 0 && (code = Floor.nbEnd(s, result, e)) == 1) {
            }
            return code == 0 && result.valueLong == 7 ? 0 : Bench.WRONG_RESULT;
        }, 0);
    }
}

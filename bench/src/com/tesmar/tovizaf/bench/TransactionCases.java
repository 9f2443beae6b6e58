package com.tesmar.tovizaf.bench;

import static com.tesmar.tovizaf.ToviZafCodes.TRUE_OOP;
import static com.tesmar.tovizaf.ToviZafCodes.VT_INTEGER;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import java.util.ArrayList;
import java.util.List;

/**
 * The embedded database's transactions: a commit of 1 and of 10,000 changed objects (given per
 * object) and an abort of 1, each one execution of the language's "System commit" or "System
 * abort" through the natives, next to the same through the floor; both answer true (checked by
 * its reference, as the floor reports only a reference for anything but a small integer). Each
 * call finds its changes made, untimed, before it: every batch is one call.
 */
final class TransactionCases {
    private static final int MANY = 10_000;
    private static final String COMMIT = "System commit";
    private static final String ABORT = "System abort";

    private final Bench bench;
    private final int s;
    private final ToviZafException e;
    private final ToviZafReport result = new ToviZafReport();
    private final Object[] changing = new Object[] {integer(1)};

    TransactionCases(Bench bench) {
        this.bench = bench;
        this.s = bench.session;
        this.e = bench.exc;
    }

    /** Every case, in the table's order. */
    List<Case> all() {
        ToviZafReport[] rows = committedRows();
        ToviZafReport[] one = {rows[0]};
        List<Case> cases = new ArrayList<>();
        cases.add(transaction("commit of 1 changed object", COMMIT, one));
        cases.add(transaction("commit of 10,000 changed objects (per object)", COMMIT, rows));
        cases.add(transaction("abort of 1 changed object", ABORT, one));
        return cases;
    }

    private Case transaction(String name, String source, ToviZafReport[] changed) {
        Timing.Batch change = reps -> {
            for (ToviZafReport row : changed) bench.check("_putObjs", ToviZafInterface._putObjs(s, row, 1, 1, changing, e), 0);
        };
        return new Case(name, changed.length, 1, Bench.CASE_BOUND, i -> finish(ToviZafInterface._executeStr(s, source, e)),
                i -> finishFloor(Floor.executeStr(s, source, e)), 0, change);
    }

    // The committed objects the cases change: 10,000 arrays of one element, reached from a global.
    private ToviZafReport[] committedRows() {
        bench.execute("Globals at: #benchRows put: (Array new: " + MANY + ")");
        for (int i = 1; i <= MANY; ++i) bench.execute("(Globals at: #benchRows) at: " + i + " put: (Array new: 1)");
        bench.execute(COMMIT);
        ToviZafReport holder = bench.execute("Globals at: #benchRows");
        ToviZafReport[] rows = new ToviZafReport[MANY];
        for (int i = 0; i < MANY; ++i) rows[i] = new ToviZafReport();
        bench.check("_getObjs", ToviZafInterface._getObjs(s, holder, 1, MANY, rows, e), MANY);
        return rows;
    }

    private int finish(int started) {
        int code = started;
        while (code == 0 && (code = ToviZafInterface._nbEnd(s, result, e)) == 1) {
        }
        return code == 0 && result.oop == TRUE_OOP ? 0 : code == 0 ? Bench.WRONG_RESULT : code;
    }

    private int finishFloor(int started) {
        int code = started;
        while (code == 0 && (code = Floor.nbEnd(s, result, e)) == 1) {
        }
        return code == 0 && result.oop == TRUE_OOP ? 0 : code == 0 ? Bench.WRONG_RESULT : code;
    }

    /** An integer as a report carries it, without an object. */
    static ToviZafReport integer(long value) {
        ToviZafReport report = new ToviZafReport();
        report.objType = -1;
        report.valueType = VT_INTEGER;
        report.valueLong = value;
        return report;
    }
}

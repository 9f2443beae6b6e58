package com.tesmar.tovizaf.bench;

/**
 * One measured case as data: its name, the units a call counts (references, for the rows given
 * per reference), the most calls one batch may make, its bound (0: none), each side's call and
 * the code both must answer, and what must happen untimed before each batch (may be null).
 */
record Case(String name, int units, int maxReps, double bound, Call bridge, Call floor, int expected,
        Timing.Batch prepare) {
    /** One call of a side: the index of the call in its batch in, the result code out. */
    interface Call {
        int call(int index) throws Exception;
    }

    /** A case of one call per unit and no batch limit or preparation. */
    static Case simple(String name, double bound, Call bridge, Call floor, int expected) {
        return new Case(name, 1, Integer.MAX_VALUE, bound, bridge, floor, expected, null);
    }

    /** The same case with another name and bound (the traced run's rows). */
    Case renamed(String newName, double newBound) {
        return new Case(newName, units, maxReps, newBound, bridge, floor, expected, prepare);
    }

    /** A side's batch: its calls in a loop, each checked against the expected code. */
    Timing.Side side(boolean bridgeSide, Bench bench) {
        Call call = bridgeSide ? bridge : floor;
        String what = name + (bridgeSide ? " (bridge)" : " (floor)");
        return new Timing.Side(reps -> {
            for (int i = 0; i < reps; ++i) {
                int code = call.call(i);
                if (code != expected) throw Bench.failure(what, code, bench.exc);
            }
        }, prepare);
    }
}

package com.tesmar.tovizaf.bench;

import static com.tesmar.tovizaf.ToviZafCodes.OBJ_NO_OOP;
import static com.tesmar.tovizaf.ToviZafCodes.OBJ_POINTERS;
import static com.tesmar.tovizaf.ToviZafCodes.OBJ_SPECIAL;
import static com.tesmar.tovizaf.ToviZafCodes.TRUE_OOP;
import static com.tesmar.tovizaf.ToviZafCodes.VT_INTEGER;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.PrintStream;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The client API's own cost: each case is an API call (in the table's bridge column) next to
 * the raw natives doing the same work as a careful client would write it by hand (in the floor
 * column). Both sides hand the caller what the API hands it: a new result, a new array, new
 * texts; both cut transfers to the natives' limits (the buffer, 100 pinned strings per write)
 * and make a buffer-sized scratch array per call where a range is cut. A call answers 0 when it
 * got what it should. A second table gives each side's bytes allocated per call.
 */
final class ClientCases {
    static final double BOUND = 1.10;
    static final int MIB10 = 10 * Bench.MIB;
    static final int COPIED = 100_000;       // references copied by the copy case
    static final int COPY_TARGETS = 1000;    // the distinct arrays they refer to
    static final int PINS_PER_CALL = 100;    // the strings one write may pin
    private static final int ALLOCATION_CALLS = 20;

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
        return List.of(execute(), executeBound(), bytes(), elements(), putBytes(Bench.KIB64, "64 KiB"),
                putBytes(MIB10, "10 MiB"), putReferences(), putStrings(), copyBytes(), copyReferences(),
                copyThroughValues(), transaction());
    }

    /** Each client case's bytes allocated per call, from the thread's allocation counter, on both sides. */
    static void printAllocations(PrintStream out, List<Case> cases, Bench bench) throws Exception {
        com.sun.management.ThreadMXBean threads = (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();
        String format = "%-56s %14s %14s%n";
        out.println();
        out.printf(format, "client case (bytes allocated per call)", "API", "raw natives");
        for (Case c : cases) {
            if (Bench.only != null && !c.name().startsWith(Bench.only)) continue;
            long[] perCall = new long[2];
            for (int side = 0; side < 2; ++side) {
                Timing.Side timed = c.side(side == 0, bench);
                timed.batch.run(ALLOCATION_CALLS);  // warm: classes loaded, code compiled
                if (timed.prepare != null) timed.prepare.run(ALLOCATION_CALLS);
                long before = threads.getCurrentThreadAllocatedBytes();
                timed.batch.run(ALLOCATION_CALLS);
                perCall[side] = (threads.getCurrentThreadAllocatedBytes() - before) / ALLOCATION_CALLS;
            }
            out.printf(format, c.name(), perCall[0], perCall[1]);
        }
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

    /**
     * A source with two values bound to names. By hand: one _perform of the pair selector to the
     * source as a string value, the names and values as reports, and its _nbEnd loop.
     */
    private Case executeBound() {
        String source = "a + b";
        Map<String, Value> bindings = new LinkedHashMap<>();
        bindings.put("a", Value.of(3));
        bindings.put("b", Value.of(4));
        Value seven = Value.of(7);
        String selector = "executeNamed:value:executeNamed:value:";
        return Case.simple("client execute(\"a + b\", bindings)", BOUND,
                i -> answer(seven.equals(client.execute(source, bindings))), i -> {
                    Object[] args = {Bench.stringValue("a"), integer(3), Bench.stringValue("b"), integer(4)};
                    int code = ToviZafInterface._perform(s, Bench.stringValue(source), selector, args, args.length, e);
                    ToviZafReport result = new ToviZafReport();
                    while (code == 0 && (code = ToviZafInterface._nbEnd(s, result, e)) == 1) {
                    }
                    return code == 0 ? answer(result.valueLong == 7) : code;
                }, 0);
    }

    private static ToviZafReport integer(long value) {
        ToviZafReport report = new ToviZafReport();
        report.objType = OBJ_NO_OOP;
        report.valueType = VT_INTEGER;
        report.valueLong = value;
        return report;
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

    /** A byte object of count bytes, written through the natives. */
    private ToviZafReport byteObject(int count) {
        ToviZafReport object = bench.newString("");
        byte[] data = new byte[count];
        for (int i = 0; i < count; ++i) data[i] = (byte) i;
        writeInChunks(object, data, count, new byte[Bench.BUFFER_SIZE]);
        return object;
    }

    // By hand: a range larger than the buffer goes through a chunk, call by call.
    private int writeInChunks(ToviZafReport target, byte[] data, int count, byte[] chunk) {
        if (count <= Bench.BUFFER_SIZE) return ToviZafInterface._putBytes(s, target, 1, count, data, e);
        for (int done = 0; done < count; ) {
            int want = Math.min(chunk.length, count - done);
            System.arraycopy(data, done, chunk, 0, want);
            int code = ToviZafInterface._putBytes(s, target, 1 + done, want, chunk, e);
            if (code != 0) return code;
            done += want;
        }
        return 0;
    }

    private int readInChunks(ToviZafReport source, byte[] into, int count, byte[] chunk) {
        for (int done = 0; done < count; ) {
            int want = Math.min(chunk.length, count - done);
            int code = ToviZafInterface._getBytes(s, source, 1 + done, want, chunk, e);
            if (code != want) return code;
            System.arraycopy(chunk, 0, into, done, want);
            done += want;
        }
        return 0;
    }

    private Case putBytes(int count, String size) {
        ToviZafReport target = byteObject(count);
        ObjectRef object = client.reference(target.oop);
        byte[] data = new byte[count];
        return Case.simple("client putBytes() of " + size, BOUND, i -> {
            client.putBytes(object, 1, data);
            return 0;
        }, i -> writeInChunks(target, data, count, count > Bench.BUFFER_SIZE ? new byte[Bench.BUFFER_SIZE] : null),
                0);
    }

    /** 1,000 references to the holder's strings written into the sink. */
    private Case putReferences() {
        int count = Bench.POOL;
        ObjectRef sink = client.reference(bench.sink.oop);
        long[] oops = new long[count];
        List<Value> refs = new ArrayList<>(count);
        for (int k = 0; k < count; ++k) {
            oops[k] = ((ToviZafReport) bench.elements[k]).oop;
            refs.add(client.reference(oops[k]));
        }
        return new Case("client putElements() of 1,000 references (per reference)", count, Integer.MAX_VALUE, BOUND,
                i -> {
                    client.putElements(sink, 1, refs);
                    return 0;
                }, i -> {
                    ToviZafReport[] reports = new ToviZafReport[count];
                    for (int k = 0; k < count; ++k) {
                        reports[k] = new ToviZafReport();
                        reports[k].oop = oops[k];
                        reports[k].objType = OBJ_POINTERS;
                    }
                    return ToviZafInterface._putObjs(s, bench.sink, 1, count, reports, e);
                }, 0, null);
    }

    /** 1,000 strings written into the sink: each becomes a new string object, 100 per call. */
    private Case putStrings() {
        int count = Bench.POOL;
        ObjectRef sink = client.reference(bench.sink.oop);
        List<Value> texts = new ArrayList<>(count);
        for (int k = 0; k < count; ++k) texts.add(Value.of("text " + k));
        return new Case("client putElements() of 1,000 strings (per reference)", count, Integer.MAX_VALUE, BOUND,
                i -> {
                    client.putElements(sink, 1, texts);
                    return 0;
                }, i -> {
                    ToviZafReport[] reports = new ToviZafReport[PINS_PER_CALL];
                    for (int done = 0; done < count; done += PINS_PER_CALL) {
                        for (int k = 0; k < PINS_PER_CALL; ++k) {
                            reports[k] = Bench.stringValue(((com.tesmar.tovizaf.client.StringValue) texts.get(done + k))
                                    .text());
                        }
                        int code = ToviZafInterface._putObjs(s, bench.sink, 1 + done, PINS_PER_CALL, reports, e);
                        if (code != 0) return code;
                    }
                    return 0;
                }, 0, reps -> bench.drainChanged());
    }

    /** 10 MiB of bytes from one object into another, through an array of the caller's. */
    private Case copyBytes() {
        ToviZafReport source = byteObject(MIB10);
        ToviZafReport target = byteObject(MIB10);
        ObjectRef from = client.reference(source.oop);
        ObjectRef to = client.reference(target.oop);
        byte[] between = new byte[MIB10];
        return Case.simple("client copy of 10 MiB of bytes", BOUND, i -> {
            client.readBytes(from, 1, between, 0, MIB10);
            client.putBytes(to, 1, between, 0, MIB10);
            return 0;
        }, i -> {
            int code = readInChunks(source, between, MIB10, new byte[Bench.BUFFER_SIZE]);
            return code != 0 ? code : writeInChunks(target, between, MIB10, new byte[Bench.BUFFER_SIZE]);
        }, 0);
    }

    /** An array of 100,000 references to 1,000 arrays, and an empty one to copy them into. */
    private ToviZafReport[] copyArrays() {
        ToviZafReport source = bench.execute("Array new: 0");
        ToviZafReport target = bench.execute("Array new: 0");
        ToviZafReport[] arrays = new ToviZafReport[COPY_TARGETS];
        for (int k = 0; k < COPY_TARGETS; ++k) arrays[k] = bench.execute("Array new: 1");
        for (int done = 0; done < COPIED; done += COPY_TARGETS) {
            bench.check("_putObjs", ToviZafInterface._putObjs(s, source, 1 + done, COPY_TARGETS, arrays, e), 0);
        }
        return new ToviZafReport[] {source, target};
    }

    /**
     * The copy by hand: _getObjs into reports, _putObjs of the same reports, _releaseOops of the
     * heap ones read, call by call.
     */
    private int copyByHand(ToviZafReport source, ToviZafReport target) {
        int perCall = Bench.BUFFER_SIZE / 4;
        ToviZafReport[] chunk = new ToviZafReport[perCall];
        for (int k = 0; k < perCall; ++k) chunk[k] = new ToviZafReport();
        long[] read = new long[perCall];
        for (int done = 0; done < COPIED; ) {
            int want = Math.min(perCall, COPIED - done);
            for (int k = 0; k < want; ++k) chunk[k].objType = OBJ_POINTERS;
            int got = ToviZafInterface._getObjs(s, source, 1 + done, want, chunk, e);
            if (got != want) return got;
            int heap = 0;
            for (int k = 0; k < got; ++k) {
                if (chunk[k].objType != OBJ_SPECIAL) read[heap++] = chunk[k].oop;
            }
            int code = ToviZafInterface._putObjs(s, target, 1 + done, got, chunk, e);
            if (code != 0) return code;
            code = ToviZafInterface._releaseOops(s, read, heap, e);
            if (code != 0) return code;
            done += got;
        }
        return 0;
    }

    /** 100,000 references to 1,000 arrays copied from one array into another, as references. */
    private Case copyReferences() {
        ToviZafReport[] arrays = copyArrays();
        ObjectRef from = client.reference(arrays[0].oop);
        ObjectRef to = client.reference(arrays[1].oop);
        return new Case("client copyElements() of 100,000 references (per reference)", COPIED, Integer.MAX_VALUE,
                BOUND, i -> client.copyElements(from, 1, COPIED, to, 1) == COPIED ? 0 : Bench.WRONG_RESULT,
                i -> copyByHand(arrays[0], arrays[1]), 0, reps -> bench.drainChanged());
    }

    /**
     * The same copy through values: elements() reads them (each of the 1,000 arrays described
     * once), putElements() writes them, and a release gives up what the read held.
     */
    private Case copyThroughValues() {
        ToviZafReport[] arrays = copyArrays();
        ObjectRef from = client.reference(arrays[0].oop);
        ObjectRef to = client.reference(arrays[1].oop);
        return new Case("client elements() + putElements() of 100,000 references (per reference)", COPIED,
                Integer.MAX_VALUE, BOUND, i -> {
                    List<Value> read = client.elements(from, 1, COPIED);
                    client.putElements(to, 1, read);
                    client.release(read);
                    return read.size() == COPIED ? 0 : Bench.WRONG_RESULT;
                }, i -> copyByHand(arrays[0], arrays[1]), 0, reps -> bench.drainChanged());
    }

    /**
     * A transaction of one change, committed through runTransaction: the helper's own cost and
     * its commit's. The change is the same _putObjs on both sides (the work's own calls are the
     * other rows' business); by hand the commit's execution follows, polled to its end.
     */
    private Case transaction() {
        bench.execute("Globals at: #clientRow put: (Array new: 1)");
        bench.execute("System commit");
        ToviZafReport row = bench.execute("Globals at: #clientRow");
        Object[] changing = {TransactionCases.integer(1)};
        String commit = "System commit";
        return new Case("client runTransaction() of 1 change", 1, Integer.MAX_VALUE, BOUND, i -> {
            int[] code = {0};
            client.runTransaction(t -> code[0] = ToviZafInterface._putObjs(s, row, 1, 1, changing, e));
            return code[0];
        }, i -> {
            int code = ToviZafInterface._putObjs(s, row, 1, 1, changing, e);
            if (code != 0) return code;
            code = ToviZafInterface._executeStr(s, commit, e);
            ToviZafReport result = new ToviZafReport();
            while (code == 0 && (code = ToviZafInterface._nbEnd(s, result, e)) == 1) {
            }
            return code == 0 ? answer(result.oop == TRUE_OOP) : code;
        }, 0, reps -> bench.drainChanged());
    }

    private static int answer(boolean right) {
        return right ? 0 : Bench.WRONG_RESULT;
    }
}

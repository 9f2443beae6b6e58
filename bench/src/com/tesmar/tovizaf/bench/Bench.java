package com.tesmar.tovizaf.bench;

import static com.tesmar.tovizaf.ToviZafCodes.OBJ_NO_OOP;
import static com.tesmar.tovizaf.ToviZafCodes.VT_STRING;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import com.tesmar.tovizaf.client.TraceLevel;
import java.io.File;
import java.io.PrintStream;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;

/**
 * Measures the hot natives of the bridge as a client calls them, each next to its floor (the
 * same JNI and client-library calls, made by the benchmark's own library), and prints one table
 * with a verdict per case. Exits 1 when a case misses its bound (unless --no-verdict), 2 when
 * the benchmark itself fails.
 *
 * Every case is measured in {@link #STARTS} fresh JVMs, one after another, each with this one's
 * settings: where the JIT lays a loop out in one start moves the shortest cases' ratios by a
 * few percent, so a verdict is the median of the starts' ratios, and the table shows each.
 *
 * Options: --quick (few short rounds: a smoke run), --no-verdict, --trace-file PATH (where the
 * traced run's trace goes), --no-traced (skip the traced run), --only PREFIX (only the cases
 * whose names start so, for profiling; no verdict), --starts N (JVM starts, default 3).
 */
public final class Bench {
    static final int BUFFER_SIZE = 65536;
    static final int PRELOAD_SIZE = 256;
    static final int KIB64 = 64 * 1024;
    static final int MIB = 1024 * 1024;
    static final int POOL = 1000;           // references of the holder read and released
    static final int MADE_PER_BATCH = 4096;  // string objects made by one batch of _setup
    static final double CASE_BOUND = 1.15;
    static final double FLAT_BOUND = 1.3;  // the bridge's growth per reference over the floor's
    static final int FLAT_FROM = 10;
    static final int FLAT_TO = 1000;
    static final double BYTES_BOUND = 2.0;
    static final int STARTS = 3;  // fresh JVMs per case, whose median ratio decides its verdict

    static final int WRONG_RESULT = -100;  // a case's own answer when a call succeeded with a wrong value

    final Session client;
    final int session;
    final ToviZafException exc = new ToviZafException();
    final Timing.Plan plan;
    static String only;  // --only PREFIX: the cases whose names start so; the others are skipped
    static final Timing.Stats SKIPPED = new Timing.Stats(Double.NaN, Double.NaN);

    private Bench(Session client, Timing.Plan plan) {
        this.client = client;
        this.session = client.number();
        this.plan = plan;
    }

    /** One measured case, with the unit its times are given in and its bound (0: none). */
    static final class Row {
        final String name;
        final Timing.Stats bridge;
        final Timing.Stats floor;
        final double ratio;  // the median of the paired rounds' ratios (Timing.measure), or of the starts'
        final double bound;
        final double[] starts;  // each JVM start's ratio, when the row combines several; else empty

        Row(String name, Timing.Stats bridge, Timing.Stats floor, double ratio, double bound) {
            this(name, bridge, floor, ratio, bound, new double[0]);
        }

        Row(String name, Timing.Stats bridge, Timing.Stats floor, double ratio, double bound, double[] starts) {
            this.name = name;
            this.bridge = bridge;
            this.floor = floor;
            this.ratio = ratio;
            this.bound = bound;
            this.starts = starts;
        }

        double ratio() {
            return ratio;
        }
    }

    static IllegalStateException failure(String what, int code, ToviZafException exc) {
        return new IllegalStateException(what + " answered " + code + ": " + exc.number + " " + exc.message);
    }

    void check(String what, int code, int expected) {
        if (code != expected) throw failure(what, code, exc);
    }

    // ---- Fixtures, made through the Java side as a client makes them

    ToviZafReport execute(String source) {
        check("_executeStr(" + source + ")", ToviZafInterface._executeStr(session, source, exc), 0);
        ToviZafReport result = new ToviZafReport();
        int code;
        while ((code = ToviZafInterface._nbEnd(session, result, exc)) == 1) {
        }
        check("_nbEnd(" + source + ")", code, 0);
        return result;
    }

    ToviZafReport newString(String text) {
        ToviZafReport report = stringValue(text);
        check("_setup(string)", ToviZafInterface._setup(session, report, exc), 0);
        return report;
    }

    static ToviZafReport stringValue(String text) {
        ToviZafReport report = new ToviZafReport();
        report.objType = OBJ_NO_OOP;
        report.valueType = VT_STRING;
        report.valueString = text;
        return report;
    }

    /** New reports, in a ToviZafReport[] or in a plain Object[] (whose elements the bridge tests). */
    static Object[] freshReports(int count, boolean typed) {
        Object[] reports = typed ? new ToviZafReport[count] : new Object[count];
        for (int i = 0; i < count; ++i) reports[i] = new ToviZafReport();
        return reports;
    }

    static String kind(boolean typed) {
        return typed ? "ToviZafReport[]" : "Object[]";
    }

    /** Releases references held for the client, in batches the buffer takes. */
    void release(long[] oops, int count) {
        int batch = BUFFER_SIZE / 4;
        long[] part = new long[batch];
        for (int done = 0; done < count; done += batch) {
            int n = Math.min(batch, count - done);
            System.arraycopy(oops, done, part, 0, n);
            check("_releaseOops", ToviZafInterface._releaseOops(session, part, n, exc), 0);
        }
    }

    /** Takes every changed object the session recorded, so that the list does not grow. */
    void drainChanged() {
        long[] taken = new long[BUFFER_SIZE / 4];
        int code;
        do {
            code = ToviZafInterface._changedOops(session, taken, taken.length, exc);
            if (code < 0) throw failure("_changedOops", code, exc);
        } while (code == taken.length);
    }

    /** Makes a report a plain value again, as _setup finds it before it makes the object. */
    static void resetToValue(ToviZafReport report) {
        report.oop = 0;
        report.objType = OBJ_NO_OOP;
    }

    ToviZafReport holder;        // an Array of POOL strings, each a heap object of its own
    ToviZafReport arrayOfEight;  // an Array of 8 of those strings
    ToviZafReport sink;          // an Array of POOL that the _putObjs cases write into
    ToviZafReport bytes64k;      // a string of 64 KiB
    Object[] elements;           // reports of the holder's strings, as _setup left them

    void makeFixtures() {
        holder = execute("Array new: " + POOL);
        sink = execute("Array new: " + POOL);
        elements = new Object[POOL];
        for (int i = 0; i < POOL; ++i) elements[i] = newString("element " + i);
        check("_putObjs", ToviZafInterface._putObjs(session, holder, 1, POOL, elements, exc), 0);
        arrayOfEight = execute("Array new: 8");
        check("_putObjs", ToviZafInterface._putObjs(session, arrayOfEight, 1, 8, elements, exc), 0);
        long[] elementOops = new long[POOL];
        for (int i = 0; i < POOL; ++i) elementOops[i] = ((ToviZafReport) elements[i]).oop;
        // Held by the holder from now on, not by the client.
        release(elementOops, POOL);
        bytes64k = newString("x");
        byte[] data = new byte[KIB64];
        for (int i = 0; i < data.length; ++i) data[i] = (byte) ('a' + i % 26);
        check("_putBytes", ToviZafInterface._putBytes(session, bytes64k, 1, KIB64, data, exc), 0);
        drainChanged();
    }

    /** Measures the cases one after another. */
    List<Row> measureAll(List<Case> cases) throws Exception {
        List<Row> rows = new ArrayList<>();
        for (Case c : cases) rows.add(measure(c));
        return rows;
    }

    Row measure(Case c) throws Exception {
        return measure(c.name(), c.units(), c.maxReps(), c.bound(), c.side(true, this), c.side(false, this));
    }

    Row measure(String name, int units, int maxReps, double bound, Timing.Side bridge, Timing.Side floor)
            throws Exception {
        if (only != null && !name.startsWith(only)) return new Row(name, SKIPPED, SKIPPED, Double.NaN, 0);
        Timing.Measured m = Timing.measure(bridge, floor, units, maxReps, plan);
        return new Row(name, m.bridge, m.floor, m.ratio, bound);
    }

    /**
     * The JVM's cost of a call: an empty static native, and next to it (paired rounds, as a
     * case and its floor) an empty static synchronized one, as the bridge's natives are.
     * Answers the plain row, then the synchronized one, whose floor is the plain one.
     */
    List<Row> emptyNatives() throws Exception {
        Timing.Measured m = Timing.measure(new Timing.Side(reps -> {
            for (int i = 0; i < reps; ++i)
                if (Floor.emptySynchronized() != 0) throw new IllegalStateException("Floor.emptySynchronized");
        }, null), new Timing.Side(reps -> {
            for (int i = 0; i < reps; ++i)
                if (Floor.empty() != 0) throw new IllegalStateException("Floor.empty");
        }, null), 1, Integer.MAX_VALUE, plan);
        return List.of(new Row("empty static native", m.floor, null, Double.NaN, 0),
                new Row("empty static synchronized native (floor: the plain one)", m.bridge, m.floor, m.ratio, 0));
    }

    static String size(int bytes) {
        if (bytes >= MIB) return bytes / MIB + " MiB";
        if (bytes >= 1024) return bytes / 1024 + " KiB";
        return bytes + " B";
    }

    // ---- Start-up, the traced run, the table

    /** Starts through the client API, whose session the raw cases use by its number. */
    static Bench start(TraceLevel trace, Timing.Plan plan) {
        Database database = Database.start(Settings.defaults().withAppName("tovizaf-bench").withBufferSize(BUFFER_SIZE)
                .withPreloadSize(PRELOAD_SIZE).withTraceLevel(trace).withLinked(false));
        Session client = database.login(Login.of("bench", "zafuser", "zafpass"));
        Floor.loadLibrary();
        if (Floor.init(BUFFER_SIZE, PRELOAD_SIZE) != 0) throw new IllegalStateException("Floor.init failed");
        Bench bench = new Bench(client, plan);
        bench.makeFixtures();
        return bench;
    }

    /** The traced run, in a JVM of its own: its standard output (the trace) goes to a file. */
    static List<Row> tracedRun(File traceFile, Timing.Plan plan, boolean quick) throws Exception {
        File results = File.createTempFile("tovizaf-bench", ".results");
        results.deleteOnExit();
        String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
        List<String> command = new ArrayList<>(List.of(java, "-Xms512m", "-Xmx512m",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("java.class.path"), Bench.class.getName(), "--traced-child",
                results.getPath()));
        // The smoke run's JNI checks reach the traced JVM too.
        if (ManagementFactory.getRuntimeMXBean().getInputArguments().contains("-Xcheck:jni"))
            command.add(1, "-Xcheck:jni");
        if (quick) command.add("--quick");
        Process child = new ProcessBuilder(command).redirectOutput(traceFile)
                .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        int status = child.waitFor();
        if (status != 0) throw new IllegalStateException("the traced run failed with status " + status);
        return readRows(results);
    }

    static void tracedChild(String resultsPath, Timing.Plan plan) throws Exception {
        Bench bench = start(TraceLevel.DEBUG, plan);
        List<Case> traced = new ArrayList<>();
        for (Case c : new NativeCases(bench).setup()) traced.add(c.renamed(c.name() + ", debug trace to a file", 0));
        writeRows(new File(resultsPath), bench.measureAll(traced));
    }

    /** One JVM start's measurement: the empty natives' two rows, then every case. */
    static List<Row> measureStart(Timing.Plan plan) throws Exception {
        Bench bench = start(TraceLevel.OFF, plan);
        List<Row> rows = new ArrayList<>(bench.emptyNatives());
        rows.addAll(bench.measureAll(new NativeCases(bench).all()));
        rows.addAll(bench.measureAll(new TransactionCases(bench).all()));
        rows.addAll(bench.measureAll(new ClientCases(bench).all()));
        return rows;
    }

    /**
     * Each start's rows, measured in fresh JVMs one after another, each with this JVM's
     * settings (heap, library path, JNI checks) and options.
     */
    static List<List<Row>> measureStarts(int starts, boolean quick) throws Exception {
        String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
        List<List<Row>> runs = new ArrayList<>();
        for (int k = 0; k < starts; ++k) {
            File results = File.createTempFile("tovizaf-bench", ".results");
            results.deleteOnExit();
            List<String> command = new ArrayList<>(List.of(java));
            command.addAll(ManagementFactory.getRuntimeMXBean().getInputArguments());
            command.addAll(List.of("-cp", System.getProperty("java.class.path"), Bench.class.getName(), "--start-child",
                    results.getPath()));
            if (quick) command.add("--quick");
            if (only != null) command.addAll(List.of("--only", only));
            Process child = new ProcessBuilder(command).inheritIO().start();
            int status = child.waitFor();
            if (status != 0) throw new IllegalStateException("start " + (k + 1) + " failed with status " + status);
            runs.add(readRows(results));
        }
        return runs;
    }

    /** Rows handed from a child JVM: one line each, tab-separated; a missing floor is NaN. */
    static void writeRows(File file, List<Row> rows) throws Exception {
        StringBuilder out = new StringBuilder();
        for (Row row : rows) {
            Timing.Stats floor = row.floor != null ? row.floor : new Timing.Stats(Double.NaN, Double.NaN);
            out.append(row.name).append('\t').append(row.bridge.median).append('\t').append(row.bridge.iqr)
                    .append('\t').append(floor.median).append('\t').append(floor.iqr).append('\t')
                    .append(row.ratio).append('\t').append(row.bound).append('\n');
        }
        Files.writeString(file.toPath(), out.toString(), StandardCharsets.UTF_8);
    }

    static List<Row> readRows(File file) throws Exception {
        List<Row> rows = new ArrayList<>();
        for (String line : Files.readAllLines(file.toPath(), StandardCharsets.UTF_8)) {
            String[] f = line.split("\t");
            double floorMedian = Double.parseDouble(f[3]);
            Timing.Stats floor =
                    Double.isNaN(floorMedian) ? null : new Timing.Stats(floorMedian, Double.parseDouble(f[4]));
            rows.add(new Row(f[0], new Timing.Stats(Double.parseDouble(f[1]), Double.parseDouble(f[2])), floor,
                    Double.parseDouble(f[5]), Double.parseDouble(f[6])));
        }
        return rows;
    }

    /** The median; of an even count, the mean of the middle two. */
    static double median(double[] values) {
        double[] sorted = values.clone();
        java.util.Arrays.sort(sorted);
        int middle = sorted.length / 2;
        return sorted.length % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    /** The starts' rows as one: each figure the median of the starts', with every start's ratio. */
    static List<Row> combine(List<List<Row>> runs) {
        List<Row> combined = new ArrayList<>();
        List<Row> first = runs.get(0);
        for (int i = 0; i < first.size(); ++i) {
            int n = runs.size();
            double[] ratios = new double[n], bridgeMedian = new double[n], bridgeIqr = new double[n];
            double[] floorMedian = new double[n], floorIqr = new double[n];
            for (int k = 0; k < n; ++k) {
                Row row = runs.get(k).get(i);
                if (!row.name.equals(first.get(i).name))
                    throw new IllegalStateException("start " + (k + 1) + " measured " + row.name);
                ratios[k] = row.ratio;
                bridgeMedian[k] = row.bridge.median;
                bridgeIqr[k] = row.bridge.iqr;
                floorMedian[k] = row.floor != null ? row.floor.median : Double.NaN;
                floorIqr[k] = row.floor != null ? row.floor.iqr : Double.NaN;
            }
            Row row = first.get(i);
            Timing.Stats floor = row.floor != null ? new Timing.Stats(median(floorMedian), median(floorIqr)) : null;
            combined.add(new Row(row.name, new Timing.Stats(median(bridgeMedian), median(bridgeIqr)), floor,
                    median(ratios), row.bound, ratios));
        }
        return combined;
    }

    static String ns(double value) {
        return value >= 1000 ? String.format("%.0f", value) : String.format("%.1f", value);
    }

    /** Each start's ratios, as the table shows them. */
    static String startsText(double[] ratios) {
        StringBuilder text = new StringBuilder();
        for (double ratio : ratios) text.append(text.length() > 0 ? " " : "").append(String.format("%.3f", ratio));
        return text.toString();
    }

    /**
     * Prints the table of the starts' rows combined, and the traced run's; answers whether every
     * bound holds. A verdict is the median of the starts' ratios, for the shapes too.
     */
    static boolean print(PrintStream out, List<List<Row>> runs, List<Row> traced) {
        List<Row> combined = combine(runs);
        Row empty = combined.get(0);
        List<Row> all = new ArrayList<>(combined.subList(1, combined.size()));
        all.addAll(traced);
        boolean allMet = true;
        String format = "%-56s %10s %6s %10s %6s %7s  %-" + (6 * runs.size() - 1) + "s %6s %6s  %s%n";
        // ratio: the median of the starts' ratios, each the median of its paired rounds' ratios;
        // bridge, floor and iqr: the medians of the starts'; empty: the bridge's median in empty
        // static native calls.
        out.printf(format, "case (ns per call, or per reference)", "bridge", "iqr%", "floor", "iqr%", "ratio",
                "starts", "bound", "empty", "verdict");
        out.printf(format, empty.name, ns(empty.bridge.median), String.format("%.0f", empty.bridge.spreadPercent()),
                "", "", "", "", "", "1.0", "");
        for (Row row : all) {
            if (Double.isNaN(row.bridge.median)) continue;  // skipped
            String verdict = "";
            if (row.bound > 0) {
                boolean met = row.ratio() <= row.bound;
                allMet &= met;
                verdict = met ? "ok" : "MISS";
            }
            out.printf(format, row.name, ns(row.bridge.median), String.format("%.0f", row.bridge.spreadPercent()),
                    ns(row.floor.median), String.format("%.0f", row.floor.spreadPercent()),
                    String.format("%.3f", row.ratio()), startsText(row.starts),
                    row.bound > 0 ? String.format("%.2f", row.bound) : "-",
                    String.format("%.1f", row.bridge.median / empty.bridge.median), verdict);
        }
        out.println("(client rows: the bridge column is the client API, the floor the raw natives doing the same work)");
        // The shape of the costs, per start: each side's ratio of medians, and for a growth the
        // bridge's over the floor's (of the two cases' paired ratios), which is what is checked:
        // the floor grows as the JVM and the client library make it grow on this machine. The
        // bytes row has no such ratio; there the bridge's own is checked. Each figure is the
        // median of the starts'.
        out.println();
        out.printf(format, "shape (ratios of medians; checked: ratio, else bridge)", "bridge", "", "floor", "",
                "ratio", "starts", "bound", "", "verdict");
        String[][] series = {{"_getObjs", " ToviZafReport[]"}, {"_getObjs", " Object[]"},
            {"_putObjs", " ToviZafReport[]"}, {"_putObjs", " Object[]"}, {"_releaseOops", ""}};
        int n = runs.size();
        for (String[] of : series) {
            double[] bridge = new double[n], floor = new double[n], ratio = new double[n];
            for (int k = 0; k < n; ++k) {
                Row small = find(runs.get(k), of[0] + " n=" + FLAT_FROM + of[1] + " ");
                Row large = find(runs.get(k), of[0] + " n=" + FLAT_TO + of[1] + " ");
                bridge[k] = large.bridge.median / small.bridge.median;
                floor[k] = floorMedian(large) / floorMedian(small);
                ratio[k] = large.ratio / small.ratio;
            }
            String name = of[0] + of[1] + ", per reference: n=" + FLAT_TO + " / n=" + FLAT_FROM;
            allMet &= printShape(out, format, name, median(bridge), median(floor), median(ratio), ratio, FLAT_BOUND);
        }
        double[] bridge = new double[n], floor = new double[n];
        for (int k = 0; k < n; ++k) {
            Row large = find(runs.get(k), "_getBytes 64 B into 1 MiB array");
            Row small = find(runs.get(k), "_getBytes 64 B into 64 B array");
            bridge[k] = large.bridge.median / small.bridge.median;
            floor[k] = floorMedian(large) / floorMedian(small);
        }
        allMet &= printShape(out, format, "_getBytes 64 B: into 1 MiB / into 64 B array", median(bridge), median(floor),
                Double.NaN, bridge, BYTES_BOUND);
        return allMet;
    }

    /**
     * A shape row; `ratio` (NaN: none) is checked when there is one, the bridge's otherwise;
     * `starts` are the starts' figures of what is checked.
     */
    static boolean printShape(PrintStream out, String format, String name, double bridge, double floor, double ratio,
            double[] starts, double bound) {
        if (Double.isNaN(bridge)) return true;  // a case it needs was skipped
        boolean met = (Double.isNaN(ratio) ? bridge : ratio) <= bound;
        out.printf(format, name, String.format("%.3f", bridge), "", String.format("%.3f", floor), "",
                Double.isNaN(ratio) ? "" : String.format("%.3f", ratio), startsText(starts),
                String.format("%.2f", bound), "", met ? "ok" : "MISS");
        return met;
    }

    // A skipped row comes back from its start with no floor: its shape is then not printed.
    static double floorMedian(Row row) {
        return row.floor != null ? row.floor.median : Double.NaN;
    }

    static Row find(List<Row> rows, String name) {
        for (Row row : rows)
            if (row.name.startsWith(name)) return row;
        throw new IllegalStateException("no case " + name);
    }

    public static void main(String[] args) throws Exception {
        boolean quick = false;
        boolean verdict = true;
        boolean traced = true;
        String tracedChild = null;
        String startChild = null;
        int starts = STARTS;
        File traceFile = new File(System.getProperty("java.io.tmpdir"), "tovizaf-bench-trace.txt");
        for (int i = 0; i < args.length; ++i) {
            switch (args[i]) {
                case "--quick" -> quick = true;
                case "--no-verdict" -> verdict = false;
                case "--no-traced" -> traced = false;
                case "--trace-file" -> traceFile = new File(args[++i]);
                case "--traced-child" -> tracedChild = args[++i];
                case "--start-child" -> startChild = args[++i];
                case "--starts" -> starts = Integer.parseInt(args[++i]);
                case "--only" -> only = args[++i];
                default -> {
                    System.err.println("unknown option " + args[i]);
                    System.exit(2);
                }
            }
        }
        if (starts < 1) {
            System.err.println("--starts takes a count of 1 or more");
            System.exit(2);
        }
        // The traced run's plan is shorter: every traced call writes its lines to the file.
        Timing.Plan plan = quick ? new Timing.Plan(3, 2_000_000L, 5_000_000L)
                         : tracedChild != null ? new Timing.Plan(11, 4_000_000L, 40_000_000L)
                                               : new Timing.Plan(41, 5_000_000L, 300_000_000L);
        try {
            if (tracedChild != null) {
                tracedChild(tracedChild, plan);
                return;
            }
            if (startChild != null) {
                writeRows(new File(startChild), measureStart(plan));
                return;
            }
            List<List<Row>> runs = measureStarts(starts, quick);
            List<Row> tracedRows = new ArrayList<>();
            if (traced) {
                tracedRows = tracedRun(traceFile, plan, quick);
                System.out.println("(the traced run's trace: " + traceFile + ", " + traceFile.length() + " bytes)");
            }
            if (only != null) verdict = false;
            // Every figure depends on the JVM: a 32-bit one gives a table of its own.
            System.out.println("(JVM: " + System.getProperty("java.vm.name") + " " + System.getProperty("java.version")
                    + ", " + System.getProperty("os.arch") + ")");
            System.out.println("(each case measured in " + starts + " fresh JVMs; the verdict is the median of their ratios)");
            boolean met = print(System.out, runs, tracedRows);
            // Bytes allocated per call: a count, not a time, so one start in this JVM serves.
            Bench allocations = start(TraceLevel.OFF, plan);
            ClientCases.printAllocations(System.out, new ClientCases(allocations).all(), allocations);
            System.out.println(met ? "every case within its bound" : "a case missed its bound");
            if (!met && verdict) System.exit(1);
        } catch (Exception failure) {
            failure.printStackTrace();
            System.exit(2);
        }
    }
}

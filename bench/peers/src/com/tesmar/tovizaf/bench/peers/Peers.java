package com.tesmar.tovizaf.bench.peers;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * The client API on the embedded database against sqlite-jdbc, the choice a Java developer
 * would compare it with: each side's work in a fresh JVM on the same processors, at equal
 * durability (one full sync per commit), the sides taking turns to go first. A row's figure
 * is the median over the rounds; its goal is the client at or below sqlite-jdbc's cost.
 *
 * <p>{@code Peers [--quick] [--no-verdict] [--rounds N] [--cpus LIST] [--dir DIR] [--only PREFIX]
 * [--check-jni]}, with the class path of both jars; the children get the same class path and
 * library path ({@code --cpus ""} leaves them unpinned, {@code --check-jni} runs them with
 * {@code -Xcheck:jni}).
 */
public final class Peers {
    private static final String[] SIDES = {"client", "jdbc"};

    /** A row: its work in a child's terms, and how a child's time becomes the row's unit. */
    private record Row(String name, String unit, String place, String work, int n, int m, double perUnit) {
    }

    private final String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
    private final String classPath = System.getProperty("java.class.path");
    private String cpus = "0,1";
    private Path dir = Path.of("peers-work");
    private int rounds = 3;
    private boolean quick;
    private boolean verdict = true;
    private boolean checkJni;
    private String only;

    private Peers() {
    }

    public static void main(String[] args) throws Exception {
        Peers peers = new Peers();
        for (int i = 0; i < args.length; ++i) {
            switch (args[i]) {
                case "--quick" -> peers.quick = true;
                case "--no-verdict" -> peers.verdict = false;
                case "--rounds" -> peers.rounds = Integer.parseInt(args[++i]);
                case "--cpus" -> peers.cpus = args[++i];
                case "--dir" -> peers.dir = Path.of(args[++i]);
                case "--only" -> peers.only = args[++i];
                case "--check-jni" -> peers.checkJni = true;
                default -> throw new IllegalArgumentException("unknown option: " + args[i]);
            }
        }
        if (peers.quick) peers.rounds = 1;
        System.exit(peers.run() ? 0 : 1);
    }

    private List<Row> rows() {
        int records = quick ? 500 : 10_000;
        int commits = quick ? 20 : 200;
        int large = quick ? 2_000 : 1_000_000;
        int reads = quick ? 100 : 1_000;
        int increments = quick ? 50 : 1_000;
        int inMemory = quick ? 2_000 : 100_000;
        int batches = quick ? 6 : 100;
        return List.of(
                new Row("file: new records, one commit of " + records, "µs/record", "file", "insert", records, 0, 1e3 * records),
                new Row("file: the same, a call per record", "µs/record", "file", "insert-each", records, 0, 1e3 * records),
                new Row("file: " + batches + " batches of " + records + ", last / early", "cost ratio", "file", "growth", batches,
                        records, 1e6),
                new Row("file: one change committed", "ms/commit", "file", "commit", commits, 0, 1e6 * commits),
                new Row("file: random reads of " + large + " records", "µs/read", "file", "read", large, reads, 1e3 * reads),
                new Row("file: two JVMs, one counter to " + 2 * increments, "µs/increment", "file", "counter", increments, 0,
                        1e3 * 2 * increments),
                new Row("memory: new records, one commit of " + records, "µs/record", "memory", "insert", records, 0, 1e3 * records),
                new Row("memory: the same, a call per record", "µs/record", "memory", "insert-each", records, 0, 1e3 * records),
                new Row("memory: " + batches + " batches of " + records + ", last / early", "cost ratio", "memory", "growth",
                        batches, records, 1e6),
                new Row("memory: one change committed", "µs/commit", "memory", "commit", commits, 0, 1e3 * commits),
                new Row("memory: random reads of " + inMemory + " records", "µs/read", "memory", "read", inMemory, reads,
                        1e3 * reads));
    }

    private boolean run() throws Exception {
        Files.createDirectories(dir);
        // A quick run's small files are its own: a file an older build left would not be ours.
        if (quick) dir = Files.createTempDirectory(dir, "quick-");
        String format = "%-46s %-13s %12s %12s %8s  %s%n";
        System.out.printf(format, "row (median of " + rounds + " rounds, each side a fresh JVM)", "unit", "client",
                "sqlite-jdbc", "ratio", verdict ? "goal: ratio <= 1.00" : "");
        boolean met = true;
        for (Row row : rows()) {
            if (only != null && !row.name().startsWith(only)) continue;
            double[][] figures = new double[2][rounds];
            for (int round = 0; round < rounds; ++round) {
                for (int turn = 0; turn < 2; ++turn) {
                    int side = (round + turn) % 2;  // the sides take turns to go first
                    figures[side][round] = measure(row, SIDES[side]) / row.perUnit();
                }
            }
            double client = median(figures[0]);
            double jdbc = median(figures[1]);
            double ratio = client / jdbc;
            boolean ok = ratio <= 1.0;
            met &= ok;
            System.out.printf(Locale.ROOT, format, row.name(), row.unit(), fixed(client), fixed(jdbc),
                    String.format(Locale.ROOT, "%.2f", ratio), verdict ? (ok ? "met" : "MISSED") : "");
        }
        return met || !verdict;
    }

    /** One side's time for a row, in nanoseconds, from fresh JVMs. */
    private double measure(Row row, String side) throws Exception {
        if (!row.work().equals("counter")) return child(side, row, row.work(), row.n(), row.m());
        child(side, row, "counter-make", 0, 0);
        List<Process> both = new ArrayList<>();
        for (int i = 0; i < 2; ++i) both.add(start(side, row, "counter", row.n(), 0));
        for (Process p : both) expectReady(p);
        for (Process p : both) {  // both are ready: let them go together
            OutputStream in = p.getOutputStream();
            in.write('\n');
            in.flush();
        }
        double slowest = 0;
        for (Process p : both) slowest = Math.max(slowest, finish(p, side, row));
        long total = (long) child(side, row, "counter-read", 0, 0);
        if (total != 2L * row.n()) throw new AssertionError(side + ": the counter is " + total + ", not " + 2 * row.n());
        return slowest;
    }

    private double child(String side, Row row, String work, int n, int m) throws Exception {
        return finish(start(side, row, work, n, m), side, row);
    }

    private Process start(String side, Row row, String work, int n, int m) throws IOException {
        Path sideDir = dir.resolve(side);
        Files.createDirectories(sideDir);
        List<String> command = new ArrayList<>();
        if (Files.isExecutable(Path.of("/usr/bin/taskset")) && !cpus.isEmpty()) command.addAll(List.of("/usr/bin/taskset", "-c", cpus));
        command.addAll(List.of(java, "-Xms512m", "-Xmx2g"));
        if (checkJni) command.add("-Xcheck:jni");
        String libraries = System.getProperty("java.library.path");
        if (libraries != null) command.add("-Djava.library.path=" + libraries);
        command.addAll(List.of("-cp", classPath, Child.class.getName(), side, row.place(), work, sideDir.toString(),
                Integer.toString(n), Integer.toString(m)));
        return new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT).start();
    }

    private static void expectReady(Process p) throws IOException {
        String line = reader(p).readLine();
        if (!"ready".equals(line)) throw new AssertionError("a counting child said " + line);
    }

    private static double finish(Process p, String side, Row row) throws Exception {
        String last = null;
        BufferedReader out = reader(p);
        for (String line; (line = out.readLine()) != null; ) last = line;
        int code = p.waitFor();
        if (code != 0 || last == null || !last.startsWith("ns ")) {
            throw new AssertionError(side + " " + row.name() + ": exit " + code + ", last line " + last);
        }
        return Double.parseDouble(last.substring(3));
    }

    private static final java.util.Map<Process, BufferedReader> READERS = new java.util.IdentityHashMap<>();

    private static BufferedReader reader(Process p) {
        return READERS.computeIfAbsent(p, q -> new BufferedReader(new InputStreamReader(q.getInputStream(), StandardCharsets.UTF_8)));
    }

    private static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        int n = sorted.length;
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    private static String fixed(double value) {
        return String.format(Locale.ROOT, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
    }
}

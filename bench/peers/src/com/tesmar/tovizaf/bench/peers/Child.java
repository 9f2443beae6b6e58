package com.tesmar.tovizaf.bench.peers;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;

/**
 * One side's work in a JVM of its own: {@code Child SIDE PLACE ROW DIR N [M]}. SIDE is
 * {@code client} or {@code jdbc}; PLACE {@code file} (in DIR) or {@code memory}. The last line
 * printed is {@code ns T}, the time of the timed part; the counter row first prints
 * {@code ready} and waits for a line on standard input, so that both processes start together.
 */
public final class Child {
    private Child() {
    }

    public static void main(String[] args) throws Exception {
        String side = args[0];
        boolean file = args[1].equals("file");
        String row = args[2];
        Path dir = Path.of(args[3]);
        int n = Integer.parseInt(args[4]);
        int m = args.length > 5 ? Integer.parseInt(args[5]) : 0;
        try (Work work = open(side, file, dir, row)) {
            long ns = switch (row) {
                case "insert" -> work.insert(n);
                case "insert-each" -> work.insertEach(n);
                case "growth" -> work.growth(n, m);
                case "commit" -> work.commitOne(n);
                case "read" -> {
                    work.makeReadFile(n);
                    yield work.read(n, m, System.nanoTime());
                }
                case "counter-make" -> {
                    work.makeCounter();
                    yield 0;
                }
                case "counter" -> {
                    System.out.println("ready");
                    System.out.flush();
                    new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8)).readLine();
                    yield work.increment(n);
                }
                case "counter-read" -> work.counter();
                default -> throw new IllegalArgumentException("no such row: " + row);
            };
            System.out.println("ns " + ns);
        }
    }

    private static Work open(String side, boolean file, Path dir, String row) {
        // Each row a file of its own: the read row's large file is made once and kept.
        String name = row.startsWith("counter") ? "counter" : row;
        if (side.equals("client")) return new ClientWork(file ? dir.resolve(name + ".zafdb").toString() : "local");
        return new JdbcWork(file ? "jdbc:sqlite:" + dir.resolve(name + ".sqlite") : "jdbc:sqlite::memory:");
    }
}

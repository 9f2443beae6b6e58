package com.tesmar.tovizaf.bench.peers;

/**
 * One side's way of doing each row's work: the client API on the embedded database, or
 * sqlite-jdbc. Each method runs in a fresh JVM and answers the time of its timed part in
 * nanoseconds; every answer is checked, and a wrong one throws.
 */
interface Work extends AutoCloseable {
    /** Makes {@code count} new records (an integer, a short string, a parent) and commits them once. */
    long insert(int count);

    /** The same, a record at a time where the two ways differ: the client's call per record. */
    default long insertEach(int count) {
        return insert(count);
    }

    /**
     * Makes {@code batches} batches of {@code count} new records, each committed, in one session;
     * answers the per-record cost of the last batches against early ones, times a million.
     */
    long growth(int batches, int count);

    /**
     * The median time of the last three batches against that of three early ones, a tenth of
     * the way in (the first ones warm the JVM up), times a million.
     */
    static long growthOf(long[] took) {
        int n = took.length;
        int early = Math.min(Math.max(1, n / 10), n - 1);
        long first = median(took[early], took[Math.min(early + 1, n - 1)], took[Math.min(early + 2, n - 1)]);
        long last = median(took[Math.max(0, n - 3)], took[Math.max(0, n - 2)], took[n - 1]);
        return Math.round(1e6 * last / first);
    }

    private static long median(long a, long b, long c) {
        return Math.max(Math.min(a, b), Math.min(Math.max(a, b), c));
    }

    /** Changes one stored integer and commits, {@code count} times; answers the time of all of them. */
    long commitOne(int count);

    /** Makes the file of {@code count} records that {@link #read} reads, if it is not there. */
    void makeReadFile(int count);

    /** Reads {@code reads} records at random indices from the file of {@code count} records. */
    long read(int count, int reads, long seed);

    /** Increments the shared counter {@code count} times, retrying on conflict or busy. */
    long increment(int count);

    /** Makes the shared counter (0), for {@link #increment}. */
    void makeCounter();

    /** The shared counter's value. */
    long counter();

    @Override
    void close();
}

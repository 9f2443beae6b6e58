package com.tesmar.tovizaf.bench.peers;

/**
 * One side's way of doing each row's work: the client API on the embedded database, or
 * sqlite-jdbc. Each method runs in a fresh JVM and answers the time of its timed part in
 * nanoseconds; every answer is checked, and a wrong one throws.
 */
interface Work extends AutoCloseable {
    /** Makes {@code count} new records (an integer, a short string, a parent) and commits them once. */
    long insert(int count);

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

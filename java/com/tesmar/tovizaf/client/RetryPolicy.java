package com.tesmar.tovizaf.client;

import java.time.Duration;
import java.util.Objects;
import java.util.concurrent.ThreadLocalRandom;

/**
 * How {@link Session#transaction} retries a transaction that met a conflict or a busy file
 * ({@link DatabaseException#isRetryable()}): at most {@code attempts} attempts in all, with a
 * pause before each retry that doubles from {@code firstPause} up to {@code longestPause}. Each
 * pause is drawn at random between half of it and all of it, so that sessions that conflicted
 * with each other do not meet again at the same moment.
 *
 * @param attempts the most attempts, the first included; at least 1
 * @param firstPause the pause before the second attempt; not negative
 * @param longestPause the longest pause; at least firstPause
 */
public record RetryPolicy(int attempts, Duration firstPause, Duration longestPause) {
    /** The default number of attempts. */
    public static final int DEFAULT_ATTEMPTS = 20;
    /** The default first pause: 2 ms. */
    public static final Duration DEFAULT_FIRST_PAUSE = Duration.ofMillis(2);
    /** The default longest pause: 200 ms. */
    public static final Duration DEFAULT_LONGEST_PAUSE = Duration.ofMillis(200);

    /**
     * Checks the policy.
     *
     * @param attempts the most attempts, at least 1
     * @param firstPause the first pause, not null or negative
     * @param longestPause the longest pause, not null, at least firstPause
     * @throws NullPointerException when a pause is null
     * @throws IllegalArgumentException when attempts is below 1 or the pauses are out of order
     */
    public RetryPolicy {
        Objects.requireNonNull(firstPause, "firstPause");
        Objects.requireNonNull(longestPause, "longestPause");
        if (attempts < 1) throw new IllegalArgumentException("attempts must be at least 1: " + attempts);
        if (firstPause.isNegative()) throw new IllegalArgumentException("firstPause must not be negative: " + firstPause);
        if (longestPause.compareTo(firstPause) < 0)
            throw new IllegalArgumentException("longestPause " + longestPause + " is shorter than firstPause " + firstPause);
    }

    /**
     * The defaults: {@value #DEFAULT_ATTEMPTS} attempts, pauses from 2 ms to 200 ms.
     *
     * @return the policy
     */
    public static RetryPolicy defaults() {
        return new RetryPolicy(DEFAULT_ATTEMPTS, DEFAULT_FIRST_PAUSE, DEFAULT_LONGEST_PAUSE);
    }

    /**
     * The same policy with another number of attempts.
     *
     * @param count the most attempts, at least 1
     * @return the policy
     */
    public RetryPolicy withAttempts(int count) {
        return new RetryPolicy(count, firstPause, longestPause);
    }

    /**
     * The same policy with other pauses.
     *
     * @param first the first pause
     * @param longest the longest pause
     * @return the policy
     */
    public RetryPolicy withPauses(Duration first, Duration longest) {
        return new RetryPolicy(attempts, first, longest);
    }

    /** The pause after the given failed attempt (from 1), in nanoseconds, drawn at random. */
    long pauseNanos(int failedAttempt) {
        long first = saturatedNanos(firstPause);
        long longest = saturatedNanos(longestPause);
        long pause = first;
        for (int i = 1; i < failedAttempt && pause < longest; ++i) pause = pause > longest / 2 ? longest : pause * 2;
        pause = Math.min(pause, longest);
        return pause <= 1 ? pause : pause / 2 + ThreadLocalRandom.current().nextLong(pause - pause / 2 + 1);
    }

    private static long saturatedNanos(Duration duration) {
        try {
            return duration.toNanos();
        } catch (ArithmeticException e) {
            return Long.MAX_VALUE;
        }
    }
}

package com.tesmar.tovizaf.client;

import java.time.Duration;
import java.util.Objects;
import java.util.function.BooleanSupplier;

/**
 * How long a call may wait, whether its caller has given up (its future is done), and
 * whether an interrupt of its thread ends the wait.
 */
final class Wait {
    /** Waits as long as it takes, until the thread is interrupted. */
    static final Wait FOREVER = new Wait(null, 0, () -> false, true);
    /** Waits as long as it takes, whatever happens: what closes or gives back waits so. */
    static final Wait UNINTERRUPTIBLE = new Wait(null, 0, () -> false, false);

    // A deadline further off than this is none: nanoTime arithmetic stays clear of overflow.
    private static final long LONGEST_NANOS = Long.MAX_VALUE / 4;

    private final Duration timeout;  // null: no deadline
    private final long deadline;
    private final BooleanSupplier givenUp;
    private final boolean interruptible;

    private Wait(Duration timeout, long deadline, BooleanSupplier givenUp, boolean interruptible) {
        this.timeout = timeout;
        this.deadline = deadline;
        this.givenUp = givenUp;
        this.interruptible = interruptible;
    }

    /** A wait that ends after the timeout (at once when it is zero or negative). */
    static Wait within(Duration timeout) {
        return within(timeout, () -> false);
    }

    /** A wait that ends after the timeout, or when givenUp answers true. */
    static Wait within(Duration timeout, BooleanSupplier givenUp) {
        Objects.requireNonNull(timeout, "timeout");
        long nanos;
        try {
            nanos = Math.max(0, timeout.toNanos());
        } catch (ArithmeticException e) {
            nanos = Long.MAX_VALUE;
        }
        if (nanos > LONGEST_NANOS) return untilGivenUp(givenUp);
        return new Wait(timeout, System.nanoTime() + nanos, givenUp, true);
    }

    /** A wait without a deadline that ends when givenUp answers true. */
    static Wait untilGivenUp(BooleanSupplier givenUp) {
        return new Wait(null, 0, givenUp, true);
    }

    /** Nanoseconds left; {@link Long#MAX_VALUE} without a deadline. */
    long remainingNanos() {
        return timeout == null ? Long.MAX_VALUE : deadline - System.nanoTime();
    }

    boolean expired() {
        return remainingNanos() <= 0;
    }

    /** Whether the caller gave up: its future is done (cancelled, or timed out by the caller). */
    boolean givenUp() {
        return givenUp.getAsBoolean();
    }

    /** Whether an interrupt ends this wait, and the thread is interrupted. */
    boolean interrupted() {
        return interruptible && Thread.currentThread().isInterrupted();
    }

    boolean interruptible() {
        return interruptible;
    }

    /** The timeout the wait was given; null without one. */
    Duration timeout() {
        return timeout;
    }
}

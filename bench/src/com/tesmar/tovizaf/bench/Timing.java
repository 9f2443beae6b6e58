package com.tesmar.tovizaf.bench;

import java.util.Arrays;

/**
 * The benchmark's own small harness: each side of a case is a batch of calls in a loop of its
 * own, warmed up, then timed in rounds that alternate the two sides, so that whatever else the
 * machine does falls on both alike.
 */
final class Timing {
    private Timing() {}

    /** A batch: `reps` calls in a loop; throws when a call does not answer what the case expects. */
    interface Batch {
        void run(int reps) throws Exception;
    }

    /** One side of a case: its batch, and what must happen untimed before each batch. */
    static final class Side {
        final Batch batch;
        final Batch prepare;  // receives the reps of the batch to come; may be null

        Side(Batch batch, Batch prepare) {
            this.batch = batch;
            this.prepare = prepare;
        }
    }

    /** Median and interquartile range of a round's time per unit, in nanoseconds. */
    static final class Stats {
        final double median;
        final double iqr;

        Stats(double median, double iqr) {
            this.median = median;
            this.iqr = iqr;
        }

        double spreadPercent() {
            return median > 0 ? 100 * iqr / median : 0;
        }
    }

    /** How long one side is measured: rounds, the time a round lasts, warm-up time. */
    static final class Plan {
        final int rounds;
        final long roundNanos;
        final long warmupNanos;

        Plan(int rounds, long roundNanos, long warmupNanos) {
            this.rounds = rounds;
            this.roundNanos = roundNanos;
            this.warmupNanos = warmupNanos;
        }
    }

    private static long timeBatch(Side side, int reps) throws Exception {
        if (side.prepare != null) side.prepare.run(reps);
        long start = System.nanoTime();
        side.batch.run(reps);
        return System.nanoTime() - start;
    }

    /** Batch size: doubled until a batch lasts a tenth of a round, never above maxReps. */
    private static int calibrate(Side side, int maxReps, long roundNanos) throws Exception {
        int reps = 1;
        while (reps < maxReps) {
            if (timeBatch(side, reps) >= roundNanos / 10) break;
            reps = (int) Math.min((long) reps * 2, maxReps);
        }
        return reps;
    }

    /** One round: batches until the round's time is spent; answers nanoseconds per call. */
    private static double round(Side side, int reps, long roundNanos) throws Exception {
        long spent = 0;
        long calls = 0;
        do {
            spent += timeBatch(side, reps);
            calls += reps;
        } while (spent < roundNanos);
        return (double) spent / calls;
    }

    /** What one case measured: each side per unit, and the two sides' ratio. */
    static final class Measured {
        final Stats bridge;
        final Stats floor;  // null without a floor
        final double ratio;  // median of the ratios of the rounds taken in pairs

        Measured(Stats bridge, Stats floor, double ratio) {
            this.bridge = bridge;
            this.floor = floor;
            this.ratio = ratio;
        }
    }

    /**
     * Measures the two sides (floor may be null) of a case whose calls each handle `units`
     * units (references), answering per unit. The ratio is taken round by round, of a bridge
     * round and the floor round next to it, so that a change in the machine's speed between
     * rounds (other work, the clock) falls on both sides of each ratio.
     */
    static Measured measure(Side bridge, Side floor, int units, int maxReps, Plan plan) throws Exception {
        int bridgeReps = calibrate(bridge, maxReps, plan.roundNanos);
        int floorReps = floor == null ? 0 : calibrate(floor, maxReps, plan.roundNanos);
        long warmEnd = System.nanoTime() + plan.warmupNanos;
        while (System.nanoTime() < warmEnd) {
            round(bridge, bridgeReps, plan.roundNanos / 4);
            if (floor != null) round(floor, floorReps, plan.roundNanos / 4);
        }
        double[] bridgeTimes = new double[plan.rounds];
        double[] floorTimes = new double[plan.rounds];
        for (int r = 0; r < plan.rounds; ++r) {
            // Alternating which side goes first evens out any drift within a pair.
            if (floor != null && r % 2 == 1) floorTimes[r] = round(floor, floorReps, plan.roundNanos) / units;
            bridgeTimes[r] = round(bridge, bridgeReps, plan.roundNanos) / units;
            if (floor != null && r % 2 == 0) floorTimes[r] = round(floor, floorReps, plan.roundNanos) / units;
        }
        if (floor == null) return new Measured(stats(bridgeTimes), null, Double.NaN);
        double[] ratios = new double[plan.rounds];
        for (int r = 0; r < plan.rounds; ++r) ratios[r] = bridgeTimes[r] / floorTimes[r];
        return new Measured(stats(bridgeTimes), stats(floorTimes), stats(ratios).median);
    }

    static Stats stats(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return new Stats(quantile(sorted, 0.5), quantile(sorted, 0.75) - quantile(sorted, 0.25));
    }

    private static double quantile(double[] sorted, double q) {
        double at = q * (sorted.length - 1);
        int low = (int) Math.floor(at);
        int high = Math.min(low + 1, sorted.length - 1);
        return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
    }
}

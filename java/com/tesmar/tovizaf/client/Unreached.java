package com.tesmar.tovizaf.client;

import java.lang.ref.Cleaner;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Queue;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The holds of references that nothing in Java reaches any more. Each {@link ObjectRef} a
 * session hands out carries one hold; once the reference is unreachable, a {@link Cleaner}
 * queues its hold, and the session gives the queued holds back at its next call, with its
 * turn held: the Cleaner's thread itself never calls the library. A hold given back by hand
 * ({@link SessionOperations#release(Value)}) is no longer queued.
 */
final class Unreached {
    private static final Cleaner CLEANER = Cleaner.create(work -> {
        Thread thread = new Thread(work, "tovizaf-cleaner");
        thread.setDaemon(true);
        return thread;
    });

    private final Queue<Hold> queued = new ConcurrentLinkedQueue<>();

    /** One hand-out of a reference by a holder: given back once, by hand or when unreachable. */
    static final class Hold implements Runnable {
        private final Map<Long, Integer> holder;
        private final long oop;
        private final Queue<Hold> queue;
        private final AtomicBoolean given = new AtomicBoolean();
        private volatile Cleaner.Cleanable cleanable;

        private Hold(Map<Long, Integer> holder, long oop, Queue<Hold> queue) {
            this.holder = holder;
            this.oop = oop;
            this.queue = queue;
        }

        /** The Cleaner's action: the reference is unreachable. Runs on the Cleaner's thread. */
        @Override
        public void run() {
            if (given.compareAndSet(false, true)) queue.add(this);
        }

        /** Takes the hold for a release by holder: false when it is another's or was given already. */
        boolean takeFor(Map<Long, Integer> releasing) {
            if (releasing != holder || !given.compareAndSet(false, true)) return false;
            cleanable.clean();  // no longer watched; the action finds it given and does nothing
            return true;
        }
    }

    /** The references of refs whose holds holder takes for a release (see {@link Hold#takeFor}). */
    static List<Long> take(Iterable<? extends Value> refs, Map<Long, Integer> holder) {
        List<Long> oops = new ArrayList<>();
        for (Value value : refs) {
            if (value instanceof ObjectRef ref && ref.hold() != null && ref.hold().takeFor(holder)) oops.add(ref.oop());
        }
        return oops;
    }

    /** Watches ref, just handed out by holder. */
    Hold watch(ObjectRef ref, Map<Long, Integer> holder) {
        Hold hold = new Hold(holder, ref.oop(), queued);
        hold.cleanable = CLEANER.register(ref, hold);
        return hold;
    }

    /** Whether holds wait to be given back. */
    boolean any() {
        return !queued.isEmpty();
    }

    /** Gives back the queued holds through holds; answers the references nothing holds any more. */
    List<Long> giveBack(Holds holds) {
        List<Long> unheld = new ArrayList<>();
        for (Hold hold; (hold = queued.poll()) != null; ) unheld.addAll(holds.giveUp(hold.holder, List.of(hold.oop)));
        return unheld;
    }
}

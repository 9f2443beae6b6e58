package com.tesmar.tovizaf.client;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collection;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The references a session handed out and how many times: the library keeps a reference
 * for the client until nothing holds it. Each holder (the session, a scope) keeps its own
 * counts beside the session's totals; giving back is linear in what is given back. Guarded
 * by the session's turn.
 */
final class Holds {
    private final Map<Long, Integer> total = new HashMap<>();

    /** One more hold of oop, by holder. */
    void handOut(Map<Long, Integer> holder, long oop) {
        holder.merge(oop, 1, Integer::sum);
        total.merge(oop, 1, Integer::sum);
    }

    boolean isHeld(long oop) {
        return total.containsKey(oop);
    }

    /** Every held reference once, sorted: for many membership tests without boxing. */
    long[] sortedOops() {
        long[] oops = new long[total.size()];
        int i = 0;
        for (long oop : total.keySet()) oops[i++] = oop;
        Arrays.sort(oops);
        return oops;
    }

    /** Gives up one of holder's holds on each of oops; answers those nothing holds any more. */
    List<Long> giveUp(Map<Long, Integer> holder, Collection<Long> oops) {
        List<Long> unheld = new ArrayList<>();
        for (long oop : oops) {
            Integer own = holder.get(oop);
            if (own == null) continue;
            if (own == 1) {
                holder.remove(oop);
            } else {
                holder.put(oop, own - 1);
            }
            dropFromTotal(oop, 1, unheld);
        }
        return unheld;
    }

    /** Gives up every hold of holder; answers the references nothing holds any more. */
    List<Long> giveUpAll(Map<Long, Integer> holder) {
        List<Long> unheld = new ArrayList<>();
        holder.forEach((oop, count) -> dropFromTotal(oop, count, unheld));
        holder.clear();
        return unheld;
    }

    /** Forgets every hold: the session ended, and the library with it forgot them. */
    void clear() {
        total.clear();
    }

    /** Each of oops once, leaving out those held. */
    List<Long> unheld(Collection<Long> oops) {
        Set<Long> seen = new HashSet<>();
        List<Long> unheld = new ArrayList<>();
        for (long oop : oops) {
            if (!total.containsKey(oop) && seen.add(oop)) unheld.add(oop);
        }
        return unheld;
    }

    private void dropFromTotal(long oop, int count, List<Long> unheld) {
        int left = total.merge(oop, -count, Integer::sum);
        if (left <= 0) {
            total.remove(oop);
            unheld.add(oop);
        }
    }
}

package com.tesmar.tovizaf.bench.peers;

import com.tesmar.tovizaf.client.CommitConflictException;
import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.IntegerValue;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Scope;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import com.tesmar.tovizaf.client.StringValue;
import com.tesmar.tovizaf.client.Value;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.SplittableRandom;

/**
 * The client API as an application writes it: the records of a batch (each an array of three)
 * made and filled at once by {@code newArrays}, held by an array kept as a global, so that the
 * commit publishes them; or, for the row that shows the cost of a call per record, each record
 * made by an execution and filled by a write.
 */
final class ClientWork implements Work {
    private static final int BUSY = 4063;
    private final Session session;

    ClientWork(String server) {
        session = Database.start(Settings.defaults()).login(Login.of(server, "zafuser", "zafpass"));
    }

    @Override
    public long insert(int count) {
        long start = System.nanoTime();
        try (Scope scope = session.openScope()) {
            ObjectRef parent = scope.executeForObject("Globals at: #parent put: (Array new: 1)");
            ObjectRef records = scope.newArrays(records(0, count, parent));
            scope.execute("Globals at: #batch put: records", Map.of("records", records));
            session.commit();
        }
        return System.nanoTime() - start;
    }

    @Override
    public long insertEach(int count) {
        long start = System.nanoTime();
        try (Scope scope = session.openScope()) {
            ObjectRef parent = scope.executeForObject("Globals at: #parent put: (Array new: 1)");
            ObjectRef batch = scope.executeForObject("Globals at: #batch put: (Array new: " + count + ")");
            List<Value> records = new ArrayList<>(count);
            for (int i = 0; i < count; ++i) {
                ObjectRef record = scope.executeForObject("Array new: 3");
                scope.putElements(record, 1, List.of(Value.of(i), Value.of("name " + i), parent));
                records.add(record);
            }
            scope.putElements(batch, 1, records);
            session.commit();
        }
        return System.nanoTime() - start;
    }

    @Override
    public long growth(int batches, int count) {
        long[] took = new long[batches];
        try (Scope scope = session.openScope()) {
            ObjectRef parent = scope.executeForObject("Globals at: #parent put: (Array new: 1)");
            scope.execute("Globals at: #batches put: OrderedCollection new");
            session.commit();
            for (int b = 0; b < batches; ++b) {
                long start = System.nanoTime();
                try (Scope batch = session.openScope()) {
                    ObjectRef records = batch.newArrays(records(b * count, count, parent));
                    batch.execute("batches add: records", Map.of("records", records));
                    session.commit();
                }
                took[b] = System.nanoTime() - start;
            }
        }
        return Work.growthOf(took);
    }

    // The records from..from + count - 1 as a new array's values each: an integer, a name, the parent.
    private static List<List<Value>> records(int from, int count, ObjectRef parent) {
        List<List<Value>> records = new ArrayList<>(count);
        for (int i = from; i < from + count; ++i) records.add(List.of(Value.of(i), Value.of("name " + i), parent));
        return records;
    }

    @Override
    public long commitOne(int count) {
        ObjectRef cell;
        try (Scope scope = session.openScope()) {
            scope.execute("Globals at: #cell put: (Array new: 1)");
            session.commit();
        }
        long start = System.nanoTime();
        try (Scope scope = session.openScope()) {
            cell = scope.executeForObject("cell");
            for (int i = 1; i <= count; ++i) {
                scope.putElements(cell, 1, List.of(Value.of(i)));
                session.commit();
            }
        }
        long took = System.nanoTime() - start;
        check(session.execute("cell at: 1"), count, "the last committed change");
        return took;
    }

    @Override
    public void makeReadFile(int count) {
        if (session.execute("Globals includesKey: #records").equals(Value.of(true))) return;
        try (Scope scope = session.openScope()) {
            ObjectRef parent = scope.executeForObject("Array new: 1");
            ObjectRef all = scope.executeForObject("Globals at: #records put: (Array new: " + count + ")");
            int chunk = 10_000;
            for (int from = 0; from < count; from += chunk) {
                try (Scope batch = session.openScope()) {
                    ObjectRef records = batch.newArrays(records(from, Math.min(count, from + chunk) - from, parent));
                    batch.copyElements(records, 1, chunk, all, from + 1);
                    session.commit();
                }
            }
        }
    }

    @Override
    public long read(int count, int reads, long seed) {
        SplittableRandom random = new SplittableRandom(seed);
        long start = System.nanoTime();
        try (Scope scope = session.openScope()) {
            ObjectRef all = scope.executeForObject("records");
            for (int r = 0; r < reads; ++r) {
                int i = random.nextInt(count);
                ObjectRef record = (ObjectRef) scope.elements(all, i + 1, 1).get(0);
                List<Value> fields = scope.elements(record);
                check(fields.get(0), i, "a record's integer");
                if (!(fields.get(1) instanceof StringValue)) throw new AssertionError("a record's name: " + fields);
            }
        }
        return System.nanoTime() - start;
    }

    @Override
    public void makeCounter() {
        session.execute("Globals at: #counter put: 0");
        session.commit();
    }

    @Override
    public long increment(int count) {
        long start = System.nanoTime();
        for (int done = 0; done < count; ) {
            try {
                session.execute("Globals at: #counter put: counter + 1");
                session.commit();
                ++done;
            } catch (CommitConflictException e) {
                session.abort();
            } catch (DatabaseException e) {
                if (e.number() != BUSY) throw e;
                session.abort();
            }
        }
        return System.nanoTime() - start;
    }

    @Override
    public long counter() {
        session.abort();
        return ((IntegerValue) session.execute("counter")).value();
    }

    private static void check(Value value, long expected, String what) {
        if (!value.equals(Value.of(expected))) throw new AssertionError(what + ": " + value + ", not " + expected);
    }

    @Override
    public void close() {
        session.close();
    }
}

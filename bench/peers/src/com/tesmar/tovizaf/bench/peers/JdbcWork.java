package com.tesmar.tovizaf.bench.peers;

import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.SplittableRandom;

/**
 * sqlite-jdbc as an application writes it, at the database file's durability: WAL, a full
 * sync at each commit, prepared statements, a record a row whose parent is a row id.
 */
final class JdbcWork implements Work {
    private static final int BUSY_MS = 5000;
    private final Connection connection;

    JdbcWork(String url) {
        try {
            connection = DriverManager.getConnection(url);
            try (Statement s = connection.createStatement()) {
                s.execute("PRAGMA journal_mode = WAL");
                s.execute("PRAGMA synchronous = FULL");
                s.execute("PRAGMA busy_timeout = " + BUSY_MS);
                s.execute("CREATE TABLE IF NOT EXISTS parent (id INTEGER PRIMARY KEY)");
                s.execute("CREATE TABLE IF NOT EXISTS record (id INTEGER PRIMARY KEY, n INTEGER, name TEXT, parent INTEGER)");
                s.execute("CREATE TABLE IF NOT EXISTS cell (id INTEGER PRIMARY KEY, v INTEGER)");
            }
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }

    @Override
    public long insert(int count) {
        try {
            long start = System.nanoTime();
            connection.setAutoCommit(false);
            long parent;
            try (Statement s = connection.createStatement()) {
                s.executeUpdate("INSERT INTO parent DEFAULT VALUES");
                try (ResultSet r = s.executeQuery("SELECT last_insert_rowid()")) {
                    r.next();
                    parent = r.getLong(1);
                }
            }
            try (PreparedStatement insert = connection.prepareStatement("INSERT INTO record (n, name, parent) VALUES (?, ?, ?)")) {
                for (int i = 0; i < count; ++i) {
                    insert.setInt(1, i);
                    insert.setString(2, "name " + i);
                    insert.setLong(3, parent);
                    insert.executeUpdate();
                }
            }
            connection.commit();
            connection.setAutoCommit(true);
            return System.nanoTime() - start;
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }

    @Override
    public long growth(int batches, int count) {
        long[] took = new long[batches];
        for (int b = 0; b < batches; ++b) took[b] = insert(count);
        return Work.growthOf(took);
    }

    @Override
    public long commitOne(int count) {
        try {
            try (Statement s = connection.createStatement()) {
                s.executeUpdate("INSERT OR REPLACE INTO cell (id, v) VALUES (1, 0)");
            }
            long start = System.nanoTime();
            try (PreparedStatement update = connection.prepareStatement("UPDATE cell SET v = ? WHERE id = 1")) {
                for (int i = 1; i <= count; ++i) {
                    update.setInt(1, i);
                    update.executeUpdate();  // autocommit: one durable commit each
                }
            }
            long took = System.nanoTime() - start;
            if (cell() != count) throw new AssertionError("the last committed change: " + cell());
            return took;
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }

    @Override
    public void makeReadFile(int count) {
        try {
            try (Statement s = connection.createStatement(); ResultSet r = s.executeQuery("SELECT count(*) FROM record")) {
                r.next();
                if (r.getLong(1) == count) return;
            }
            int chunk = 10_000;
            for (int from = 0; from < count; from += chunk) insertRange(from, Math.min(count, from + chunk));
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }

    private void insertRange(int from, int to) throws SQLException {
        connection.setAutoCommit(false);
        try (PreparedStatement insert = connection.prepareStatement("INSERT INTO record (id, n, name, parent) VALUES (?, ?, ?, 0)")) {
            for (int i = from; i < to; ++i) {
                insert.setInt(1, i + 1);
                insert.setInt(2, i);
                insert.setString(3, "name " + i);
                insert.executeUpdate();
            }
        }
        connection.commit();
        connection.setAutoCommit(true);
    }

    @Override
    public long read(int count, int reads, long seed) {
        SplittableRandom random = new SplittableRandom(seed);
        try {
            long start = System.nanoTime();
            try (PreparedStatement select = connection.prepareStatement("SELECT n, name, parent FROM record WHERE id = ?")) {
                for (int r = 0; r < reads; ++r) {
                    int i = random.nextInt(count);
                    select.setInt(1, i + 1);
                    try (ResultSet row = select.executeQuery()) {
                        if (!row.next() || row.getInt(1) != i || row.getString(2) == null) throw new AssertionError("record " + i);
                    }
                }
            }
            return System.nanoTime() - start;
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }

    @Override
    public void makeCounter() {
        try (Statement s = connection.createStatement()) {
            s.executeUpdate("INSERT OR REPLACE INTO cell (id, v) VALUES (1, 0)");
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }

    @Override
    public long increment(int count) {
        try {
            long start = System.nanoTime();
            try (Statement s = connection.createStatement()) {
                // A transaction of its own per increment, as the other side's commit; busy waits
                // inside the driver (busy_timeout), as SQLite does.
                for (int i = 0; i < count; ++i) s.executeUpdate("UPDATE cell SET v = v + 1 WHERE id = 1");
            }
            return System.nanoTime() - start;
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }

    @Override
    public long counter() {
        try {
            return cell();
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }

    private long cell() throws SQLException {
        try (Statement s = connection.createStatement(); ResultSet r = s.executeQuery("SELECT v FROM cell WHERE id = 1")) {
            r.next();
            return r.getLong(1);
        }
    }

    @Override
    public void close() {
        try {
            connection.close();
        } catch (SQLException e) {
            throw new IllegalStateException(e);
        }
    }
}

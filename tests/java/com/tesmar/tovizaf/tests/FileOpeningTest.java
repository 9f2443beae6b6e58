package com.tesmar.tovizaf.tests;

import static com.tesmar.tovizaf.tests.FileFaultsTest.FILE_CANNOT_OPEN;
import static com.tesmar.tovizaf.tests.FileFaultsTest.FILE_NOT_A_DATABASE;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.LockSupport;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Opening a database file: the name is the path exactly as given (no URI, no folder, UTF-8 on
 * disk, no NUL), a file left in a rollback journal is put back in WAL and commits, and another
 * program's file is refused without a byte of it, its log or its index changed.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class FileOpeningTest {
    private static final int HEADER_WRITE_VERSION = 18;  // of a SQLite file: 1 rollback journal, 2 WAL
    private static final int ROLLBACK = 1;
    private static final int WAL = 2;
    private static final int KILL_ROUNDS = 24;

    @TempDir Path folder;

    private static Session login(String server) {
        return ClientDatabase.database().login(Login.of(server, "zafuser", "zafpass"));
    }

    @Test
    void aFileLeftInARollbackJournalIsPutBackInWalAndItsCommitsGoThrough() throws IOException {
        Path file = folder.resolve("shop.zafdb");
        assertEquals(List.of("IntegerValue[value=1]", "committed"),
                FileProcess.run(file, "Globals at: #kept put: 1", "commit"));
        FileFaultsTest.sqlite(file, "PRAGMA journal_mode = DELETE;");
        assertEquals(ROLLBACK, Files.readAllBytes(file)[HEADER_WRITE_VERSION]);
        // The session's reader holds its view while its writer commits, twice.
        assertEquals(List.of("IntegerValue[value=1]", "IntegerValue[value=2]", "committed", "IntegerValue[value=3]",
                "committed"), FileProcess.run(file, "kept", "Globals at: #kept put: 2", "commit",
                        "Globals at: #kept put: 3", "commit"));
        assertEquals(WAL, Files.readAllBytes(file)[HEADER_WRITE_VERSION]);
        assertEquals(List.of("IntegerValue[value=3]"), FileProcess.run(file, "kept"));
    }

    /** A child killed as soon as its login has made the file: whatever the moment, the file commits. */
    @Test
    void aFileWhoseMakerWasKilledAsItMadeItCommits() {
        for (int round = 0; round < KILL_ROUNDS; ++round) {
            Path file = folder.resolve("cut" + round + ".zafdb");
            try (FileProcess child = FileProcess.start(file, "lines")) {
                while (!Files.exists(file)) LockSupport.parkNanos(50_000);
                // Killed from at once to 11 ms later: in the middle of making it, or right after.
                LockSupport.parkNanos(TimeUnit.MILLISECONDS.toNanos(round % 12));
                child.kill();
            }
            assertEquals(List.of("IntegerValue[value=1]", "committed", "IntegerValue[value=2]", "committed"),
                    FileProcess.run(file, "Globals at: #k put: 1", "commit", "Globals at: #k put: 2", "commit"),
                    "round " + round);
        }
    }

    /** As a path, this name is a file in the folder "file:." of the working folder. */
    @Test
    void aNameThatLooksLikeAUriIsAPathAndAnotherProcessFindsItsCommit() throws IOException {
        String name = "file:./u1.zafdb?mode=memory";
        // Here, where the working folder holds no "file:.", it names a file in a folder that does not exist.
        DatabaseException e = assertThrows(DatabaseException.class, () -> login(name).close());
        assertEquals("error 4060: database file cannot be opened: " + name + ": unable to open database file",
                e.getMessage());
        Files.createDirectory(folder.resolve("file:."));
        assertEquals(List.of("IntegerValue[value=7]", "committed"),
                FileProcess.runIn(folder, name, "Globals at: #kept put: 7", "commit"));
        assertEquals(List.of("u1.zafdb?mode=memory", "u1.zafdb?mode=memory-shm", "u1.zafdb?mode=memory-wal"),
                names(folder.resolve("file:.")));
        assertEquals(List.of("IntegerValue[value=7]"), FileProcess.runIn(folder, name, "kept"));
    }

    @Test
    void aNameBeyondTheBasicPlaneIsItsUtf8OnDisk() throws IOException {
        String name = "caf\u00e9-\uD83D\uDE00.zafdb";
        try (Session session = login(folder.resolve(name).toString())) {
            session.execute("Globals at: #kept put: 8");
            session.commit();
        }
        // The JVM names files in UTF-8 here (the test runs in a UTF-8 locale), as another program does.
        List<String> files = List.of(name, name + "-shm", name + "-wal");
        assertEquals(files, names(folder));
        assertEquals(files.stream().map(each -> hex(each.getBytes(StandardCharsets.UTF_8))).toList(), rawNames(folder));
        try (Session session = login(folder.resolve(name).toString())) {
            assertEquals(Value.of(8), session.execute("kept"));
        }
    }

    /** A name that is refused at login, and the end of its message (after "error 4060: ...: NAME: "). */
    record Refused(String what, String name, String why) {
        @Override
        public String toString() {
            return what;
        }
    }

    static Stream<Refused> refusedNames() {
        return Stream.of(new Refused("a trailing slash", "missing.zafdb/", "the path names a folder (it ends with a separator)"),
                new Refused("a NUL", "a\u0000b.zafdb", "a path cannot hold a NUL character"),
                new Refused("a lone high surrogate", "a\uD800b.zafdb",
                        "a path cannot hold half of a character (a lone surrogate)"),
                new Refused("a lone low surrogate", "a\uDC00.zafdb",
                        "a path cannot hold half of a character (a lone surrogate)"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refusedNames")
    void aNameThatCannotBeThePathItSaysIsRefusedAndNothingIsMade(Refused refused) {
        String server = folder + "/" + refused.name();
        DatabaseException e = assertThrows(DatabaseException.class, () -> login(server).close());
        assertEquals(FILE_CANNOT_OPEN, e.number(), e.getMessage());
        assertEquals("error 4060: database file cannot be opened: " + server + ": " + refused.why(), e.getMessage());
        assertEquals(List.of(), names(folder));
    }

    /** Another program's file in WAL, its last commits still in its log: made and left by Python's SQLite. */
    record Foreign(String what, String sql, String message) {
        @Override
        public String toString() {
            return what;
        }
    }

    static Stream<Foreign> foreignFiles() {
        return Stream.of(
                new Foreign("its tables in its log only", "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');",
                        "a SQLite database of another application"),
                new Foreign("another application's id, changes in its log",
                        "CREATE TABLE notes (text TEXT); PRAGMA application_id = 7;",
                        "a SQLite database of another application"),
                new Foreign("this library's id and a newer format, in its log",
                        "CREATE TABLE notes (text TEXT); PRAGMA application_id = 1514227268; PRAGMA user_version = 9;",
                        "format 9, this library reads format 3 and older"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("foreignFiles")
    void anotherProgramsWalFileIsRefusedAndLeftByteForByteWithItsLogAndIndex(Foreign foreign) {
        Path file = folder.resolve("theirs.db");
        leftInWal(file, foreign.sql());
        Map<String, String> before = FileFaultsTest.contents(folder);
        assertEquals(List.of("theirs.db", "theirs.db-shm", "theirs.db-wal"), List.copyOf(before.keySet()));
        DatabaseException e = assertThrows(DatabaseException.class, () -> login(file.toString()).close());
        assertEquals(foreign.message().startsWith("format") ? FileFaultsTest.FILE_NEWER_FORMAT : FILE_NOT_A_DATABASE,
                e.number(), e.getMessage());
        assertTrue(e.getMessage().endsWith(file + ": " + foreign.message()), e.getMessage());
        assertEquals(before, FileFaultsTest.contents(folder));
    }

    // Python's SQLite writes the file in WAL and ends without closing it: nothing is checkpointed.
    private static void leftInWal(Path file, String sql) {
        FileFaultsTest.Outcome done = FileFaultsTest.tool("python3", "-c", "import os, sqlite3, sys\n"
                + "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                + "c.execute('PRAGMA journal_mode = WAL')\nc.execute('PRAGMA wal_autocheckpoint = 0')\n"
                + "c.executescript(sys.argv[2])\nos._exit(0)", file.toString(), sql);
        assertTrue(done.ok(), done.output());
    }

    private static List<String> names(Path folder) {
        try (Stream<Path> files = Files.list(folder)) {
            return files.map(each -> each.getFileName().toString()).sorted().toList();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    // The names' bytes as the file system holds them, in hexadecimal: Python lists them as bytes.
    private static List<String> rawNames(Path folder) {
        FileFaultsTest.Outcome listed = FileFaultsTest.tool("python3", "-c",
                "import os, sys\nfor n in sorted(os.listdir(os.fsencode(sys.argv[1]))): print(n.hex())", folder.toString());
        assertTrue(listed.ok(), listed.output());
        return listed.output().lines().toList();
    }

    private static String hex(byte[] bytes) {
        return java.util.HexFormat.of().formatHex(bytes);
    }
}

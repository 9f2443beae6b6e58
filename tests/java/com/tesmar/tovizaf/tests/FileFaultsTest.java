package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * A database file under faults, each ending in a clear error with every committed change kept:
 * a process killed during its commits, the disk filling up, a file that cannot be written, files
 * that are no database of this library, and the file removed or replaced while open.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class FileFaultsTest {
    // Numbers of the database file's errors (zafclient/src/errors.h).
    static final int FILE_CANNOT_OPEN = 4060;
    static final int FILE_NOT_A_DATABASE = 4061;
    static final int FILE_NEWER_FORMAT = 4062;
    static final int FILE_BUSY = 4063;
    static final int FILE_CANNOT_WRITE = 4065;
    static final int FILE_GONE = 4067;

    private static final int KILL_ROUNDS = 5;
    // The busy timeout the build gives this test (ZAF_STANDIN_BUSY_TIMEOUT_MS).
    private static final int BUSY_TIMEOUT_MS = 1000;

    @TempDir Path folder;
    private final List<Path> mounts = new ArrayList<>();

    @AfterEach
    void unmount() {
        for (Path mount : mounts) {
            // Lazily, should a session of a failed test still hold a file there.
            if (!tool("umount", mount.toString()).ok()) tool("umount", "-l", mount.toString());
        }
    }

    private Path file() {
        return folder.resolve("shop.zafdb");
    }

    private static Session login(Path file) {
        return ClientDatabase.database().login(Login.of(file.toString(), "zafuser", "zafpass"));
    }

    @Test
    void everyCommitThatAnsweredIsFoundAfterAKillAndNoneHalf() {
        assertEquals(List.of("IntegerValue[value=0]", "committed"), FileProcess.run(file(),
                "left := Array new: 2. left at: 1 put: 0. Globals at: #left put: left."
                        + " right := {0}. Globals at: #right put: right. 0",
                "commit"));
        long seed = System.nanoTime();
        Random random = new Random(seed);
        long answered = 0;
        for (int round = 1; round <= KILL_ROUNDS; ++round) {
            int commits = 5 + random.nextInt(40);
            try (FileProcess child = FileProcess.start(file(), "stream")) {
                for (int i = 0; i < commits; ++i) assertEquals("committed " + ++answered, child.next());
                child.kill();  // most likely inside its next commit
                for (String line : child.unread()) assertEquals("committed " + ++answered, line);
            }
            List<String> found = FileProcess.run(file(), "left at: 1", "right at: 1", "(left at: 2) at: 1");
            String last = found.get(0);
            assertEquals(List.of(last, last, last), found, "round " + round + ": all of a commit or none (seed " + seed + ")");
            long value = Long.parseLong(last.replaceAll("\\D", ""));
            assertTrue(value == answered || value == answered + 1,
                    "round " + round + ": " + answered + " commits answered, the file holds " + value);
            answered = value;
        }
    }

    @Test
    void aCommitOnAFullDiskFailsAndTheSessionAbortsAndGoesOn() throws IOException {
        Path disk = mountTmpfs("full", "size=4m");
        Path file = disk.resolve("full.zafdb");
        try (Session session = login(file)) {
            for (int kept = 1; kept <= 2; ++kept) {
                session.execute("Globals at: #kept put: " + kept);
                session.commit();
            }
            // Made before the disk fills: making objects may take references through the file.
            session.execute("Globals at: #big put: (String new: 1000000). 0");
            Path filler = fill(disk);
            DatabaseException full = assertThrows(DatabaseException.class, session::commit);
            assertEquals(FILE_CANNOT_WRITE, full.number(), full.getMessage());
            assertEquals("error 4065: database file cannot be written: " + file + ": database or disk is full; abort to go on",
                    full.getMessage());
            session.abort();
            assertEquals(List.of(Value.of(2), Value.of(false)),
                    List.of(session.execute("kept"), session.execute("Globals includesKey: #big")));
            Files.delete(filler);
            session.execute("Globals at: #kept put: 3");
            session.commit();
        }
        assertEquals(List.of("IntegerValue[value=3]", "BooleanValue[value=false]"),
                FileProcess.run(file, "kept", "Globals includesKey: #big"));
    }

    @Test
    void aFileThatCannotBeWrittenIsReadAndACommitIsRefused() {
        Path disk = readOnlyFolder();
        Path file = disk.resolve("kept.zafdb");
        Map<String, String> before = contents(disk);
        try (Session session = login(file)) {
            assertEquals(Value.of(2), session.execute("kept"));
            session.execute("Globals at: #kept put: 3");
            DatabaseException refused = assertThrows(DatabaseException.class, session::commit);
            assertEquals(FILE_CANNOT_WRITE, refused.number(), refused.getMessage());
            assertEquals("error 4065: database file cannot be written: " + file
                    + ": attempt to write a readonly database; abort to go on", refused.getMessage());
            session.abort();
            assertEquals(Value.of(2), session.execute("kept"));
        }
        assertEquals(before, contents(disk));
    }

    /** A file that no session may write: on a read-only mount where the test may mount, else by its modes. */
    private Path readOnlyFolder() {
        Path disk = folder.resolve("kept");
        boolean root = "root".equals(System.getProperty("user.name"));
        if (root) {
            disk = mountTmpfs("kept", "size=4m");
        } else {
            mkdirs(disk);
        }
        assertEquals(List.of("IntegerValue[value=2]", "committed"),
                FileProcess.run(disk.resolve("kept.zafdb"), "Globals at: #kept put: 2", "commit"));
        if (root) {
            assertTrue(tool("mount", "-o", "remount,ro", disk.toString()).ok(), "remounting read-only");
        } else {
            for (Path each : list(disk)) assertTrue(each.toFile().setReadOnly(), "read-only: " + each);
            assertTrue(disk.toFile().setReadOnly(), "read-only: " + disk);
        }
        return disk;
    }

    /** A file that is no database of this library, and what login answers for it (PATH: its path). */
    record Refused(String name, Consumer<Path> make, int number, String message) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Refused> refusedFiles() {
        return Stream.of(
                new Refused("random bytes", path -> {
                    byte[] bytes = new byte[8192];
                    new Random(24).nextBytes(bytes);
                    write(path, bytes);
                }, FILE_NOT_A_DATABASE, "error 4061: not a database file of this library: PATH: file is not a database"),
                new Refused("a short text", path -> write(path, "shop\n".getBytes(StandardCharsets.UTF_8)),
                        FILE_NOT_A_DATABASE, "error 4061: not a database file of this library: PATH: file is not a database"),
                new Refused("a SQLite database of another application",
                        path -> sqlite(path, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');"),
                        FILE_NOT_A_DATABASE,
                        "error 4061: not a database file of this library: PATH: a SQLite database of another application"),
                new Refused("a folder", FileFaultsTest::mkdirs, FILE_CANNOT_OPEN,
                        "error 4060: database file cannot be opened: PATH: unable to open database file"),
                new Refused("a file of a newer format", path -> {
                    assertEquals(List.of("committed"), FileProcess.run(path, "commit"));
                    sqlite(path, "PRAGMA user_version = 4;");
                }, FILE_NEWER_FORMAT,
                        "error 4062: database file of a newer format: PATH: format 4, this library reads format 3 and older"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refusedFiles")
    void aFileOfAnotherKindIsRefusedAtLoginWithItsPathAndLeftAsItWas(Refused refused) {
        Path file = folder.resolve("theirs.db");
        refused.make().accept(file);
        Map<String, String> before = contents(folder);
        DatabaseException e = assertThrows(DatabaseException.class, () -> login(file).close());
        assertEquals(refused.number(), e.number(), e.getMessage());
        assertEquals(refused.message().replace("PATH", file.toString()), e.getMessage());
        assertEquals(before, contents(folder));
    }

    @Test
    void aCommitKeptWaitingTooLongByAnotherProcesssLockFailsAndGoesThroughOnceItIsFree() throws Exception {
        Path file = file();
        try (Session session = login(file)) {
            session.execute("Globals at: #kept put: 1");
            session.commit();
            session.execute("Globals at: #kept put: 2");
            Process holder = holdWriteLock(file);
            try {
                DatabaseException busy = assertThrows(DatabaseException.class, session::commit);
                assertEquals(FILE_BUSY, busy.number(), busy.getMessage());
                assertEquals("error 4063: database file is busy: " + file + ": another process held it for more than "
                        + BUSY_TIMEOUT_MS + " ms; nothing was written and the changes are kept: commit again, or abort to drop them",
                        busy.getMessage());
            } finally {
                holder.getOutputStream().close();
                assertTrue(holder.waitFor(1, TimeUnit.MINUTES), "the lock's holder did not end");
            }
            assertEquals(Value.of(2), session.execute("kept"), "the session keeps its change");
            session.commit();
        }
        assertEquals(List.of("IntegerValue[value=2]"), FileProcess.run(file, "kept"));
    }

    // Another program holding the file's write lock (Python's SQLite) until its input ends.
    static Process holdWriteLock(Path file) throws IOException {
        ProcessBuilder builder = new ProcessBuilder("python3", "-c", "import sqlite3, sys\n"
                + "c = sqlite3.connect(sys.argv[1], isolation_level=None)\nc.execute('BEGIN IMMEDIATE')\n"
                + "print('locked', flush=True)\nsys.stdin.read()\nc.execute('ROLLBACK')\nc.close()", file.toString())
                .redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");
        Process holder = builder.start();
        String said = new BufferedReader(new InputStreamReader(holder.getInputStream(), StandardCharsets.UTF_8)).readLine();
        assertEquals("locked", said);
        return holder;
    }

    @Test
    void aFileInAFolderThatDoesNotExistIsRefusedAtLoginAndNothingIsMade() {
        Path file = folder.resolve("missing").resolve("shop.zafdb");
        DatabaseException e = assertThrows(DatabaseException.class, () -> login(file).close());
        assertEquals("error 4060: database file cannot be opened: " + file + ": unable to open database file",
                e.getMessage());
        assertEquals(List.of(), list(folder));
        assertFalse(Files.exists(file.getParent()));
    }

    @Test
    void aFileRemovedWhileOpenIsAnErrorAndNoFileIsMadeInItsPlace() throws IOException {
        Path file = file();
        try (Session session = login(file)) {
            session.execute("Globals at: #kept put: 1");
            session.commit();
            Files.delete(file);
            session.execute("Globals at: #kept put: 2");
            DatabaseException gone = assertThrows(DatabaseException.class, session::commit);
            assertEquals(FILE_GONE, gone.number(), gone.getMessage());
            assertEquals("error 4067: database file was removed or replaced while open: " + file + "; abort to go on",
                    gone.getMessage());
            assertFalse(Files.exists(file), "a file made in its place");
        }
        assertFalse(Files.exists(file), "a file made in its place at logout");
    }

    @Test
    void aFileReplacedWhileOpenIsAnErrorAndTheNewFileIsLeftAsItWas() throws IOException {
        Path file = file();
        Path other = folder.resolve("other.zafdb");
        assertEquals(List.of("StringValue[text=other]", "committed"),
                FileProcess.run(other, "Globals at: #owner put: 'other'", "commit"));
        try (Session session = login(file)) {
            session.execute("Globals at: #owner put: 'mine'");
            session.commit();
            Files.move(other, file, StandardCopyOption.REPLACE_EXISTING);
            String replacement = bytes(file);
            session.execute("Globals at: #owner put: 'mine again'");
            DatabaseException gone = assertThrows(DatabaseException.class, session::commit);
            assertEquals(FILE_GONE, gone.number(), gone.getMessage());
            assertEquals("error 4067: database file was removed or replaced while open: " + file + "; abort to go on",
                    gone.getMessage());
            assertEquals(replacement, bytes(file));
        }
        assertEquals(List.of("StringValue[text=other]"), FileProcess.run(file, "owner"));
    }

    // A tmpfs of the given options mounted at a new folder, or the test skipped where it cannot mount.
    private Path mountTmpfs(String name, String options) {
        Path at = folder.resolve(name);
        mkdirs(at);
        Outcome mounted = tool("mount", "-t", "tmpfs", "-o", options, "tmpfs", at.toString());
        assumeTrue(mounted.ok(), "cannot mount a tmpfs here (it takes root): " + mounted.output());
        mounts.add(at);
        return at;
    }

    // Writes one file until the disk is full; answers it, to be removed to free the space.
    private static Path fill(Path disk) throws IOException {
        Path filler = disk.resolve("filler");
        byte[] block = new byte[64 * 1024];
        try (OutputStream out = Files.newOutputStream(filler)) {
            while (true) out.write(block);
        } catch (IOException e) {
            assertTrue(String.valueOf(e.getMessage()).contains("No space left"), e.toString());
        }
        return filler;
    }

    // Every file of a folder and its bytes, by name.
    static Map<String, String> contents(Path folder) {
        Map<String, String> contents = new TreeMap<>();
        for (Path each : list(folder)) contents.put(each.getFileName().toString(), bytes(each));
        return contents;
    }

    private static List<Path> list(Path folder) {
        try (Stream<Path> files = Files.list(folder)) {
            return files.filter(Files::isRegularFile).toList();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static String bytes(Path file) {
        try {
            return HexFormat.of().formatHex(Files.readAllBytes(file));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    private static void write(Path file, byte[] bytes) {
        try {
            Files.write(file, bytes);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    private static void mkdirs(Path folder) {
        try {
            Files.createDirectories(folder);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    // Another program writing a SQLite file: Python's own SQLite module.
    static void sqlite(Path file, String sql) {
        Outcome done = tool("python3", "-c", "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n"
                + "c.executescript(sys.argv[2])\nc.commit()\nc.close()", file.toString(), sql);
        assertTrue(done.ok(), done.output());
    }

    record Outcome(int status, String output) {
        boolean ok() {
            return status == 0;
        }
    }

    /** A system tool, without the sanitizer runtimes that a sanitizer build preloads into this JVM. */
    static Outcome tool(String... command) {
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");
        try {
            Process process = builder.start();
            process.getOutputStream().close();
            String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            assertTrue(process.waitFor(1, TimeUnit.MINUTES), String.join(" ", command) + " did not end");
            return new Outcome(process.exitValue(), output);
        } catch (IOException e) {
            return new Outcome(-1, e.toString());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IllegalStateException(e);
        }
    }
}

package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/**
 * A database file moved, or its log and index removed, while a child JVM's session has it open:
 * the session's next commit is refused saying what happened, its abort drops the change and it
 * reads on, and every commit it was answered before is in the file that holds it.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class FileMovedTest {
    private static final int COMMITS = 31;
    private static final String GONE = "! DatabaseFileException error 4067: database file was removed or replaced while open: ";

    @TempDir Path folder;

    private static Session login(Path file) {
        return ClientDatabase.database().login(Login.of(file.toString(), "zafuser", "zafpass"));
    }

    // The child's session commits COMMITS times, each setting kept to its number.
    private static void commitMany(FileProcess child) {
        List<String> expected = new ArrayList<>();
        List<String> answers = new ArrayList<>();
        for (int i = 1; i <= COMMITS; ++i) {
            expected.addAll(List.of("IntegerValue[value=" + i + "]", "committed"));
            answers.add(child.ask("Globals at: #kept put: " + i));
            answers.add(child.ask("commit"));
        }
        assertEquals(expected, answers);
    }

    private static void refusedAndReadsOn(FileProcess child, String refusal) {
        assertEquals(List.of("IntegerValue[value=99]", refusal, "aborted", "IntegerValue[value=" + COMMITS + "]",
                refusal.replace("; abort to go on", "") + "; abort to go on"),
                child.askAll("Globals at: #kept put: 99", "commit", "abort", "kept",
                        "Globals at: #kept put: 100. System commit"));
    }

    @Test
    void aFileRenamedWhileOpenRefusesTheNextCommitAndTheRenamedFileHoldsEveryAnsweredCommit() throws IOException {
        Path file = folder.resolve("shop.zafdb");
        Path renamed = folder.resolve("renamed.zafdb");
        try (FileProcess child = FileProcess.start(file, "lines")) {
            commitMany(child);
            Files.move(file, renamed);
            // Its log and index stay at the old name until its session finds out: no file is made there.
            DatabaseException orphans = assertThrows(DatabaseException.class, () -> login(file).close());
            assertEquals("error 4067: database file was removed or replaced while open: " + file
                    + ": no such file, but its log (-wal) or index (-shm) is there: it was moved or removed while"
                    + " open; put it back, or remove them once no process has it open", orphans.getMessage());
            assertFalse(Files.exists(file), "a file made at the old name");
            refusedAndReadsOn(child, GONE + file + "; abort to go on");
            // While the child still has it open: its log went into the renamed file, and the old
            // name is free for a new file.
            assertEquals(List.of("IntegerValue[value=" + COMMITS + "]"), FileProcess.run(renamed, "kept"));
            assertEquals(List.of("IntegerValue[value=0]"), FileProcess.run(file, "Globals size"));
            child.finish();
        }
        assertEquals(List.of("IntegerValue[value=" + COMMITS + "]"), FileProcess.run(renamed, "kept"));
    }

    @Test
    void aLogAndIndexRemovedWhileOpenRefuseTheNextCommitAndTheFileHoldsEveryAnsweredCommit() throws IOException {
        Path file = folder.resolve("shop.zafdb");
        try (FileProcess child = FileProcess.start(file, "lines")) {
            commitMany(child);
            Files.delete(folder.resolve("shop.zafdb-wal"));
            Files.delete(folder.resolve("shop.zafdb-shm"));
            refusedAndReadsOn(child, GONE + file + ": its log (-wal) was removed or replaced; abort to go on");
            // While the child still has it open: what its removed log held went into the file.
            assertEquals(List.of("IntegerValue[value=" + COMMITS + "]"), FileProcess.run(file, "kept"));
            child.finish();
        }
        assertEquals(List.of("IntegerValue[value=" + COMMITS + "]"), FileProcess.run(file, "kept"));
    }
}

package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.DatabaseFileException;
import com.tesmar.tovizaf.client.ErrorNumbers;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/**
 * A database file damaged behind the library's back, as a failing disk or a careless program
 * would: every read of a damaged object is an error that names it and the file, never other
 * data, and the objects around it still read.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class FileDamageTest {
    private static final String MISMATCH = "its stored image does not match its checksum";
    private static final String MALFORMED = "database disk image is malformed";
    // A SQLite file's page size lies at this offset of its header, big-endian.
    private static final int PAGE_SIZE_OFFSET = 16;
    // Large enough that no two of them share a page of the file.
    private static final int LARGE = 3000;

    @TempDir Path folder;

    private Path file() {
        return folder.resolve("shop.zafdb");
    }

    @Test
    void randomBytesWrittenInsideAStoredStringAreAnErrorNamingItAndOthersStillRead() throws IOException {
        String text = "a string the file keeps, ".repeat(12);
        List<String> made = FileProcess.run(file(), "Globals at: #note put: '" + text + "'. 0",
                "Globals at: #other put: 'other'. 0", "oop note", "commit");
        long note = Long.parseLong(made.get(2));
        long seed = System.nanoTime();
        byte[] noise = new byte[64];
        new Random(seed).nextBytes(noise);
        overwrite(file(), offsetOf(file(), text) + text.length() / 4, noise);
        try (Session session = ClientDatabase.login(file())) {
            for (String read : List.of("note", "note size", "note")) {
                DatabaseFileException damaged = assertThrows(DatabaseFileException.class, () -> session.execute(read),
                        read + " read other data (seed " + seed + ")");
                assertDamaged(note, MISMATCH, damaged);
            }
            assertEquals(Value.of("other"), session.execute("other"));
        }
    }

    @Test
    void aZeroedPageIsAnErrorForTheObjectOnItAndTheObjectsOnOtherPagesStillRead() throws IOException {
        // The element to be damaged is made last: its row then has a page of its own.
        String[] texts = {"a".repeat(LARGE), "b".repeat(LARGE), "c".repeat(LARGE)};
        List<String> made = FileProcess.run(file(), "list := Array new: 3. Globals at: #list put: list. 0",
                "list at: 1 put: '" + texts[0] + "'. list at: 3 put: '" + texts[2] + "'. 0",
                "list at: 2 put: '" + texts[1] + "'. 0", "oop list at: 2", "commit");
        long damagedOop = Long.parseLong(made.get(3));
        zeroPageOf(file(), offsetOf(file(), texts[1]));
        try (Session session = ClientDatabase.login(file())) {
            for (int round = 0; round < 2; ++round) {
                DatabaseFileException damaged =
                        assertThrows(DatabaseFileException.class, () -> session.execute("(list at: 2) size"));
                assertDamaged(damagedOop, MALFORMED, damaged);
                assertEquals(Value.of(LARGE), session.execute("(list at: 1) size"));
                assertEquals(Value.of(texts[2]), session.execute("list at: 3"));
            }
        }
    }

    @Test
    void aFileOfTheFormatBeforeChecksumsIsGivenThemWhenOpenedAndItsDamageIsFound() throws IOException {
        String text = "kept from before checksums, ".repeat(10);
        List<String> made = FileProcess.run(file(), "Globals at: #note put: '" + text + "'. 0", "oop note", "commit");
        long note = Long.parseLong(made.get(1));
        FileFaultsTest.sqlite(file(), "ALTER TABLE objects DROP COLUMN checksum; PRAGMA user_version = 1;");
        assertEquals(List.of("StringValue[text=" + text + "]"), FileProcess.run(file(), "note"));
        overwrite(file(), offsetOf(file(), text) + 1, "X".getBytes(StandardCharsets.US_ASCII));
        try (Session session = ClientDatabase.login(file())) {
            assertDamaged(note, MISMATCH, assertThrows(DatabaseFileException.class, () -> session.execute("note")));
        }
    }

    private void assertDamaged(long oop, String why, DatabaseFileException damaged) {
        assertEquals(ErrorNumbers.FILE_DAMAGED, damaged.number(), damaged.getMessage());
        assertEquals("error 4070: database file is damaged: " + file() + ": object " + oop + ": " + why,
                damaged.getMessage());
    }

    // Where text lies in the file, which must hold it once: the log holds nothing by then.
    private static long offsetOf(Path file, String text) throws IOException {
        Path log = Path.of(file + "-wal");
        assertTrue(!Files.exists(log) || Files.size(log) == 0, "the log still holds commits");
        byte[] bytes = Files.readAllBytes(file);
        byte[] wanted = text.getBytes(StandardCharsets.UTF_8);
        int found = -1;
        for (int at = 0; at + wanted.length <= bytes.length; ++at) {
            if (Arrays.equals(bytes, at, at + wanted.length, wanted, 0, wanted.length)) {
                assertEquals(-1, found, "the text is in the file twice");
                found = at;
            }
        }
        assertTrue(found >= 0, "the text is not in the file");
        return found;
    }

    private static void overwrite(Path file, long at, byte[] bytes) throws IOException {
        try (RandomAccessFile out = new RandomAccessFile(file.toFile(), "rw")) {
            out.seek(at);
            out.write(bytes);
        }
    }

    private static void zeroPageOf(Path file, long offset) throws IOException {
        int pageSize;
        try (RandomAccessFile in = new RandomAccessFile(file.toFile(), "r")) {
            in.seek(PAGE_SIZE_OFFSET);
            pageSize = in.readUnsignedShort();
        }
        overwrite(file, offset / pageSize * pageSize, new byte[pageSize]);
    }
}

package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/**
 * A database file shared by processes: what one JVM committed, the next finds after it ended;
 * two JVMs at once see each other's commits when they move on, conflict as two sessions do,
 * and hand out each other's changes. Every JVM here is a child of the test's
 * ({@link FileProcess}), each with a session of its own.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class FileDatabaseTest {
    private static final int INCREMENTS = 1000;
    private static final int LOGGED_COMMITS = 3000;
    private static final long LOG_BOUND = 4L << 20;
    // The counter, the named roots and the log of the last commits, with room to spare.
    private static final long FILE_BOUND = 1L << 20;
    private static final Pattern BLOCK = Pattern.compile("```\\w+\\n(.*?)```", Pattern.DOTALL);
    private static final Pattern COUNTED = Pattern.compile("counted, (\\d+) conflicts");

    @TempDir Path folder;

    private Path file() {
        return folder.resolve("shop.zafdb");
    }

    @Test
    void whatOneProcessCommittedTheNextFindsAndNothingElse() {
        assertEquals(List.of("StringValue[text=made]", "IntegerValue[value=3]", "IntegerValue[value=1]", "committed",
                "IntegerValue[value=2]", "aborted", "IntegerValue[value=4]"),
                FileProcess.run(file(),
                        "shop := Array new: 2. shop at: 1 put: 'apples'. shop at: 2 put: (Array new: 1)."
                                + " Globals at: #shop put: shop. 'made'",
                        "(shop at: 2) at: 1 put: 3",
                        "Globals at: #visits put: 1",
                        "commit",
                        "shop at: 1 put: 'pears'. Globals at: #lost put: 1. Globals at: #visits put: 2",
                        "abort",
                        // Left uncommitted when the process ends.
                        "Globals at: #unsaved put: 3. (shop at: 2) at: 1 put: 4"));
        assertEquals(List.of("StringValue[text=apples]", "IntegerValue[value=3]", "IntegerValue[value=1]",
                "BooleanValue[value=false]", "BooleanValue[value=false]", "IntegerValue[value=2]"),
                FileProcess.run(file(), "shop at: 1", "(shop at: 2) at: 1", "visits", "Globals includesKey: #lost",
                        "Globals includesKey: #unsaved", "Globals size"));
    }

    /** docs/java.md's database file example, run twice in one folder: each run prints what the page shows. */
    @Test
    void theJavaPagesFileExampleFindsOnItsSecondRunWhatTheFirstCommitted() throws Exception {
        String page = Files.readString(Path.of(System.getProperty("tovizaf.docs.page")), StandardCharsets.UTF_8);
        Matcher blocks = BLOCK.matcher(page.substring(page.indexOf("### A database file")));
        List<String> shown = new ArrayList<>();
        for (int i = 0; i < 3 && blocks.find(); ++i) shown.add(blocks.group(1));
        assertEquals(3, shown.size(), "the section shows the program and what its two runs print");
        Matcher name = Pattern.compile("public final class (\\w+)").matcher(shown.get(0));
        assertTrue(name.find(), shown.get(0));
        List<String> command = FileProcess.javaCommand(System.getProperty("tovizaf.docs.classpath"),
                "com.tesmar.tovizaf.examples." + name.group(1));
        for (String printed : shown.subList(1, 3)) {
            Process run = new ProcessBuilder(command).directory(folder.toFile()).redirectErrorStream(true).start();
            String output = new String(run.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            assertTrue(run.waitFor(2, TimeUnit.MINUTES), "the example did not end");
            System.out.print(output);  // ctest fails on a JVM warning in it too
            assertEquals(printed, output);
            assertEquals(0, run.exitValue());
        }
    }

    @Test
    void aFileNamedByARelativePathIsTheSameFile() {
        Path relative = Path.of("").toAbsolutePath().relativize(file());
        assertTrue(relative.toString().contains("/"), "a path to " + relative);
        assertEquals(List.of("IntegerValue[value=7]", "committed"),
                FileProcess.run(relative, "Globals at: #seven put: 7", "commit"));
        assertEquals(List.of("IntegerValue[value=7]"), FileProcess.run(file(), "seven"));
    }

    @Test
    void twoProcessesEachAddingAThousandToOneCounterReachTwoThousand() {
        assertEquals(List.of("IntegerValue[value=0]", "committed"),
                FileProcess.run(file(), "Globals at: #counter put: 0", "commit"));
        long started = System.nanoTime();
        int conflicts = 0;
        try (FileProcess one = FileProcess.start(file(), "count", String.valueOf(INCREMENTS));
                FileProcess two = FileProcess.start(file(), "count", String.valueOf(INCREMENTS))) {
            assertEquals("ready", one.next());
            assertEquals("ready", two.next());
            one.send("go");
            two.send("go");
            for (FileProcess child : List.of(one, two)) {
                String counted = child.next();
                Matcher matcher = COUNTED.matcher(counted);
                assertTrue(matcher.matches(), counted);
                conflicts += Integer.parseInt(matcher.group(1));
                child.finish();
            }
        }
        System.out.printf("2 x %d increments in %d ms, %d conflicts retried%n", INCREMENTS,
                TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started), conflicts);
        assertEquals(List.of("IntegerValue[value=" + 2 * INCREMENTS + "]"), FileProcess.run(file(), "counter"));
        assertTrue(conflicts >= 1, "both added to the counter as they found it first: one of them retried");
    }

    /**
     * One JVM commits 3,000 times while another's session stays open without committing: the open
     * session still reads the commit it began at, and the log never holds more than its bound,
     * since no view holds the file's log.
     */
    @Test
    void theLogStaysWithinItsBoundWhileAnotherProcessKeepsASessionOpen() throws Exception {
        assertEquals(List.of("IntegerValue[value=0]", "committed"),
                FileProcess.run(file(), "Globals at: #counter put: 0", "commit"));
        Path log = folder.resolve("shop.zafdb-wal");
        try (FileProcess idle = FileProcess.start(file(), "lines")) {
            assertEquals("IntegerValue[value=7]", idle.ask("3 + 4"));
            long started = System.nanoTime();
            try (FileProcess busy = FileProcess.start(file(), "count", String.valueOf(LOGGED_COMMITS))) {
                assertEquals("ready", busy.next());
                busy.send("go");
                assertEquals("counted, 0 conflicts", busy.next());
                busy.finish();
            }
            System.out.printf("%d commits beside an open session in %d ms: log %d bytes, file %d bytes%n",
                    LOGGED_COMMITS, TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started), Files.size(log),
                    Files.size(file()));
            // The log is as long as it ever was: it is cut only when it starts again.
            assertTrue(Files.size(log) < LOG_BOUND, "log of " + Files.size(log) + " bytes");
            assertTrue(Files.size(file()) < FILE_BOUND, "file of " + Files.size(file()) + " bytes");
            assertEquals(List.of("IntegerValue[value=0]", "aborted", "IntegerValue[value=" + LOGGED_COMMITS + "]"),
                    idle.askAll("counter", "abort", "counter"));
            idle.finish();
        }
    }

    @Test
    void objectsMadeInTwoProcessesAtOnceHaveReferencesOfTheirOwn() {
        assertEquals(List.of("IntegerValue[value=0]", "committed"),
                FileProcess.run(file(), "Globals at: #mine put: {nil}. Globals at: #yours put: {nil}. 0", "commit"));
        String made;
        String other;
        try (FileProcess alice = FileProcess.start(file(), "lines");
                FileProcess bob = FileProcess.start(file(), "lines")) {
            // Both make their objects before either commits.
            made = alice.ask("oop a := {'alice'}. mine at: 1 put: a. a");
            other = bob.ask("oop b := {'bob'}. yours at: 1 put: b. b");
            assertEquals(List.of("committed", "committed"), List.of(alice.ask("commit"), bob.ask("commit")));
            alice.finish();
            bob.finish();
        }
        assertNotEquals(made, other);
        assertEquals(List.of(made, other, "StringValue[text=alice]", "StringValue[text=bob]"), FileProcess.run(file(),
                "oop mine at: 1", "oop yours at: 1", "(mine at: 1) at: 1", "(yours at: 1) at: 1"));
    }

    @Test
    void eachProcessSeesTheOthersCommitsFromItsNextCommitOrAbort() {
        assertEquals(List.of("committed"), FileProcess.run(file(), "commit"));
        try (FileProcess alice = FileProcess.start(file(), "lines");
                FileProcess bob = FileProcess.start(file(), "lines")) {
            assertEquals("BooleanValue[value=false]", bob.ask("Globals includesKey: #note"));
            assertEquals(List.of("StringValue[text=one]", "committed"),
                    alice.askAll("Globals at: #note put: 'one'", "commit"));
            assertEquals("BooleanValue[value=false]", bob.ask("Globals includesKey: #note"), "before bob moves on");
            assertEquals(List.of("aborted", "StringValue[text=one]"), bob.askAll("abort", "note"));
            assertEquals(List.of("IntegerValue[value=2]", "committed"), bob.askAll("Globals at: #reply put: 2", "commit"));
            assertEquals("BooleanValue[value=false]", alice.ask("Globals includesKey: #reply"));
            assertEquals(List.of("committed", "IntegerValue[value=2]"), alice.askAll("commit", "reply"));
            alice.finish();
            bob.finish();
        }
    }

    @Test
    void aChangeBothProcessesMadeIsRefusedToTheLaterCommitAsBetweenSessions() {
        assertEquals(List.of("IntegerValue[value=0]", "committed"),
                FileProcess.run(file(), "Globals at: #box put: {0}. 0", "commit"));
        try (FileProcess alice = FileProcess.start(file(), "lines");
                FileProcess bob = FileProcess.start(file(), "lines")) {
            String box = alice.ask("oop box");
            assertEquals(box, bob.ask("oop box"), "one object, one reference in every process");
            assertEquals("IntegerValue[value=1]", alice.ask("box at: 1 put: 1"));
            assertEquals("IntegerValue[value=2]", bob.ask("box at: 1 put: 2"));
            assertEquals("committed", alice.ask("commit"));
            assertEquals("! CommitConflictException error 4040: commit conflict: another session committed a change to "
                    + box + "; abort to go on", bob.ask("commit"));
            assertEquals(List.of("aborted", "IntegerValue[value=1]", "IntegerValue[value=3]", "committed"),
                    bob.askAll("abort", "box at: 1", "box at: 1 put: (box at: 1) + 2", "commit"));
            assertEquals(List.of("aborted", "IntegerValue[value=3]"), alice.askAll("abort", "box at: 1"));
            alice.finish();
            bob.finish();
        }
    }

    @Test
    void aProcessIsHandedOutTheObjectsItReadThatTheOtherChanged() {
        assertEquals(List.of("IntegerValue[value=0]", "committed"),
                FileProcess.run(file(), "Globals at: #box put: {0}. Globals at: #other put: {0}. 0", "commit"));
        try (FileProcess alice = FileProcess.start(file(), "lines");
                FileProcess bob = FileProcess.start(file(), "lines")) {
            String box = bob.ask("oop box");
            assertEquals(List.of("IntegerValue[value=0]", "[]"), bob.askAll("box at: 1", "changed"));
            assertEquals(List.of("IntegerValue[value=5]", "IntegerValue[value=5]", "committed"),
                    alice.askAll("box at: 1 put: 5", "other at: 1 put: 5", "commit"));
            assertEquals("[]", bob.ask("changed"), "nothing before bob moves on");
            assertEquals(List.of("aborted", "[" + box + "]", "[]"), bob.askAll("abort", "changed", "changed"),
                    "the object bob read, once; not the one he never saw");
            assertEquals(List.of("IntegerValue[value=6]", "committed"), alice.askAll("box at: 1 put: 6", "commit"));
            assertEquals(List.of("committed", "[" + box + "]", "IntegerValue[value=6]"),
                    bob.askAll("commit", "changed", "box at: 1"), "after a commit of bob's own");
            alice.finish();
            bob.finish();
        }
    }
}

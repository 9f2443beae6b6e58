package com.tesmar.tovizaf;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.tesmar.tovizaf.NativeLoader.Platform;
import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributeView;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipInputStream;
import java.util.zip.ZipOutputStream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * ToviZafInterface.loadLibrary() as a client meets it: each case runs {@link LoaderProbe} in a
 * JVM of its own (this JVM's, with -Xcheck:jni), with tovizaf.jar on its class path and no
 * java.library.path unless the case is about it, and a java.io.tmpdir of its own to watch.
 * The build passes the jar of the classes alone (tovizaf.test.classesJar) and the folder of
 * this JVM's pair (tovizaf.test.libraryDir).
 */
class NativeLoaderTest {
    private static final long CHILD_TIMEOUT_SECONDS = 120;
    /** Older than the age below which a folder of an ended VM is left alone. */
    private static final FileTime OLD = FileTime.from(Instant.now().minus(NativeLoader.ABANDONED_AFTER.multipliedBy(2)));
    private static final Path JAR = codeSource(ToviZafInterface.class);
    private static final Path PROBE = codeSource(LoaderProbe.class);
    private static final Platform PLATFORM = Platform.of(System.getProperty("os.name"), System.getProperty("os.arch"));

    @TempDir Path work;

    /** What a probe printed and how it ended. */
    private record Outcome(int status, List<String> lines) {
        List<String> starting(String prefix) {
            return lines.stream().filter(l -> l.startsWith(prefix)).map(l -> l.substring(prefix.length()))
                    .collect(Collectors.toList());
        }

        String error() {
            List<String> errors = starting("error ");
            assertEquals(1, errors.size(), () -> "one error line expected: " + lines);
            return errors.get(0);
        }

        List<Path> loaded() {
            return starting("loaded ").stream().map(Path::of).collect(Collectors.toList());
        }
    }

    private static Path codeSource(Class<?> type) {
        try {
            return Path.of(type.getProtectionDomain().getCodeSource().getLocation().toURI());
        } catch (java.net.URISyntaxException e) {
            throw new AssertionError(e);
        }
    }

    private static String classPath(Path... entries) {
        return Stream.of(entries).map(Path::toString).collect(Collectors.joining(File.pathSeparator));
    }

    private static List<String> probeCommand(Path tmp, String classPath, List<String> options, String... args) {
        return command(LoaderProbe.class, tmp, classPath, options, args);
    }

    private static List<String> command(Class<?> main, Path tmp, String classPath, List<String> options,
            String... args) {
        List<String> command = new ArrayList<>();
        command.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        command.add("-Xcheck:jni");
        command.add("-Djava.io.tmpdir=" + tmp);
        command.addAll(options);
        command.addAll(List.of("-cp", classPath, main.getName()));
        command.addAll(List.of(args));
        return command;
    }

    /** Runs the probe to its end; its output goes to this test's too, where a JVM warning fails it. */
    private Outcome probe(Path tmp, String classPath, String... options) throws Exception {
        return run(probeCommand(tmp, classPath, List.of(options)));
    }

    private Outcome run(List<String> command) throws Exception {
        return run(command, null);
    }

    private Outcome run(List<String> command, Path directory) throws Exception {
        Process process = new ProcessBuilder(command).directory(directory == null ? null : directory.toFile())
                .redirectErrorStream(true).start();
        process.getOutputStream().close();
        List<String> lines;
        try (BufferedReader out = new BufferedReader(
                new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
            lines = out.lines().collect(Collectors.toList());
        }
        assertTrue(process.waitFor(CHILD_TIMEOUT_SECONDS, TimeUnit.SECONDS), "probe did not end");
        lines.forEach(line -> System.out.println("  | " + line));
        for (String line : lines) assertFalse(line.contains("WARNING"), () -> "the JVM warned: " + line);
        return new Outcome(process.exitValue(), lines);
    }

    /** A system tool, without the sanitizer runtimes a sanitizer build preloads into this JVM. */
    private static ProcessBuilder tool(String... command) {
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().remove("LD_PRELOAD");
        return builder;
    }

    private static int run(String... command) throws IOException, InterruptedException {
        Process process = tool(command).start();
        process.getInputStream().transferTo(System.out);
        return process.waitFor();
    }

    /** Makes an entry (a link itself, not what it names) older than what a load leaves alone. */
    private static void age(Path entry) throws IOException {
        Files.getFileAttributeView(entry, BasicFileAttributeView.class, LinkOption.NOFOLLOW_LINKS).setTimes(OLD, null, null);
    }

    private Path folder(String name) throws IOException {
        return Files.createDirectories(work.resolve(name));
    }

    private static List<String> entries(Path folder) throws IOException {
        try (Stream<Path> list = Files.list(folder)) {
            return list.map(p -> p.getFileName().toString()).sorted().collect(Collectors.toList());
        }
    }

    private static void assertLoadedFromPrivateFolder(Outcome outcome, Path base) throws IOException {
        assertEquals(0, outcome.status(), () -> "probe failed: " + outcome.lines());
        assertEquals(List.of("7"), outcome.starting("result "));
        List<Path> loaded = outcome.loaded();
        assertEquals(LoaderProbe.LOAD_FAILED, loaded.size(), () -> "two libraries mapped once each: " + loaded);
        Path folder = loaded.get(0).getParent();
        assertEquals(folder, loaded.get(1).getParent());
        assertEquals(base.toRealPath(), folder.getParent());
        String pid = outcome.starting("pid ").get(0);
        assertTrue(folder.getFileName().toString().matches(Pattern.quote(NativeLoader.FOLDER_PREFIX + pid + "-") + "\\d+"),
                () -> "folder named by its process: " + folder);
        assertEquals(List.of(PLATFORM.fileName(NativeLoader.BRIDGE), PLATFORM.fileName(NativeLoader.CLIENT)),
                loaded.stream().map(p -> p.getFileName().toString()).sorted().collect(Collectors.toList()));
        assertEquals(List.of(folder + " rwx------"), outcome.starting("folder "));
    }

    @Test
    void jarAloneLoadsItsNativesFromAPrivateFolderRemovedAtExit() throws Exception {
        Path alone = folder("alone");
        Files.copy(JAR, alone.resolve("tovizaf.jar"));
        Path tmp = folder("tmp");
        Outcome outcome = probe(tmp, classPath(alone.resolve("tovizaf.jar"), PROBE));
        assertLoadedFromPrivateFolder(outcome, tmp);
        assertEquals(List.of(), entries(tmp), "removed at exit");
        assertEquals(List.of("tovizaf.jar"), entries(alone));
    }

    @Test
    void extractionFolderPropertyNamesWhereTheFolderIsMade() throws Exception {
        Path tmp = folder("tmp");
        Path chosen = work.resolve("chosen").resolve("not-yet-made");
        Outcome outcome = probe(tmp, classPath(JAR, PROBE), "-Dtovizaf.natives.dir=" + chosen);
        assertLoadedFromPrivateFolder(outcome, chosen);
        assertEquals(List.of(), entries(chosen), "removed at exit");
        assertEquals(List.of(), entries(tmp), "java.io.tmpdir untouched");
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"a file", "a folder below a file", "a read-only folder"})
    void unusableExtractionFolderIsNamedWithTheProperty(String kind) throws Exception {
        Path file = Files.writeString(work.resolve("plain-file"), "not a folder");
        Path unusable = switch (kind) {
            case "a file" -> file;
            case "a folder below a file" -> file.resolve("below");
            default -> {
                Path readOnly = folder("read-only");
                Files.setPosixFilePermissions(readOnly, PosixFilePermissions.fromString("r-x------"));
                assumeFalse(Files.isWritable(readOnly), "this user writes into read-only folders (root)");
                yield readOnly;
            }
        };
        Path tmp = folder("tmp");
        Outcome outcome = probe(tmp, classPath(JAR, PROBE), "-Dtovizaf.natives.dir=" + unusable);
        assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
        String error = outcome.error();
        assertTrue(error.contains("cannot make a private folder for the natives in " + unusable
                + " (named by -Dtovizaf.natives.dir)"), error);
        assertEquals(List.of(), entries(tmp));
    }

    /** tovizaf.jar's entries, read once: the sanitizers' instrumented libraries take seconds to inflate. */
    private static Map<String, byte[]> original;

    private static synchronized Map<String, byte[]> originalEntries() throws IOException {
        if (original == null) original = Collections.unmodifiableMap(entriesOf(JAR));
        return original;
    }

    /** The jar's entries, in order. */
    private static Map<String, byte[]> entriesOf(Path jar) throws IOException {
        Map<String, byte[]> entries = new LinkedHashMap<>();
        try (ZipInputStream in = new ZipInputStream(Files.newInputStream(jar))) {
            for (ZipEntry entry; (entry = in.getNextEntry()) != null; ) entries.put(entry.getName(), in.readAllBytes());
        }
        return entries;
    }

    /**
     * A copy of tovizaf.jar with the given entries replaced (null removes one). Unless the
     * checksums are among them, they are made anew for what the copy holds, as the build would.
     */
    private Path jarWith(Map<String, byte[]> replaced) throws IOException {
        Map<String, byte[]> entries = new LinkedHashMap<>(originalEntries());
        entries.putAll(replaced);
        String sums = PLATFORM.checksums();
        if (!replaced.containsKey(sums)) {
            StringBuilder text = new StringBuilder();
            for (String library : List.of(NativeLoader.CLIENT, NativeLoader.BRIDGE)) {
                text.append(NativesCheck.sha256(entries.get(PLATFORM.resource(library)))).append("  ")
                        .append(PLATFORM.fileName(library)).append('\n');
            }
            entries.put(sums, text.toString().getBytes(StandardCharsets.UTF_8));
        }
        Path jar = Files.createDirectories(work.resolve("changed")).resolve("tovizaf.jar");
        try (ZipOutputStream out = new ZipOutputStream(Files.newOutputStream(jar))) {
            for (Map.Entry<String, byte[]> entry : entries.entrySet()) {
                if (entry.getValue() == null) continue;
                out.putNextEntry(stored(entry.getKey(), entry.getValue()));
                out.write(entry.getValue());
                out.closeEntry();
            }
        }
        return jar;
    }

    /**
     * An entry kept as it is, not deflated: the deflater takes a whole library through JNI once
     * per step of 512 bytes, which -Xcheck:jni copies each time (minutes for the sanitizers'
     * libraries). The loader reads either alike.
     */
    private static ZipEntry stored(String name, byte[] bytes) {
        ZipEntry entry = new ZipEntry(name);
        entry.setMethod(ZipEntry.STORED);
        entry.setSize(bytes.length);
        entry.setCompressedSize(bytes.length);
        CRC32 crc = new CRC32();
        crc.update(bytes);
        entry.setCrc(crc.getValue());
        return entry;
    }

    /** The bytes with one text replaced by another of its length, which must be there. */
    private static byte[] patched(byte[] bytes, String from, String to) {
        byte[] old = from.getBytes(StandardCharsets.US_ASCII);
        byte[] replacement = to.getBytes(StandardCharsets.US_ASCII);
        assertEquals(old.length, replacement.length);
        byte[] result = bytes.clone();
        for (int at = 0; at + old.length <= result.length; at++) {
            if (Arrays.equals(result, at, at + old.length, old, 0, old.length)) {
                System.arraycopy(replacement, 0, result, at, replacement.length);
                return result;
            }
        }
        throw new AssertionError("no " + from);
    }

    private static byte[] bridge() throws IOException {
        return originalEntries().get(PLATFORM.resource(NativeLoader.BRIDGE));
    }

    @Test
    void libraryThatDoesNotLoadIsNamedWithoutTheNoexecAdvice() throws Exception {
        byte[] notALibrary = "not a library".getBytes(StandardCharsets.UTF_8);
        // The client library is loaded first; the bridge stays the build's, whose version is checked before.
        Path jar = jarWith(Map.of(PLATFORM.resource(NativeLoader.CLIENT), notALibrary));
        Path tmp = folder("tmp");
        Outcome outcome = probe(tmp, classPath(jar, PROBE));
        assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
        String error = outcome.error();
        Matcher what = Pattern.compile("cannot load (\\S+), extracted from " + Pattern.quote(jar.toString()) + ": ")
                .matcher(error);
        assertTrue(what.find(), error);
        assertEquals(PLATFORM.fileName(NativeLoader.CLIENT), Path.of(what.group(1)).getFileName().toString(),
                "the client library is loaded first");
        assertFalse(error.contains("noexec") || error.contains(NativeLoader.DIR_PROPERTY),
                () -> "the folder can map libraries: " + error);
        assertEquals(List.of(), outcome.starting("left "), "a failed load removes what it extracted");
    }

    /** Folder and jar names that URLs and file names treat specially. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"bang!", "#hash", "per%20cent", "a blank", "n\u00f6n-asc\u00efi-\u03a9"})
    void oddFolderAndJarNamesLoad(String name) throws Exception {
        Path odd = folder(name);
        Path jar = odd.resolve(name + ".jar");
        Files.copy(JAR, jar);
        Path tmp = folder("tmp");
        Path dir = odd.resolve("natives " + name);
        Outcome outcome = probe(tmp, classPath(jar, PROBE), "-Dtovizaf.natives.dir=" + dir);
        assertLoadedFromPrivateFolder(outcome, dir);
        assertEquals(List.of(), entries(dir), "removed at exit");
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"-Dtovizaf.natives.dir", "-Djava.io.tmpdir"})
    void relativeFoldersAreTheWorkingDirectorys(String property) throws Exception {
        Path workingDirectory = folder("working");
        List<String> command = probeCommand(folder("tmp"), classPath(JAR, PROBE), List.of(property + "=rel/folder"));
        Outcome outcome = run(command, workingDirectory);
        assertLoadedFromPrivateFolder(outcome, workingDirectory.resolve("rel/folder"));
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"a wrong checksum", "no checksums", "the bridge not listed"})
    void extractedFilesAreCheckedAgainstTheBuildsChecksums(String kind) throws Exception {
        String sums = PLATFORM.checksums();
        Map<String, byte[]> original = originalEntries();
        String client = PLATFORM.fileName(NativeLoader.CLIENT);
        String bridge = PLATFORM.fileName(NativeLoader.BRIDGE);
        String clientLine = NativesCheck.sha256(original.get(PLATFORM.resource(NativeLoader.CLIENT))) + "  " + client
                + "\n";
        boolean unlisted = kind.equals("the bridge not listed");
        byte[] wrong = (clientLine + (unlisted ? "" : "0".repeat(64) + "  " + bridge + "\n"))
                .getBytes(StandardCharsets.UTF_8);
        Map<String, byte[]> replaced = new HashMap<>();
        replaced.put(sums, kind.equals("no checksums") ? null : wrong);
        Path jar = jarWith(replaced);
        Path tmp = folder("tmp");
        Outcome outcome = probe(tmp, classPath(jar, PROBE));
        assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
        if (kind.equals("no checksums")) {
            assertEquals("tovizaf: " + jar + " carries no checksums of its " + PLATFORM.folder + " natives (" + sums
                    + "): it was not packed by the tovizaf313 build, and its natives are not loaded", outcome.error());
        } else {
            Pattern expected = Pattern.compile(Pattern.quote("tovizaf: " + tmp.toRealPath() + "/") + "tovizaf-natives-\\d+-\\d+/"
                    + Pattern.quote(bridge + ", extracted from " + jar + ", is not the file the build packed: its SHA-256"
                    + " is " + NativesCheck.sha256(original.get(PLATFORM.resource(NativeLoader.BRIDGE))) + ", " + sums
                    + " says " + (unlisted ? "nothing of " + bridge : "0".repeat(64)) + ". The jar was changed after"
                    + " its build, or the file after its extraction"));
            assertTrue(expected.matcher(outcome.error()).matches(), outcome.error());
        }
        assertEquals(List.of(), outcome.starting("loaded "), "nothing mapped");
        assertEquals(List.of(), entries(tmp), "nothing left");
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"embedded", "system"})
    void bridgeOfAnotherVersionIsRefusedNamingBoth(String setting) throws Exception {
        String mark = NativesCheck.VERSION_MARK + "3.1.3";
        byte[] other = patched(bridge(), mark, NativesCheck.VERSION_MARK + "9.8.7");
        byte[] none = patched(bridge(), mark, "x".repeat(mark.length()));
        Path libraryDir = Path.of(System.getProperty("tovizaf.test.libraryDir"));
        for (byte[] bridge : List.of(other, none)) {
            List<String> options = new ArrayList<>();
            Path jar;
            Path file;
            if (setting.equals("system")) {
                // The build's own client library beside a changed copy of its bridge.
                Path folder = Files.createDirectories(work.resolve("system-" + (bridge == other ? "other" : "none")));
                Files.copy(libraryDir.resolve(PLATFORM.fileName(NativeLoader.CLIENT)),
                        folder.resolve(PLATFORM.fileName(NativeLoader.CLIENT)));
                file = folder.resolve(PLATFORM.fileName(NativeLoader.BRIDGE));
                Files.write(file, patched(Files.readAllBytes(libraryDir.resolve(PLATFORM.fileName(NativeLoader.BRIDGE))),
                        mark, bridge == other ? NativesCheck.VERSION_MARK + "9.8.7" : "x".repeat(mark.length())));
                options.addAll(List.of("-Dtovizaf.natives=system", "-Djava.library.path=" + folder));
                jar = JAR;
            } else {
                jar = jarWith(Map.of(PLATFORM.resource(NativeLoader.BRIDGE), bridge));
                file = null;
            }
            Outcome outcome = probe(folder("tmp"), classPath(jar, PROBE), options.toArray(new String[0]));
            assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
            String error = outcome.error();
            String what = bridge == other ? " is the bridge of version 9.8.7"
                    : " carries no version of tovizaf313's natives (a bridge built before 3.1.3, or no bridge)";
            String tail = what + ", and the classes in " + jar + " are version 3.1.3: load the natives of the classes'"
                    + " own build" + (file == null ? "" : " (or leave -Dtovizaf.natives out to load those tovizaf.jar carries)");
            assertTrue(error.endsWith(tail), () -> "no [" + tail + "] in: " + error);
            if (file != null) assertEquals("tovizaf: " + file + tail, error);
            assertEquals(List.of(), outcome.starting("loaded "));
        }
    }

    @Test
    void noexecTemporaryFolderFailsWithTheWayOut() throws Exception {
        Path noexec = folder("noexec");
        assumeTrue(run("mount", "-t", "tmpfs", "-o", "noexec,size=64m", "tmpfs", noexec.toString()) == 0,
                "mounting a noexec file system needs root with CAP_SYS_ADMIN");
        try {
            Outcome failed = probe(noexec, classPath(JAR, PROBE));
            assertEquals(LoaderProbe.LOAD_FAILED, failed.status());
            String error = failed.error();
            assertTrue(error.contains("failed to map segment from shared object"), error);
            assertTrue(error.endsWith(". " + noexec + " cannot map libraries (a file system mounted noexec): name a"
                    + " folder that can with -Dtovizaf.natives.dir=<folder>"), error);
            assertEquals(List.of(), failed.starting("left "));

            Path exec = folder("exec");
            assertLoadedFromPrivateFolder(probe(noexec, classPath(JAR, PROBE), "-Dtovizaf.natives.dir=" + exec), exec);
        } finally {
            assertEquals(0, run("umount", noexec.toString()));
        }
    }

    @Test
    void systemSettingLoadsBothFromTheLibraryPath() throws Exception {
        Path libraryDir = Path.of(System.getProperty("tovizaf.test.libraryDir"));
        Path tmp = folder("tmp");
        Outcome outcome = probe(tmp, classPath(JAR, PROBE), "-Dtovizaf.natives=system",
                "-Djava.library.path=" + libraryDir);
        assertEquals(0, outcome.status(), () -> "probe failed: " + outcome.lines());
        assertEquals(List.of("7"), outcome.starting("result "));
        assertEquals(List.of(libraryDir.resolve(PLATFORM.fileName(NativeLoader.BRIDGE)).toRealPath(),
                             libraryDir.resolve(PLATFORM.fileName(NativeLoader.CLIENT)).toRealPath()),
                outcome.loaded().stream().sorted().collect(Collectors.toList()));
        assertEquals(List.of(), outcome.starting("folder "));

        Outcome missing = probe(tmp, classPath(JAR, PROBE), "-Dtovizaf.natives=system",
                "-Djava.library.path=" + folder("empty"));
        assertEquals(LoaderProbe.LOAD_FAILED, missing.status());
        String error = missing.error();
        assertTrue(error.startsWith("tovizaf: -Dtovizaf.natives=system loads "
                + System.mapLibraryName(NativeLoader.CLIENT) + " from java.library.path (" + work.resolve("empty")
                + "): "), error);
        assertEquals(List.of(), entries(tmp), "nothing extracted");
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"embedded", "system"})
    void secondClassLoaderIsRefusedNamingTheFirst(String setting) throws Exception {
        Path libraryDir = Path.of(System.getProperty("tovizaf.test.libraryDir"));
        Path tmp = folder("tmp");
        Outcome outcome = run(command(TwoLoadersProbe.class, tmp, PROBE.toString(),
                List.of("-Dtovizaf.natives=" + setting, "-Djava.library.path=" + libraryDir),
                JAR.toString(), PROBE.toString()));
        assertEquals(0, outcome.status(), () -> "probe failed: " + outcome.lines());
        List<String> loaded = outcome.starting("loaded first ");
        String winner = loaded.isEmpty() ? "second" : "first";
        String loser = loaded.isEmpty() ? "first" : "second";
        assertEquals(List.of("7"), outcome.starting("loaded " + winner + " "), () -> "one loader ran: " + outcome.lines());
        String from = setting.equals("system") ? "java.library.path" : JAR.toString();
        Pattern refusal = Pattern.compile(Pattern.quote("tovizaf: the natives are already loaded in this process, by the"
                + " class loader \"" + winner + "\" (java.net.URLClassLoader@") + "\\p{XDigit}+"
                + Pattern.quote(") from " + from + "; the class loader \"" + loser + "\" (java.net.URLClassLoader@")
                + "\\p{XDigit}+" + Pattern.quote(") cannot load a second copy, which would share the process's one"
                + " client library with the first. Load the classes of com.tesmar.tovizaf through one class loader"
                + " that both use, such as a common parent"));
        List<String> refused = outcome.starting("refused " + loser + " ");
        assertEquals(1, refused.size(), () -> "the other refused: " + outcome.lines());
        assertTrue(refusal.matcher(refused.get(0)).matches(), refused.get(0));
        List<Path> files = outcome.starting("mapped ").stream().map(Path::of).collect(Collectors.toList());
        assertEquals(List.of(PLATFORM.fileName(NativeLoader.BRIDGE), PLATFORM.fileName(NativeLoader.CLIENT)),
                files.stream().map(p -> p.getFileName().toString()).sorted().collect(Collectors.toList()),
                "one bridge and one client library in the process");
        assertEquals(List.of(), entries(tmp).stream().filter(n -> !n.startsWith("hsperfdata")).collect(Collectors.toList()),
                "nothing left behind");
    }

    @Test
    void failedLoadLeavesTheProcessToTheNextClassLoader() throws Exception {
        Map<String, byte[]> replaced = new HashMap<>();
        replaced.put(PLATFORM.checksums(), null);
        Path refused = jarWith(replaced);
        Path tmp = folder("tmp");
        Outcome outcome = run(command(FailThenLoadProbe.class, tmp, PROBE.toString(), List.of(), refused.toString(),
                JAR.toString(), PROBE.toString()));
        assertEquals(0, outcome.status(), () -> "probe failed: " + outcome.lines());
        assertEquals(List.of("tovizaf: " + refused + " carries no checksums of its " + PLATFORM.folder + " natives ("
                + PLATFORM.checksums() + "): it was not packed by the tovizaf313 build, and its natives are not loaded"),
                outcome.starting("refused first "));
        assertEquals(List.of("7"), outcome.starting("loaded second "), () -> "the second loaded: " + outcome.lines());
    }

    private static final String REMOVE_THE_PROPERTY = " Remove the property (a -Dtovizaf.natives.owner option, or a"
            + " System.setProperty call): only the natives' own load sets it, to keep a second class loader from"
            + " loading them";

    @Test
    void claimSetByHandSaysSo() throws Exception {
        Path tmp = folder("tmp");
        Outcome outcome = probe(tmp, classPath(JAR, PROBE), "-Dtovizaf.natives.owner=mine");
        assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
        assertEquals("tovizaf: the system property tovizaf.natives.owner is \"mine\", which no load of the natives"
                + " wrote: it was set by hand, and no class loader holds the natives for it." + REMOVE_THE_PROPERTY,
                outcome.error());
        assertEquals(List.of(), entries(tmp), "nothing extracted");
    }

    @Test
    void claimNamingThisClassLoaderSaysItHoldsNoNatives() throws Exception {
        Path tmp = folder("tmp");
        Outcome outcome = run(probeCommand(tmp, classPath(JAR, PROBE), List.of(), "claim-mine"));
        assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
        Pattern expected = Pattern.compile(Pattern.quote("tovizaf: the system property tovizaf.natives.owner says that"
                + " this class loader, \"app\" (jdk.internal.loader.ClassLoaders$AppClassLoader@") + "\\p{XDigit}+"
                + Pattern.quote("), holds the natives, but it does not: its first load failed without withdrawing its"
                + " claim, or the property was set by hand." + REMOVE_THE_PROPERTY));
        assertTrue(expected.matcher(outcome.error()).matches(), outcome.error());
        assertEquals(List.of(), entries(tmp), "nothing extracted");
    }

    @Test
    void unknownSettingIsRefused() throws Exception {
        Outcome outcome = probe(folder("tmp"), classPath(JAR, PROBE), "-Dtovizaf.natives=bundled");
        assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
        assertEquals("tovizaf: tovizaf.natives=bundled is neither embedded (the natives in tovizaf.jar, the default)"
                + " nor system (those on java.library.path)", outcome.error());
    }

    @Test
    void classPathWithoutThePlatformSaysWhatWasLookedFor() throws Exception {
        Path classes = Path.of(System.getProperty("tovizaf.test.classesJar"));
        Outcome outcome = probe(folder("tmp"), classPath(classes, PROBE));
        assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
        String error = outcome.error();
        for (String part : List.of("no natives for " + PLATFORM.folder + " (os.name \"" + System.getProperty("os.name")
                        + "\", os.arch \"" + System.getProperty("os.arch") + "\")",
                "looked for " + PLATFORM.resource(NativeLoader.CLIENT) + " and " + PLATFORM.resource(NativeLoader.BRIDGE),
                "on the class path of " + classes + ", which carries natives for no platform",
                "-Dtovizaf.natives=system")) {
            assertTrue(error.contains(part), () -> "no " + part + " in: " + error);
        }
    }

    @Test
    void unsupportedPlatformNamesWhatTheJvmSaid() throws Exception {
        Outcome outcome = probe(folder("tmp"), classPath(JAR, PROBE), "-Dos.arch=sparcv9");
        assertEquals(LoaderProbe.LOAD_FAILED, outcome.status());
        assertTrue(outcome.error().startsWith("tovizaf: no natives for os.name \"" + System.getProperty("os.name")
                + "\", os.arch \"sparcv9\": "), outcome.error());
    }

    @Test
    void foldersOfEndedVmsAreRemovedByTheNextLoad() throws Exception {
        Path tmp = folder("tmp");
        // A VM killed after loading runs no exit code: its folder stays.
        Process held = new ProcessBuilder(probeCommand(tmp, classPath(JAR, PROBE), List.of(), "hold"))
                .redirectErrorStream(true).start();
        try (BufferedReader out = new BufferedReader(
                new InputStreamReader(held.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = out.readLine()) != null && !line.equals("holding"); ) {
                System.out.println("  | " + line);
            }
            held.destroyForcibly();
            assertTrue(held.waitFor(CHILD_TIMEOUT_SECONDS, TimeUnit.SECONDS));
        }
        List<String> left = entries(tmp);
        assertEquals(1, left.size(), () -> "the killed VM's folder: " + left);
        Path killed = tmp.resolve(left.get(0));

        Process ended = tool("true").start();
        ended.waitFor();
        String live = String.valueOf(ProcessHandle.current().pid());
        String dead = String.valueOf(ended.pid());
        List<String> kept = List.of(
                NativeLoader.FOLDER_PREFIX + live + "-1",   // its VM still runs
                NativeLoader.FOLDER_PREFIX + dead + "-2",   // changed too recently
                NativeLoader.FOLDER_PREFIX + "x" + dead + "-3",  // not a process id
                NativeLoader.FOLDER_PREFIX + dead + "-4");  // a link to a folder elsewhere
        Path elsewhere = Files.writeString(folder("elsewhere").resolve("precious"), "precious");
        for (String name : kept) {
            Path path = tmp.resolve(name);
            if (name.endsWith("-4")) {
                Files.createSymbolicLink(path, elsewhere.getParent());
            } else {
                Files.writeString(Files.createDirectory(path).resolve("left"), "left");
            }
            if (!name.endsWith("-2")) age(path);
        }
        age(killed);

        assertLoadedFromPrivateFolder(probe(tmp, classPath(JAR, PROBE)), tmp);
        assertEquals(kept.stream().sorted().collect(Collectors.toList()), entries(tmp));
        assertTrue(Files.exists(elsewhere), "nothing removed through a link");
    }
}

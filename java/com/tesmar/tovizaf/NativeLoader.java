package com.tesmar.tovizaf;

import java.io.File;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.EnumSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Locale;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/**
 * Loads the bridge and the client library it calls, for {@link ToviZafInterface#loadLibrary()}.
 * By default the pair comes from the class path (tovizaf.jar carries one per platform under
 * {@code natives/<platform>/}) and is copied into a private folder first, because a library
 * inside a jar cannot be mapped; with {@code -Dtovizaf.natives=system} it comes from
 * {@code java.library.path}. The client library is always loaded first: on Windows the bridge
 * finds an already loaded {@code zafrtw67.dll} by its name, not in the folder it came from.
 */
final class NativeLoader {
    /** Where the natives come from: {@link #FROM_JAR} (the default) or {@link #FROM_SYSTEM}. */
    static final String SOURCE_PROPERTY = "tovizaf.natives";
    /** The natives the class path carries for the running platform. */
    static final String FROM_JAR = "embedded";
    /** {@code System.loadLibrary} of both libraries, from {@code java.library.path}. */
    static final String FROM_SYSTEM = "system";
    /** The folder in which the private extraction folder is made, instead of {@code java.io.tmpdir}. */
    static final String DIR_PROPERTY = "tovizaf.natives.dir";
    /** The bridge library's name, as {@code System.loadLibrary} takes it. */
    static final String BRIDGE = "tovizaf313";
    /** The client library's name, as {@code System.loadLibrary} takes it. */
    static final String CLIENT = "zafrtw67";
    /** The class-path folder that holds one folder of natives per platform. */
    static final String RESOURCE_ROOT = "natives";
    /** Extraction folders are named this, then the owning process's id, a dash and a random number. */
    static final String FOLDER_PREFIX = "tovizaf-natives-";
    /**
     * A folder left by a process that has ended is removed by the next load, unless it changed
     * this recently: its process id may come from another PID namespace sharing the folder,
     * whose VM could still be extracting into it.
     */
    static final Duration ABANDONED_AFTER = Duration.ofMinutes(1);

    /**
     * The system property in which the class loader that loaded the natives says so, with
     * where they came from, for the other class loaders of the process to see.
     */
    static final String OWNER_PROPERTY = "tovizaf.natives.owner";

    /** How a claim reads: a class loader as {@link #describe} names it, then where the natives came from. */
    private static final Pattern CLAIM = Pattern.compile(
            "(the bootstrap class loader|(\"[^\"]*\" \\()?[\\p{L}\\p{N}_$.]+@\\p{XDigit}+\\)?) from .+");

    private static final String OWNER_ONLY = "rwx------";
    private static boolean loaded;

    private NativeLoader() {}

    /** A platform whose natives tovizaf.jar can carry, named as its resource folder is. */
    enum Platform {
        /** Linux on x86-64: a 64-bit JVM. */
        LINUX_X86_64("linux-x86_64", "lib", ".so"),
        /** Linux on x86: a 32-bit JVM. */
        LINUX_X86("linux-x86", "lib", ".so"),
        /** 32-bit Windows, or a 32-bit JVM on 64-bit Windows. */
        WINDOWS_X86("windows-x86", "", ".dll");

        /** The platform's folder under {@link #RESOURCE_ROOT}. */
        final String folder;
        private final String prefix;
        private final String suffix;

        Platform(String folder, String prefix, String suffix) {
            this.folder = folder;
            this.prefix = prefix;
            this.suffix = suffix;
        }

        /** The file name of a library on this platform ("libtovizaf313.so", "tovizaf313.dll"). */
        String fileName(String library) {
            return prefix + library + suffix;
        }

        /** The class-path resource that holds a library for this platform. */
        String resource(String library) {
            return RESOURCE_ROOT + "/" + folder + "/" + fileName(library);
        }

        /** The class-path resource that holds the SHA-256 checksums of this platform's libraries. */
        String checksums() {
            return RESOURCE_ROOT + "/" + folder + "/" + NativesCheck.CHECKSUMS;
        }

        /**
         * The platform a JVM with these {@code os.name} and {@code os.arch} values runs on.
         *
         * @throws UnsatisfiedLinkError when no platform of tovizaf.jar fits, naming both values
         */
        static Platform of(String osName, String osArch) {
            String os = osName.toLowerCase(Locale.ROOT);
            String arch = osArch.toLowerCase(Locale.ROOT);
            boolean x86_64 = arch.equals("amd64") || arch.equals("x86_64");
            boolean x86 = arch.equals("x86") || arch.matches("i[3-6]86");
            if (os.equals("linux") && x86_64) return LINUX_X86_64;
            if (os.equals("linux") && x86) return LINUX_X86;
            if (os.startsWith("windows") && x86) return WINDOWS_X86;
            throw new UnsatisfiedLinkError("tovizaf: no natives for os.name \"" + osName + "\", os.arch \"" + osArch
                    + "\": tovizaf.jar carries them for linux-x86_64 (Linux amd64, x86_64), linux-x86 (Linux i386 to"
                    + " i686, x86) and windows-x86 (Windows x86). Elsewhere build " + BRIDGE + " and " + CLIENT
                    + " for the platform and load them from java.library.path with -D" + SOURCE_PROPERTY + "="
                    + FROM_SYSTEM);
        }
    }

    /**
     * Loads both libraries once per process; later calls in the same class loader return at
     * once, and a call in another class loader is refused (see {@link #claimProcess}).
     */
    static synchronized void load() {
        if (loaded) return;
        String source = System.getProperty(SOURCE_PROPERTY, FROM_JAR);
        boolean fromSystem = source.equals(FROM_SYSTEM);
        if (!fromSystem && !source.equals(FROM_JAR)) {
            throw new UnsatisfiedLinkError("tovizaf: " + SOURCE_PROPERTY + "=" + source + " is neither " + FROM_JAR
                    + " (the natives in tovizaf.jar, the default) nor " + FROM_SYSTEM
                    + " (those on java.library.path)");
        }
        String claim = claimProcess(fromSystem ? "java.library.path" : LoaderResources.where());
        boolean done = false;
        try {
            if (fromSystem) {
                loadFromLibraryPath();
            } else {
                loadFromClassPath(Platform.of(System.getProperty("os.name"), System.getProperty("os.arch")));
            }
            done = true;
        } finally {
            // A failed load leaves the process to whichever class loader tries next.
            if (!done) System.getProperties().remove(OWNER_PROPERTY, claim);
        }
        loaded = true;
    }

    /**
     * Makes this class loader the one whose natives the process runs, or refuses. Each class
     * loader binds the natives of its own copy of these classes, so a second loader would load
     * a second bridge; both would then run on the process's one client library (the second
     * bridge's import of it is the one already loaded), each with its own start-up, buffers
     * and call guard, and their calls would corrupt each other. Sharing the first loader's
     * natives is no way out either: they serve only that loader's classes, and their field IDs
     * are those of its records. The claim lives in the system properties, the one table every
     * class loader of the process sees, and holds only a text, so that it keeps no class
     * loader alive. It lasts as long as the process: the first loader's natives stay mapped.
     *
     * @return the claim made, to be withdrawn if the load fails
     * @throws UnsatisfiedLinkError naming the class loader that holds the natives
     */
    private static String claimProcess(String from) {
        String mine = describe(NativeLoader.class.getClassLoader());
        String claim = mine + " from " + from;
        Object owner = System.getProperties().putIfAbsent(OWNER_PROPERTY, claim);
        if (owner == null) return claim;
        throw new UnsatisfiedLinkError(refusal(String.valueOf(owner), mine));
    }

    /**
     * Why a claim already made refuses this class loader: another class loader's load, or a
     * value no load of another class loader can have written, which then names its own cause.
     */
    static String refusal(String owner, String mine) {
        String remove = " Remove the property (a -D" + OWNER_PROPERTY + " option, or a System.setProperty call):"
                + " only the natives' own load sets it, to keep a second class loader from loading them";
        if (!CLAIM.matcher(owner).matches()) {
            return "tovizaf: the system property " + OWNER_PROPERTY + " is \"" + owner + "\", which no load of the"
                    + " natives wrote: it was set by hand, and no class loader holds the natives for it." + remove;
        }
        if (owner.startsWith(mine + " from ")) {
            return "tovizaf: the system property " + OWNER_PROPERTY + " says that this class loader, " + mine
                    + ", holds the natives, but it does not: its first load failed without withdrawing its claim, or"
                    + " the property was set by hand." + remove;
        }
        return "tovizaf: the natives are already loaded in this process, by the class loader " + owner
                + "; the class loader " + mine + " cannot load a second copy, which would share the process's one"
                + " client library with the first. Load the classes of com.tesmar.tovizaf through one class loader"
                + " that both use, such as a common parent";
    }

    /** A class loader as the refusal names it: its name where it has one (Java 9 and later), its class and identity. */
    static String describe(ClassLoader loader) {
        if (loader == null) return "the bootstrap class loader";
        String identity = loader.getClass().getName() + "@" + Integer.toHexString(System.identityHashCode(loader));
        try {
            Object name = ClassLoader.class.getMethod("getName").invoke(loader);
            if (name != null) return "\"" + name + "\" (" + identity + ")";
        } catch (ReflectiveOperationException e) {
            // Java 8: class loaders have no names.
        }
        return identity;
    }

    /**
     * Loads both libraries from the first folder of {@code java.library.path} that holds each,
     * as {@code System.loadLibrary} would, but by their paths: the bridge's file is the one
     * whose version was checked.
     */
    private static void loadFromLibraryPath() {
        String path = System.getProperty("java.library.path", "");
        String classesVersion = classesVersion();
        for (String library : Arrays.asList(CLIENT, BRIDGE)) {
            String name = System.mapLibraryName(library);
            Path file = null;
            for (String folder : path.split(Pattern.quote(File.pathSeparator))) {
                if (folder.isEmpty()) continue;
                Path candidate = Paths.get(folder, name).toAbsolutePath();
                if (Files.isRegularFile(candidate)) {
                    file = candidate;
                    break;
                }
            }
            String what = "tovizaf: -D" + SOURCE_PROPERTY + "=" + FROM_SYSTEM + " loads " + name
                    + " from java.library.path (" + path + "): ";
            if (file == null) throw new UnsatisfiedLinkError(what + "no folder of it holds " + name);
            byte[] bytes;
            try {
                bytes = Files.readAllBytes(file);
            } catch (IOException e) {
                throw failure(what + "cannot read " + file + ": " + e, e);
            }
            if (library.equals(BRIDGE)) {
                checkVersion(file, bytes, classesVersion,
                        " (or leave -D" + SOURCE_PROPERTY + " out to load those tovizaf.jar carries)");
            }
            try {
                System.load(file.toString());
            } catch (UnsatisfiedLinkError e) {
                throw failure(what + e.getMessage(), e);
            }
        }
    }

    private static void loadFromClassPath(Platform platform) {
        List<String> libraries = Arrays.asList(CLIENT, BRIDGE);
        Map<String, byte[]> contents = new LinkedHashMap<>();
        Map<String, String> digests;
        String classesVersion;
        try (LoaderResources resources = LoaderResources.open()) {
            for (String library : libraries) contents.put(library, resources.read(platform.resource(library)));
            if (contents.containsValue(null)) {
                throw new UnsatisfiedLinkError("tovizaf: no natives for " + platform.folder + " (os.name \""
                        + System.getProperty("os.name") + "\", os.arch \"" + System.getProperty("os.arch")
                        + "\"): looked for " + platform.resource(CLIENT) + " and " + platform.resource(BRIDGE)
                        + " on the class path of " + LoaderResources.where() + ", which carries natives for "
                        + carried(resources) + ". Use a tovizaf.jar built where the compiler for " + platform.folder
                        + " was installed, or -D" + SOURCE_PROPERTY + "=" + FROM_SYSTEM + " to load " + BRIDGE
                        + " and " + CLIENT + " from java.library.path");
            }
            byte[] sums = resources.read(platform.checksums());
            if (sums == null) {
                throw new UnsatisfiedLinkError("tovizaf: " + LoaderResources.where() + " carries no checksums of its "
                        + platform.folder + " natives (" + platform.checksums() + "): it was not packed by the "
                        + BRIDGE + " build, and its natives are not loaded");
            }
            digests = NativesCheck.parseChecksums(sums);
            classesVersion = NativesCheck.classesVersion(resources.read(NativesCheck.VERSION_RESOURCE));
        } catch (IOException e) {
            throw failure("tovizaf: cannot read the natives in " + LoaderResources.where() + ": " + e, e);
        }
        Path folder = makePrivateFolder();
        List<Path> files = new ArrayList<>();
        try {
            for (String library : libraries) files.add(extract(folder, platform.fileName(library), contents.get(library)));
        } catch (IOException e) {
            removeFolder(folder);
            throw failure("tovizaf: cannot extract the natives into " + folder + " " + whyThere() + ": " + e, e);
        }
        try {
            for (Path file : files) {
                // Read back, so that what is loaded is what the build packed, whatever happened in the folder.
                byte[] extracted = Files.readAllBytes(file);
                String name = file.getFileName().toString();
                String actual = NativesCheck.sha256(extracted);
                String expected = digests.get(name);
                if (!actual.equals(expected)) {
                    throw new UnsatisfiedLinkError("tovizaf: " + file + ", extracted from " + LoaderResources.where()
                            + ", is not the file the build packed: its SHA-256 is " + actual + ", "
                            + platform.checksums() + " says " + (expected == null ? "nothing of " + name : expected)
                            + ". The jar was changed after its build, or the file after its extraction");
                }
                if (name.equals(platform.fileName(BRIDGE))) checkVersion(file, extracted, classesVersion, "");
            }
        } catch (IOException | UnsatisfiedLinkError e) {
            removeFolder(folder);
            if (e instanceof UnsatisfiedLinkError) throw (UnsatisfiedLinkError) e;
            throw failure("tovizaf: cannot read back the natives extracted into " + folder + ": " + e, e);
        }
        for (Path file : files) {
            try {
                System.load(file.toString());
            } catch (UnsatisfiedLinkError e) {
                // Only a folder whose files cannot be mapped (a noexec mount) gets the advice to move.
                boolean mappable = Files.isExecutable(file);
                removeFolder(folder);
                throw failure("tovizaf: cannot load " + file + ", extracted from " + LoaderResources.where() + ": "
                        + e.getMessage() + (mappable ? "" : ". " + folder.getParent() + " cannot map libraries (a"
                        + " file system mounted noexec): name a folder that can with -D" + DIR_PROPERTY + "=<folder>"),
                        e);
            }
        }
    }

    /** Writes a library into the extraction folder, readable and executable by its owner alone. */
    private static Path extract(Path folder, String name, byte[] bytes) throws IOException {
        Path file = folder.resolve(name);
        Files.write(file, bytes, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE);
        if (folder.getFileSystem().supportedFileAttributeViews().contains("posix")) {
            Files.setPosixFilePermissions(file, PosixFilePermissions.fromString(OWNER_ONLY));
        }
        return file;
    }

    /** The version these classes were built as, or null when nothing says. */
    private static String classesVersion() {
        try (LoaderResources resources = LoaderResources.open()) {
            return NativesCheck.classesVersion(resources.read(NativesCheck.VERSION_RESOURCE));
        } catch (IOException e) {
            return null;
        }
    }

    /**
     * Refuses a bridge of another build than these classes, naming both versions. Classes that
     * carry no version (built by hand, without the build) check nothing.
     */
    private static void checkVersion(Path file, byte[] bridge, String classesVersion, String remedy) {
        if (classesVersion == null) return;
        String nativesVersion = NativesCheck.nativesVersion(bridge);
        if (classesVersion.equals(nativesVersion)) return;
        throw new UnsatisfiedLinkError("tovizaf: " + file + (nativesVersion == null
                ? " carries no version of " + BRIDGE + "'s natives (a bridge built before 3.1.3, or no bridge)"
                : " is the bridge of version " + nativesVersion) + ", and the classes in " + LoaderResources.where()
                + " are version " + classesVersion + ": load the natives of the classes' own build" + remedy);
    }

    /**
     * Makes this VM's extraction folder, owner-only, and arranges its removal at exit. Removes
     * the folders that ended VMs left there: a crashed VM runs no exit code, and Windows keeps a
     * loaded DLL's file until the process ends, so an exit cannot remove it there.
     */
    private static Path makePrivateFolder() {
        String named = System.getProperty(DIR_PROPERTY, System.getProperty("java.io.tmpdir"));
        String prefix = FOLDER_PREFIX + Processes.currentPid() + "-";
        Path base;
        Path folder;
        try {
            // A relative folder is the working directory's: System.load takes absolute paths only.
            base = Paths.get(named).toAbsolutePath();
            Files.createDirectories(base);
            if (base.getFileSystem().supportedFileAttributeViews().contains("posix")) {
                folder = Files.createTempDirectory(base, prefix,
                        PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(OWNER_ONLY)));
            } else {
                folder = Files.createTempDirectory(base, prefix);
                restrictToOwner(folder);
            }
        } catch (IOException | InvalidPathException | UnsupportedOperationException | SecurityException e) {
            throw failure("tovizaf: cannot make a private folder for the natives in " + absolute(named) + " " + whyThere()
                    + ": " + e, e);
        }
        try {
            Runtime.getRuntime().addShutdownHook(new Thread(() -> removeFolder(folder), "tovizaf-natives-removal"));
        } catch (IllegalStateException e) {
            // Loaded while the VM shuts down: the next load removes the folder.
        }
        removeAbandoned(base, folder);
        return folder;
    }

    /** Where the folder came from, and how to name another: for the messages of a failed extraction. */
    private static String whyThere() {
        return System.getProperty(DIR_PROPERTY) != null
                ? "(named by -D" + DIR_PROPERTY + ")"
                : "(java.io.tmpdir; name another folder with -D" + DIR_PROPERTY + "=<folder>)";
    }

    /** Replaces the folder's inherited access list with one entry for its owner. */
    private static void restrictToOwner(Path folder) throws IOException {
        AclFileAttributeView acl = Files.getFileAttributeView(folder, AclFileAttributeView.class);
        if (acl == null) return;
        AclEntry owner = AclEntry.newBuilder()
                .setType(AclEntryType.ALLOW)
                .setPrincipal(acl.getOwner())
                .setPermissions(EnumSet.allOf(AclEntryPermission.class))
                .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT)
                .build();
        acl.setAcl(Collections.singletonList(owner));
    }

    /** Removes the extraction folders beside this VM's own whose process has ended, when they are ours. */
    private static void removeAbandoned(Path base, Path own) {
        try (DirectoryStream<Path> folders = Files.newDirectoryStream(base, FOLDER_PREFIX + "*")) {
            UserPrincipal owner = Files.getOwner(own);
            for (Path folder : folders) {
                if (!folder.equals(own) && isAbandoned(folder, owner)) removeFolder(folder);
            }
        } catch (IOException | DirectoryIteratorException | UnsupportedOperationException | SecurityException e) {
            // What cannot be listed or read is left as it is; the load itself does not need it.
        }
    }

    private static boolean isAbandoned(Path folder, UserPrincipal owner) throws IOException {
        String name = folder.getFileName().toString();
        int dash = name.indexOf('-', FOLDER_PREFIX.length());
        if (dash < 0) return false;
        long pid;
        try {
            pid = Long.parseLong(name.substring(FOLDER_PREFIX.length(), dash));
        } catch (NumberFormatException e) {
            return false;
        }
        if (Processes.isAlive(pid)) return false;
        BasicFileAttributes attributes =
                Files.readAttributes(folder, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        return attributes.isDirectory()
                && attributes.lastModifiedTime().toInstant().isBefore(Instant.now().minus(ABANDONED_AFTER))
                && owner.equals(Files.getOwner(folder, LinkOption.NOFOLLOW_LINKS));
    }

    /** Removes an extraction folder and the files in it, as far as the system lets it. */
    private static void removeFolder(Path folder) {
        try (Stream<Path> files = Files.list(folder)) {
            files.forEach(file -> {
                try {
                    Files.deleteIfExists(file);
                } catch (IOException e) {
                    // A DLL still loaded (Windows) stays; the folder is removed by a later load.
                }
            });
            Files.deleteIfExists(folder);
        } catch (IOException | UncheckedIOException e) {
            // As above: what stays is removed by a later load.
        }
    }

    /** A folder's name made absolute where it can be, for messages. */
    private static String absolute(String named) {
        try {
            return Paths.get(named).toAbsolutePath().toString();
        } catch (InvalidPathException e) {
            return named;
        }
    }

    /** The platforms whose pair the classes' jar carries, for the message of a missing one. */
    private static String carried(LoaderResources resources) throws IOException {
        List<String> names = new ArrayList<>();
        for (Platform platform : Platform.values()) {
            if (resources.has(platform.resource(CLIENT)) && resources.has(platform.resource(BRIDGE))) {
                names.add(platform.folder);
            }
        }
        return names.isEmpty() ? "no platform" : String.join(", ", names);
    }

    private static UnsatisfiedLinkError failure(String message, Throwable cause) {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message);
        error.initCause(cause);
        return error;
    }
}

package com.tesmar.tovizaf;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.TreeSet;

/**
 * A client in a JVM of its own for {@link NativeLoaderTest}: loads the library twice, prints
 * which files the process mapped and the folder they are in, then starts up, logs in and
 * prints what "3 + 4" answers. With the argument "hold" it waits on standard input after
 * loading, to be killed; with "claim-mine" it first sets the claim property to name its own
 * class loader. A failed load prints "error " and the message, then "left " and the
 * name of each extraction folder still there, and exits 2.
 */
final class LoaderProbe {
    private static final int BUFFER_SIZE = 4096;
    private static final int PRELOAD_SIZE = 64;
    /** The exit status after a failed load. */
    static final int LOAD_FAILED = 2;
    private static final int CALL_FAILED = 3;

    private LoaderProbe() {}

    public static void main(String[] args) throws IOException {
        System.out.println("pid " + ProcessHandle.current().pid());
        if (List.of(args).contains("claim-mine")) {
            // A claim that names this class loader, as a load of its own that failed would have left it.
            System.setProperty(NativeLoader.OWNER_PROPERTY,
                    NativeLoader.describe(LoaderProbe.class.getClassLoader()) + " from an earlier load");
        }
        try {
            ToviZafInterface.loadLibrary();
            ToviZafInterface.loadLibrary();
        } catch (UnsatisfiedLinkError e) {
            System.out.println("error " + e.getMessage());
            // What a failed load left behind while the VM still runs.
            Path base = Path.of(System.getProperty(NativeLoader.DIR_PROPERTY, System.getProperty("java.io.tmpdir")));
            try (var entries = Files.newDirectoryStream(base, NativeLoader.FOLDER_PREFIX + "*")) {
                for (Path entry : entries) System.out.println("left " + entry.getFileName());
            } catch (IOException ignored) {
                // No folder there at all.
            }
            System.exit(LOAD_FAILED);
        }
        TreeSet<Path> loaded = new TreeSet<>();
        List<String> names =
                List.of(System.mapLibraryName(NativeLoader.CLIENT), System.mapLibraryName(NativeLoader.BRIDGE));
        for (String line : Files.readAllLines(Path.of("/proc/self/maps"))) {
            int slash = line.indexOf('/');
            if (slash < 0) continue;
            Path file = Path.of(line.substring(slash));
            if (names.contains(file.getFileName().toString())) loaded.add(file);
        }
        for (Path file : loaded) System.out.println("loaded " + file);
        Path folder = loaded.isEmpty() ? null : loaded.first().getParent();
        if (folder != null && folder.getFileName().toString().startsWith(NativeLoader.FOLDER_PREFIX)) {
            System.out.println("folder " + folder + " "
                    + PosixFilePermissions.toString(Files.getPosixFilePermissions(folder)));
        }
        if (List.of(args).contains("hold")) {
            System.out.println("holding");
            System.in.read();
            return;
        }

        ToviZafException exc = new ToviZafException();
        long[] specialOops = new long[ToviZafCodes.SPECIAL_OOPS_LENGTH];
        check(ToviZafInterface._initialize(ToviZafCodes.LOAD_REMOTE, "loader-probe", BUFFER_SIZE, PRELOAD_SIZE,
                ToviZafCodes.TRACE_OFF, specialOops, exc) == ToviZafCodes.RC_INITIALIZED, exc);
        int session = ToviZafInterface._login("local", null, "zafuser", "zafpass", null, null, exc);
        check(session >= ToviZafCodes.RC_OK, exc);
        check(ToviZafInterface._executeStr(session, "3 + 4", exc) >= ToviZafCodes.RC_OK, exc);
        ToviZafReport result = new ToviZafReport();
        int code;
        while ((code = ToviZafInterface._nbEnd(session, result, exc)) == ToviZafCodes.RC_NOT_READY) Thread.onSpinWait();
        check(code >= ToviZafCodes.RC_OK, exc);
        System.out.println("result " + result.valueLong);
    }

    private static void check(boolean ok, ToviZafException exc) {
        if (ok) return;
        System.out.println("call failed " + exc.number + " " + exc.message);
        System.exit(CALL_FAILED);
    }
}

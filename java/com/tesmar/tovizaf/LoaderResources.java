package com.tesmar.tovizaf;

import java.io.ByteArrayOutputStream;
import java.io.Closeable;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.file.FileSystemNotFoundException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The resources that came with the natives' classes (the natives, their checksums, the
 * classes' version), read from the jar or folder those classes were loaded from. A jar is
 * opened as a file, not through {@code jar:} URLs, which cannot name a jar in a folder whose
 * name ends in {@code !}; only classes that came from elsewhere than a file are read through
 * their class loader. Resources of other jars on the class path are never taken for these.
 */
final class LoaderResources implements Closeable {
    private static final int COPY_BUFFER = 64 * 1024;

    private final Path source;
    private final ZipFile jar;

    private LoaderResources(Path source, ZipFile jar) {
        this.source = source;
        this.jar = jar;
    }

    /** The resources beside the loader's own class file. */
    static LoaderResources open() throws IOException {
        Path source = sourcePath();
        if (source != null && Files.isRegularFile(source)) return new LoaderResources(source, new ZipFile(source.toFile()));
        return new LoaderResources(source, null);
    }

    /** The jar or folder the loader's classes came from, or null when that is no file. */
    static Path sourcePath() {
        CodeSource code = NativeLoader.class.getProtectionDomain().getCodeSource();
        URL location = code == null ? null : code.getLocation();
        if (location == null || !"file".equals(location.getProtocol())) return null;
        try {
            return Paths.get(location.toURI()).toAbsolutePath();
        } catch (URISyntaxException | IllegalArgumentException | FileSystemNotFoundException e) {
            return null;
        }
    }

    /** Where the loader's classes came from, for messages. */
    static String where() {
        Path source = sourcePath();
        if (source != null) return source.toString();
        CodeSource code = NativeLoader.class.getProtectionDomain().getCodeSource();
        return code == null || code.getLocation() == null ? "these classes" : code.getLocation().toString();
    }

    /** Whether the resource is there. */
    boolean has(String name) throws IOException {
        if (jar != null) return jar.getEntry(name) != null;
        if (source != null) return Files.isRegularFile(source.resolve(name));
        return NativeLoader.class.getResource("/" + name) != null;
    }

    /** The resource's bytes, or null when it is not there. */
    byte[] read(String name) throws IOException {
        if (jar != null) {
            ZipEntry entry = jar.getEntry(name);
            if (entry == null) return null;
            try (InputStream in = jar.getInputStream(entry)) {
                return readAll(in);
            }
        }
        if (source != null) {
            Path file = source.resolve(name);
            return Files.isRegularFile(file) ? Files.readAllBytes(file) : null;
        }
        try (InputStream in = NativeLoader.class.getResourceAsStream("/" + name)) {
            return in == null ? null : readAll(in);
        }
    }

    private static byte[] readAll(InputStream in) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buffer = new byte[COPY_BUFFER];
        for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
        return out.toByteArray();
    }

    @Override
    public void close() throws IOException {
        if (jar != null) jar.close();
    }
}

package com.tesmar.tovizaf;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.HashMap;
import java.util.Map;
import java.util.Properties;

/**
 * What the loader checks before it maps a library: that an extracted file is the one the
 * build packed (the SHA-256 checksums the build writes beside each platform's natives), and
 * that the bridge is the build of these classes (the version the build writes into the bridge,
 * against the one it writes beside the classes).
 */
final class NativesCheck {
    /** Each platform's checksums, in the format of sha256sum: the digest in hex, two blanks, the file name. */
    static final String CHECKSUMS = "SHA256SUMS";
    /** The classes' version, a properties resource beside them, its key {@link #VERSION_KEY}. */
    static final String VERSION_RESOURCE = "com/tesmar/tovizaf/version.properties";
    /** The key of the version in {@link #VERSION_RESOURCE}. */
    static final String VERSION_KEY = "version";
    /** What precedes the version in the bridge's file; a NUL ends it. */
    static final String VERSION_MARK = "tovizaf313-natives-version=";

    private static final char[] HEX = "0123456789abcdef".toCharArray();
    private static final int MAX_VERSION_LENGTH = 64;

    private NativesCheck() {}

    /** The file names and digests of a checksums resource. */
    static Map<String, String> parseChecksums(byte[] text) {
        Map<String, String> digests = new HashMap<>();
        for (String line : new String(text, StandardCharsets.UTF_8).split("\n")) {
            int gap = line.indexOf("  ");
            if (gap > 0) digests.put(line.substring(gap + 2).trim(), line.substring(0, gap));
        }
        return digests;
    }

    /** The SHA-256 digest of the bytes, in lower-case hex. */
    static String sha256(byte[] bytes) {
        byte[] digest;
        try {
            digest = MessageDigest.getInstance("SHA-256").digest(bytes);
        } catch (NoSuchAlgorithmException e) {
            // Every Java platform has SHA-256.
            throw new IllegalStateException(e);
        }
        char[] hex = new char[digest.length * 2];
        for (int i = 0; i < digest.length; i++) {
            hex[2 * i] = HEX[(digest[i] >> 4) & 0xf];
            hex[2 * i + 1] = HEX[digest[i] & 0xf];
        }
        return new String(hex);
    }

    /** The version the classes were built as, or null when nothing says (classes built by hand). */
    static String classesVersion(byte[] resource) {
        if (resource == null) return null;
        Properties properties = new Properties();
        try {
            properties.load(new ByteArrayInputStream(resource));
        } catch (IOException | IllegalArgumentException e) {
            return null;
        }
        return properties.getProperty(VERSION_KEY);
    }

    /** The version written into a bridge's file, or null when it carries none. */
    static String nativesVersion(byte[] library) {
        byte[] mark = VERSION_MARK.getBytes(StandardCharsets.US_ASCII);
        outer:
        for (int at = 0; at + mark.length <= library.length; at++) {
            for (int i = 0; i < mark.length; i++) {
                if (library[at + i] != mark[i]) continue outer;
            }
            int start = at + mark.length;
            int end = start;
            while (end < library.length && end - start < MAX_VERSION_LENGTH && library[end] > ' ' && library[end] < 127) {
                end++;
            }
            if (end < library.length && library[end] == 0 && end > start) {
                return new String(library, start, end - start, StandardCharsets.US_ASCII);
            }
        }
        return null;
    }
}

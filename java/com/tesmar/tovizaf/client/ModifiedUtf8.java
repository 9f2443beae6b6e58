package com.tesmar.tovizaf.client;

import java.nio.charset.StandardCharsets;

/**
 * The text of a string object's bytes. Strings hold modified UTF-8, as JNI makes it from a
 * Java string (NUL as two bytes, a character above U+FFFF as two encoded surrogates); a
 * 4-byte UTF-8 character that other writers left is read as its surrogate pair, and a byte
 * that begins no character as U+FFFD, as the library reads client texts.
 */
final class ModifiedUtf8 {
    private static final char REPLACEMENT = '\uFFFD';

    private ModifiedUtf8() {}

    static String decode(byte[] bytes) {
        if (isAscii(bytes)) return new String(bytes, StandardCharsets.ISO_8859_1);
        StringBuilder text = new StringBuilder(bytes.length);
        int i = 0;
        while (i < bytes.length) {
            int b = bytes[i] & 0xFF;
            if (b < 0x80) {
                text.append((char) b);
                i += 1;
            } else if ((b & 0xE0) == 0xC0 && continues(bytes, i, 1)) {
                text.append((char) (((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
                i += 2;
            } else if ((b & 0xF0) == 0xE0 && continues(bytes, i, 2)) {
                text.append((char) (((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F)));
                i += 3;
            } else if ((b & 0xF8) == 0xF0 && continues(bytes, i, 3)) {
                int code = ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3F) << 12) | ((bytes[i + 2] & 0x3F) << 6)
                        | (bytes[i + 3] & 0x3F);
                if (Character.isValidCodePoint(code)) {
                    text.appendCodePoint(code);
                } else {
                    text.append(REPLACEMENT);
                }
                i += 4;
            } else {
                text.append(REPLACEMENT);
                i += 1;
            }
        }
        return text.toString();
    }

    // Most texts: every byte a character of its own, as the JDK's own decoder reads them fast.
    private static boolean isAscii(byte[] bytes) {
        for (byte b : bytes) {
            if (b < 0) return false;
        }
        return true;
    }

    // Whether the `count` bytes after position i are all continuation bytes (10xxxxxx).
    private static boolean continues(byte[] bytes, int i, int count) {
        if (i + count >= bytes.length) return false;
        for (int k = 1; k <= count; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        return true;
    }
}

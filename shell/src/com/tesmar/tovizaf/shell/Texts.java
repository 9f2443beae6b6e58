package com.tesmar.tovizaf.shell;

/**
 * Text as the shell prints it: nothing that a terminal would take as a command. A control
 * character prints as a backslash, x and its code in two hex digits; a line or paragraph
 * separator and an unpaired surrogate as a backslash, u and its code in hex within braces.
 * Everything else prints as it is.
 */
final class Texts {
    private static final int HEX = 16;

    private Texts() {}

    static String escaped(String text) {
        StringBuilder shown = new StringBuilder(text.length());
        text.codePoints().forEach(c -> append(shown, c));
        return shown.toString();
    }

    /** A string as the language writes it: in quotes, a quote inside written twice. */
    static String quoted(String text) {
        return "'" + escaped(text).replace("'", "''") + "'";
    }

    /** The article a class name takes: "an Array", "a String". */
    static String withArticle(String name) {
        boolean vowel = !name.isEmpty() && "AEIOUaeiou".indexOf(name.charAt(0)) >= 0;
        return (vowel ? "an " : "a ") + name;
    }

    private static void append(StringBuilder shown, int c) {
        switch (Character.getType(c)) {
            case Character.CONTROL -> shown.append(String.format("\\x%02X", c));
            case Character.LINE_SEPARATOR, Character.PARAGRAPH_SEPARATOR, Character.SURROGATE ->
                    shown.append("\\u{").append(Integer.toString(c, HEX).toUpperCase()).append('}');
            default -> shown.appendCodePoint(c);
        }
    }
}

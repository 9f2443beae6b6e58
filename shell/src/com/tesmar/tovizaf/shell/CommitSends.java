package com.tesmar.tovizaf.shell;

/**
 * Whether a text of the language sends commit: the unary message {@code commit} to anything
 * ({@code System commit}, {@code s commit} after {@code s := System}, {@code (System) commit}),
 * or the symbol {@code #commit} (as {@code System perform: #commit} sends it). Strings, comments
 * and character literals are skipped, so {@code 'System commit'} is text, not a commit; a
 * variable or keyword named so ({@code commit := 1}, {@code commit: x}) is no send. A cascade's
 * {@code ; commit} is one.
 */
final class CommitSends {
    private static final String COMMIT = "commit";

    private CommitSends() {}

    static boolean in(String source) {
        int i = 0;
        int n = source.length();
        char last = ' ';  // the last character outside strings, comments and blanks
        while (i < n) {
            char c = source.charAt(i);
            if (c == '\'') {
                i = after(source, i, '\'');
                last = '\'';
            } else if (c == '"') {
                i = after(source, i, '"');
            } else if (c == '$' && i + 1 < n) {
                i += 2;
                last = '$';
            } else if (Character.isLetter(c) || c == '_') {
                int end = wordEnd(source, i);
                String word = source.substring(i, end);
                boolean symbol = last == '#' && (end == n || source.charAt(end) != ':');
                boolean sent = isOperandEnd(last) && !keywordOrAssignment(source, end);
                if (word.equals(COMMIT) && (symbol || sent)) return true;
                i = end;
                last = 'a';
            } else {
                if (!Character.isWhitespace(c)) last = c;
                ++i;
            }
        }
        return false;
    }

    // Past a string or comment opened at start: a doubled quote inside a string is one quote.
    private static int after(String source, int start, char quote) {
        int i = start + 1;
        while (i < source.length()) {
            if (source.charAt(i) != quote) {
                ++i;
            } else if (quote == '\'' && i + 1 < source.length() && source.charAt(i + 1) == '\'') {
                i += 2;
            } else {
                return i + 1;
            }
        }
        return i;
    }

    private static int wordEnd(String source, int start) {
        int i = start;
        while (i < source.length() && (Character.isLetterOrDigit(source.charAt(i)) || source.charAt(i) == '_')) ++i;
        return i;
    }

    // A unary message follows a receiver (a name, a literal, a closing bracket) or a cascade's ';'.
    private static boolean isOperandEnd(char c) {
        return c == 'a' || c == ')' || c == ']' || c == '}' || c == '\'' || c == '$' || c == ';' || Character.isDigit(c);
    }

    // "commit:" is part of a keyword, "commit :=" an assignment.
    private static boolean keywordOrAssignment(String source, int end) {
        int i = end;
        while (i < source.length() && Character.isWhitespace(source.charAt(i))) ++i;
        return i < source.length() && source.charAt(i) == ':';
    }
}

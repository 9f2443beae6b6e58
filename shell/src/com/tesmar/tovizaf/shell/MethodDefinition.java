package com.tesmar.tovizaf.shell;

import java.io.IOException;

/**
 * {@code :method CLASS}: a method written over several lines, compiled into a class. From
 * standard input or a terminal, the lines after the command up to a line of only {@code !} are
 * the method's source; given as an argument, the command's text after its first line end is.
 */
final class MethodDefinition {
    /** The line that ends a method's source. */
    static final String END = "!";

    private static final String COMMAND = ":method";

    private MethodDefinition() {}

    /** Whether a line starts a definition whose source follows on the next lines. */
    static boolean starts(String line) {
        String text = line.strip();
        return (text.equals(COMMAND) || text.startsWith(COMMAND + " ")) && line.indexOf('\n') < 0;
    }

    /**
     * The command with its source: the lines read up to the end line, each after a line end.
     * The input's end before the end line is a refusal, as the method may be incomplete.
     */
    static String withBody(String line, LineInput input) throws IOException {
        StringBuilder text = new StringBuilder(line.strip());
        for (String next; (next = input.readLine()) != null; ) {
            if (next.strip().equals(END)) return text.toString();
            text.append('\n').append(next);
        }
        return text.append('\n').append((char) 0).toString();  // marks the missing end line
    }

    /** The expression that compiles the method of a command's text: CLASS compile: 'source'. */
    static String compiling(String rest) throws ShellError {
        int lineEnd = rest.indexOf('\n');
        String target = (lineEnd < 0 ? rest : rest.substring(0, lineEnd)).strip();
        String source = lineEnd < 0 ? "" : rest.substring(lineEnd + 1);
        if (target.isEmpty()) throw new ShellError(COMMAND + " needs a class: " + COMMAND + " Point, then the method");
        if (source.endsWith("\0"))
            throw new ShellError(COMMAND + " " + target + ": the input ended before a line of only " + END);
        if (source.isBlank()) throw new ShellError(COMMAND + " " + target + ": no method after it");
        return "(" + target + ") compile: '" + source.replace("'", "''") + "'";
    }
}

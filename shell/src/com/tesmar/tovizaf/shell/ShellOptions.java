package com.tesmar.tovizaf.shell;

import java.util.ArrayList;
import java.util.List;

/** The command line: account, trace level, and the expressions to evaluate (if any). */
final class ShellOptions {
    String user = "zafuser";
    String password = "zafpass";
    String server = "local";
    int traceLevel = 0;
    boolean help = false;
    final List<String> expressions = new ArrayList<>();

    private static final String INDENT = "  ";
    private static final String GAP = "  ";

    static final String USAGE = String.join("\n",
            "usage: tovizaf-shell [--user NAME] [--password TEXT] [--server NAME|PATH] [--trace 0|1|2] [--help]"
                    + " [EXPRESSION...]",
            "Evaluates the expressions given, or else each line of standard input, and prints their results.",
            "--server PATH, a name with a '/' in it (./shop.zafdb), opens that database file, made when absent;",
            "what is committed there (System commit) stays for the next run, and other processes on the file",
            "share it. Any other name (the default, local) is a database in memory that ends with the shell.",
            "Lines starting with ':' are commands:",
            columns(commands()),
            "On a terminal the arrows and the usual keys edit the line, Up and Down walk the history (kept in",
            "~/" + TerminalInput.HISTORY_FILE_NAME + "), and Ctrl-C gives up the line being typed, the wait for a result,"
                    + " or the login.");

    private static List<String[]> commands() {
        List<String[]> commands = new ArrayList<>();
        commands.add(new String[] {":continue [VALUE]",
                "resume the last suspended process; the failed send answers VALUE (nil without one)"});
        commands.add(new String[] {":fail TEXT", "end the last suspended process with an error of that text"});
        commands.addAll(ContentsCommands.USAGE);
        commands.add(new String[] {":method CLASS", "compile the method written on the lines that follow, up to a line of"
                + " only " + MethodDefinition.END + ", into CLASS (Point, Point class)"});
        commands.add(new String[] {":help", "this text"});
        commands.add(new String[] {":quit, quit, exit", "stop (also \\q, or Ctrl-D on an empty line)"});
        return commands;
    }

    // One line per command, the descriptions starting in one column.
    private static String columns(List<String[]> rows) {
        int width = rows.stream().mapToInt(row -> row[0].length()).max().orElse(0);
        StringBuilder text = new StringBuilder();
        for (String[] row : rows) {
            if (text.length() > 0) text.append('\n');
            text.append(INDENT).append(row[0]).append(" ".repeat(width - row[0].length())).append(GAP).append(row[1]);
        }
        return text.toString();
    }

    static ShellOptions parse(String[] args) {
        ShellOptions options = new ShellOptions();
        for (int i = 0; i < args.length; ++i) {
            String arg = args[i];
            switch (arg) {
                case "--user" -> options.user = valueAfter(args, ++i, arg);
                case "--password" -> options.password = valueAfter(args, ++i, arg);
                case "--server" -> options.server = valueAfter(args, ++i, arg);
                case "--trace" -> options.traceLevel = traceLevel(valueAfter(args, ++i, arg));
                case "-h", "--help" -> options.help = true;
                case "--" -> {
                    for (++i; i < args.length; ++i) options.expressions.add(args[i]);
                }
                default -> {
                    if (arg.startsWith("--")) throw new IllegalArgumentException("unknown option " + arg);
                    options.expressions.add(arg);
                }
            }
        }
        return options;
    }

    private static String valueAfter(String[] args, int i, String option) {
        if (i >= args.length) throw new IllegalArgumentException(option + " needs a value");
        return args[i];
    }

    private static int traceLevel(String text) {
        try {
            int level = Integer.parseInt(text);
            if (level >= 0 && level <= 2) return level;
        } catch (NumberFormatException e) {
            // refused below
        }
        throw new IllegalArgumentException("--trace takes 0, 1 or 2");
    }
}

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

    static final String USAGE = String.join("\n",
            "usage: tovizaf-shell [--user NAME] [--password TEXT] [--server NAME] [--trace 0|1|2] [EXPRESSION...]",
            "Evaluates the expressions given, or else each line of standard input, and prints their results.",
            "Lines starting with ':' are commands:",
            "  :continue [VALUE]           resume the last suspended process; the failed send answers VALUE (nil without one)",
            "  :fail TEXT                  end the last suspended process with an error of that text",
            ContentsCommands.USAGE,
            "  :help                       this text",
            "  :quit, quit, exit           stop (also \\q, or Ctrl-D on an empty line)",
            "On a terminal the arrows and the usual keys edit the line, Up and Down walk the history (kept in",
            "~/" + TerminalInput.HISTORY_FILE_NAME + "), and Ctrl-C gives up the line being typed or the wait for a result.");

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

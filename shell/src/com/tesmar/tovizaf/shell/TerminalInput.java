package com.tesmar.tovizaf.shell;

import java.io.IOException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.jline.keymap.KeyMap;
import org.jline.reader.Binding;
import org.jline.reader.EndOfFileException;
import org.jline.reader.LineReader;
import org.jline.reader.LineReaderBuilder;
import org.jline.reader.Reference;
import org.jline.reader.UserInterruptException;
import org.jline.reader.Widget;
import org.jline.terminal.Terminal;
import org.jline.terminal.TerminalBuilder;

/**
 * Lines typed on a terminal, with line editing and a history kept in the home folder. Ctrl-C
 * gives up the line being typed, or the wait for a result; Ctrl-D on an empty line ends
 * the input.
 */
final class TerminalInput implements LineInput {
    /** The history's file in the home folder. */
    static final String HISTORY_FILE_NAME = ".tovizaf_history";
    private static final int HISTORY_SIZE = 1000;

    // The keys as terminals send them in both cursor modes: the terminal description names
    // one mode's only, and not every terminal switches modes when asked.
    private static final Map<String, String[]> KEYS = Map.of(
            LineReader.UP_LINE_OR_HISTORY, new String[] {"\033[A", "\033OA"},
            LineReader.DOWN_LINE_OR_HISTORY, new String[] {"\033[B", "\033OB"},
            LineReader.FORWARD_CHAR, new String[] {"\033[C", "\033OC"},
            LineReader.BACKWARD_CHAR, new String[] {"\033[D", "\033OD"},
            LineReader.BEGINNING_OF_LINE, new String[] {"\033[H", "\033OH", "\033[1~", "\033[7~"},
            LineReader.END_OF_LINE, new String[] {"\033[F", "\033OF", "\033[4~", "\033[8~"},
            LineReader.DELETE_CHAR, new String[] {"\033[3~"},
            LineReader.BACKWARD_WORD, new String[] {"\033[1;5D", "\033[1;3D"},
            LineReader.FORWARD_WORD, new String[] {"\033[1;5C", "\033[1;3C"});
    private static final String CSI = "\033[";
    private static final String SS3 = "\033O";
    private static final int LAST_TILDE_KEY = 34;  // F20 is ESC [ 34 ~
    private static final int FIRST_MODIFIER = 2;  // Shift; up to 8, Shift-Alt-Ctrl
    private static final int LAST_MODIFIER = 8;

    private final Terminal terminal;
    private final LineReader reader;
    private boolean hinted = false;

    private TerminalInput(Terminal terminal, LineReader reader) {
        this.terminal = terminal;
        this.reader = reader;
    }

    /**
     * The process's terminal. JLine drives it through stty (its exec provider), which needs
     * neither JNA nor Jansi.
     */
    static TerminalInput open() throws IOException {
        Terminal terminal = TerminalBuilder.builder().system(true).jna(false).jansi(false).nativeSignals(true).build();
        LineReader reader = LineReaderBuilder.builder().terminal(terminal).appName("tovizaf-shell")
                .variable(LineReader.HISTORY_FILE, historyFile())
                .variable(LineReader.HISTORY_SIZE, HISTORY_SIZE)
                .variable(LineReader.HISTORY_FILE_SIZE, HISTORY_SIZE)
                .build();
        // A line is what was typed: no backslash escapes or ! expansions (the language has
        // its own backslashes), and the history keeps its blanks (a blank is a character: $ ).
        reader.setOpt(LineReader.Option.DISABLE_EVENT_EXPANSION);
        reader.unsetOpt(LineReader.Option.HISTORY_REDUCE_BLANKS);
        bindKeys(reader.getKeyMaps().get(LineReader.EMACS));
        return new TerminalInput(terminal, reader);
    }

    // The keys the shell has no use for (function keys, Page Up, Insert, Shift-Tab, keys with
    // modifiers) do nothing: unbound, their sequences would land in the line from the '['.
    private static void bindKeys(KeyMap<Binding> keys) {
        Widget nothing = () -> true;
        for (String sequence : otherKeys()) keys.bind(nothing, sequence);
        KEYS.forEach((widget, sequences) -> keys.bind(new Reference(widget), sequences));
    }

    private static List<String> otherKeys() {
        List<String> sequences = new ArrayList<>(List.of(CSI + "Z", CSI + "E"));
        for (int n = 1; n <= LAST_TILDE_KEY; ++n) {
            sequences.add(CSI + n + "~");
            for (int m = FIRST_MODIFIER; m <= LAST_MODIFIER; ++m) sequences.add(CSI + n + ";" + m + "~");
        }
        for (char key : "ABCDEFHPQRS".toCharArray()) {
            sequences.add(SS3 + key);
            sequences.add(CSI + "[" + key);  // the Linux console's F1 to F5
            for (int m = FIRST_MODIFIER; m <= LAST_MODIFIER; ++m) sequences.add(CSI + "1;" + m + key);
        }
        return sequences;
    }

    // $HOME as the shell that started us sees it; the JVM's user.home without one.
    private static Path historyFile() {
        String home = System.getenv("HOME");
        return Paths.get(home != null && !home.isEmpty() ? home : System.getProperty("user.home"), HISTORY_FILE_NAME);
    }

    @Override
    public String readLine() {
        if (!hinted) {
            terminal.writer().println(HINT);
            terminal.flush();
            hinted = true;
        }
        try {
            return reader.readLine(PROMPT);
        } catch (UserInterruptException e) {
            return "";
        } catch (EndOfFileException e) {
            return null;
        }
    }

    @Override
    public <T, E extends Exception> T interruptible(Waiting<T, E> work) throws E {
        Thread waiter = Thread.currentThread();
        Terminal.SignalHandler previous = terminal.handle(Terminal.Signal.INT, signal -> waiter.interrupt());
        try {
            return work.run();
        } finally {
            terminal.handle(Terminal.Signal.INT, previous);
            Thread.interrupted();
        }
    }

    @Override
    public String waitingHint() {
        return "; Ctrl-C stops waiting";
    }

    @Override
    public void close() {
        try {
            reader.getHistory().save();
        } catch (IOException e) {
            terminal.writer().println("cannot save the history: " + e.getMessage());
        }
        try {
            terminal.close();
        } catch (IOException e) {
            // the shell ends anyway
        }
    }
}

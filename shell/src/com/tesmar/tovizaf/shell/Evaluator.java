package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.CommitConflictException;
import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.DatabaseFileException;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.SessionInterruptedException;
import com.tesmar.tovizaf.client.SuspendedProcess;
import com.tesmar.tovizaf.client.Value;
import java.io.IOException;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.CancellationException;

/** What the shell does with one line: an expression to evaluate, or a command after ':'. */
final class Evaluator {
    /** The lines that end the shell, as other database shells spell them. */
    static final Set<String> QUIT_WORDS = Set.of(":quit", ":exit", "quit", "exit", "\\q");

    private final Session session;
    private final LineInput input;
    private final Statements statements;
    private final ResultPrinter printer;
    private final ContentsCommands contents;
    private final PrintStream out;
    private final PrintStream err;
    private SuspendedProcess suspended;  // the process the last error left, if any
    private boolean lastFailed = false;

    Evaluator(Session session, LineInput input, Awaiting awaiting, PrintStream out, PrintStream err) {
        this.session = session;
        this.input = input;
        this.statements = new Statements(session, awaiting, err);
        this.printer = new ResultPrinter(session);
        this.contents = new ContentsCommands(session, statements, printer, out);
        this.out = out;
        this.err = err;
    }

    boolean lastFailed() {
        return lastFailed;
    }

    /** Handles a line of the input: one that starts a method takes the method's lines too. */
    boolean handleInput(String line) throws IOException {
        return handle(MethodDefinition.starts(line) ? MethodDefinition.withBody(line, input) : line);
    }

    /**
     * Handles one line; false when the shell should stop reading. The line is evaluated as
     * typed: a trailing blank may be a character ({@code $ }).
     */
    boolean handle(String line) {
        String text = line.strip();
        if (text.isEmpty()) return true;
        if (QUIT_WORDS.contains(text)) return false;
        Thread.interrupted();  // a Ctrl-C that came between two statements is not for this one
        try {
            input.interruptible(() -> {
                dispatch(line.stripLeading(), text);
                return null;
            });
            lastFailed = false;
        } catch (ShellError e) {
            failed(e.getMessage());
        } catch (CommitConflictException e) {
            suspended = null;  // the attempt ended: an earlier error's process is no way on
            failed(e.getMessage(), conflicting(e.references()));
        } catch (DatabaseException e) {
            if (e instanceof DatabaseFileException) suspended = null;  // the same for the file's errors
            e.suspendedProcess().ifPresent(process -> suspended = process);
            failed(e.getMessage());
        } catch (CancellationException | SessionInterruptedException | InterruptedException e) {
            failed("cancelled: " + text + (Statements.commits(text)
                    ? " (the shell stopped waiting; the commit goes on, and its outcome shows when it comes)"
                    : " (the shell stopped waiting; its result is dropped)"));
        } catch (Exception e) {
            failed(text + ": " + e);
        }
        return true;
    }

    // typed: the line without its leading blanks; text: without its trailing ones too.
    private void dispatch(String typed, String text) throws ShellError, InterruptedException {
        if (!text.startsWith(":")) {
            show(statements.evaluate(typed));
            return;
        }
        String command = text.split("\\s+", 2)[0];
        String rest = typed.substring(command.length()).stripLeading();
        switch (command) {
            case ":help" -> out.println(ShellOptions.USAGE);
            case ":continue" -> continueSuspended(rest);
            case ":fail" -> failSuspended(rest.strip());
            case ":at", ":named", ":atput", ":namedput", ":changed" -> contents.run(command, rest, text);
            case ":method" -> show(statements.evaluate(MethodDefinition.compiling(rest)));
            default -> throw new ShellError("unknown command " + command + " (:help lists them)");
        }
    }

    // The failed send answers the value of the text after :continue (nil without one).
    private void continueSuspended(String valueText) throws ShellError, InterruptedException {
        if (suspended == null) throw new ShellError("no suspended process to continue");
        Value replacement = valueText.isBlank() ? Value.NIL : statements.evaluate(valueText);
        try {
            show(session.resume(takeSuspended("continue"), replacement));
        } finally {
            session.release(replacement);
        }
    }

    private void failSuspended(String message) throws ShellError {
        SuspendedProcess process = takeSuspended("fail");
        throw session.fail(process, message, "failed from tovizaf-shell");
    }

    private SuspendedProcess takeSuspended(String what) throws ShellError {
        if (suspended == null) throw new ShellError("no suspended process to " + what);
        SuspendedProcess process = suspended;
        suspended = null;
        return process;
    }

    private void show(Value result) {
        try {
            out.println(printer.print(result));
        } finally {
            session.release(result);
        }
    }

    // The objects of a conflict, one a line, each by its reference and as it prints in this
    // session's view.
    private List<String> conflicting(List<Long> references) {
        List<String> lines = new ArrayList<>();
        for (long oop : references) {
            String shown;
            try {
                ObjectRef object = session.reference(oop);
                try {
                    shown = printer.print(object);
                } finally {
                    session.release(object);
                }
            } catch (DatabaseException e) {
                shown = "(cannot be read: " + e.getMessage() + ")";
            }
            lines.add("  " + oop + ": " + shown);
        }
        return lines;
    }

    private void failed(String message) {
        failed(message, List.of());
    }

    private void failed(String message, List<String> more) {
        out.flush();
        err.println(Texts.escaped(message));
        for (String line : more) err.println(Texts.escaped(line));
        err.flush();
        lastFailed = true;
    }
}

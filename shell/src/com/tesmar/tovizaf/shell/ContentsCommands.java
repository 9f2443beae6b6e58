package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.ObjectFormat;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.io.PrintStream;
import java.util.Arrays;
import java.util.List;

/**
 * The shell's commands on an object's contents and on changed objects. An object is named by
 * a word that the database evaluates, usually a variable: {@code x := Array new: 3} then
 * {@code :atput x 2 'two'} and {@code :at x}. A refusal names the command as typed.
 */
final class ContentsCommands {
    /** The commands as typed, each with what it does. */
    static final List<String[]> USAGE = List.of(
            new String[] {":at NAME [START [COUNT]]", "the indexed elements of what NAME answers, one per line"},
            new String[] {":named NAME [START [COUNT]]", "its named elements (instance variables)"},
            new String[] {":atput NAME INDEX VALUE", "store VALUE at INDEX of its indexed part"},
            new String[] {":namedput NAME INDEX VALUE", "store VALUE in its named slot INDEX"},
            new String[] {":changed", "the objects that changed since the last :changed"});

    private final Session session;
    private final Statements statements;
    private final ResultPrinter printer;
    private final PrintStream out;

    /** One command as typed: its name, its words after the name, and the whole line. */
    private record Command(String name, String[] words, String typed) {
        boolean named() {
            return name.startsWith(":named");
        }

        String part() {
            return named() ? "named" : "indexed";
        }
    }

    ContentsCommands(Session session, Statements statements, ResultPrinter printer, PrintStream out) {
        this.session = session;
        this.statements = statements;
        this.printer = printer;
        this.out = out;
    }

    void run(String name, String rest, String typed) throws ShellError, InterruptedException {
        Command command = new Command(name, words(rest), typed);
        try {
            switch (name) {
                case ":at", ":named" -> list(command);
                case ":atput", ":namedput" -> store(command);
                default -> changed(command);
            }
        } catch (DatabaseException e) {
            throw new ShellError(typed + ": " + e.getMessage());
        }
    }

    // NAME, START or INDEX, then the rest: a VALUE keeps its trailing blanks ($ is a character).
    private static String[] words(String rest) {
        return Arrays.stream(rest.stripLeading().split("\\s+", 3)).filter(word -> !word.isEmpty()).toArray(String[]::new);
    }

    // "INDEX: value" for each element in the range; by default all of them.
    private void list(Command c) throws ShellError {
        if (c.words.length < 1) throw new ShellError("usage: " + c.name + " NAME [START [COUNT]]");
        long start = c.words.length > 1 ? number(c, c.words[1], "START", 1) : 1;
        Long count = c.words.length > 2 ? number(c, c.words[2], "COUNT", 0) : null;
        ObjectRef target = target(c);
        try {
            long size = c.named() ? target.namedSize() : target.indexedSize();
            long wanted = count != null ? count : Math.max(0, size - start + 1);
            List<Value> elements = c.named() ? session.namedElements(target, start, clamp(wanted))
                                             : session.elements(target, start, clamp(wanted));
            try {
                for (int i = 0; i < elements.size(); ++i) out.println((start + i) + ": " + printer.print(elements.get(i)));
            } finally {
                session.release(elements);
            }
            if (elements.isEmpty()) out.println(nothingThere(c, start, count, size));
        } finally {
            session.release(target);
        }
    }

    private void store(Command c) throws ShellError, InterruptedException {
        if (c.words.length < 3) throw new ShellError("usage: " + c.name + " NAME INDEX VALUE");
        long index = number(c, c.words[1], "INDEX", 1);
        ObjectRef target = target(c);
        try {
            checkStoreIndex(c, target, index);
            Value value = statements.evaluate(c.words[2]);
            try {
                if (c.named()) session.putNamedElements(target, index, List.of(value));
                else session.putElements(target, index, List.of(value));
                out.println("stored " + printer.brief(value) + (c.named() ? " in named slot " : " at ") + index + " of "
                        + c.words[0]);
            } finally {
                session.release(value);
            }
        } finally {
            session.release(target);
        }
    }

    private void changed(Command c) throws ShellError {
        if (c.words.length > 0) throw new ShellError("usage: :changed");
        List<ObjectRef> objects = session.changedObjects();
        try {
            for (ObjectRef object : objects) {
                Value value = session.value(object);
                try {
                    out.println(printer.print(value));
                } finally {
                    session.release(value);
                }
            }
        } finally {
            session.release(objects);
        }
        if (objects.isEmpty()) out.println("no changed objects");
    }

    // An index the database would refuse, said in the command's terms: a store may grow the
    // indexed part at its end, and stays within the named slots.
    private static void checkStoreIndex(Command c, ObjectRef target, long index) throws ShellError {
        long size = c.named() ? target.namedSize() : target.indexedSize();
        long last = c.named() ? size : size + 1;
        if (index <= last) return;
        String has = c.words[0] + " has " + size + " " + c.part() + (c.named() ? " slots" : " elements");
        throw new ShellError(c.typed + ": " + (last == 0 ? has + ", so there is no INDEX to store at"
                                                         : "INDEX must be 1 to " + last + ": " + has));
    }

    // What NAME answers, as an object whose elements are references.
    private ObjectRef target(Command c) throws ShellError {
        String name = c.words[0];
        ObjectRef target = session.executeForObject(name);
        if (target.format() != ObjectFormat.BYTES && target.format() != ObjectFormat.IMMEDIATE) return target;
        String what = printer.kind(target);
        session.release(target);
        throw new ShellError(c.typed + ": " + name + " is " + what
                + (target.format() == ObjectFormat.BYTES ? ", which holds bytes, not references" : ", which has no elements"));
    }

    private static String nothingThere(Command c, long start, Long count, long size) {
        String which = count == null ? "from " + start + " on" : start + " to " + (start + count - 1);
        String none = count != null && count == 0 ? ": COUNT is 0" : " " + which;
        return "no " + c.part() + " elements" + none + " (" + c.words[0] + " has " + size + ")";
    }

    private static int clamp(long count) {
        return (int) Math.min(count, Integer.MAX_VALUE);
    }

    private static long number(Command c, String typedWord, String what, long least) throws ShellError {
        String word = typedWord.strip();
        try {
            long n = Long.parseLong(word);
            if (n >= least) return n;
        } catch (NumberFormatException e) {
            // refused below
        }
        throw new ShellError(c.typed + ": " + what + " must be a whole number of " + least + " or more, not " + word);
    }
}

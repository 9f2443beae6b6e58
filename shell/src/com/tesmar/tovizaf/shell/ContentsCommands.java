package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.ToviZafReport;
import java.io.PrintStream;

/**
 * The shell's commands on an object's contents and on changed objects. An object is named by
 * one word that the database evaluates, usually a variable: {@code x := Array new: 3} then
 * {@code :atput x 2 'two'} and {@code :at x}.
 */
final class ContentsCommands {
    static final String USAGE = String.join("\n",
            "  :at NAME [START [COUNT]]     the indexed references of what NAME answers, one per line",
            "  :named NAME [START [COUNT]]  its named references",
            "  :atput NAME INDEX VALUE      store VALUE at INDEX of its indexed part",
            "  :namedput NAME INDEX VALUE   store VALUE in its named slot INDEX",
            "  :changed                     the objects that changed since the last :changed");

    private static final int CHANGED_BATCH = 100;

    private final Connection db;
    private final ResultPrinter printer;
    private final PrintStream out;

    ContentsCommands(Connection db, ResultPrinter printer, PrintStream out) {
        this.db = db;
        this.printer = printer;
        this.out = out;
    }

    void run(String command, String rest) throws DatabaseError {
        String[] words = rest.isEmpty() ? new String[0] : rest.split("\\s+", 3);
        switch (command) {
            case ":at" -> list(words, false);
            case ":named" -> list(words, true);
            case ":atput" -> store(words, false);
            case ":namedput" -> store(words, true);
            default -> changed(words);
        }
    }

    // "INDEX: value" for each reference in the range; by default all of them.
    private void list(String[] words, boolean named) throws DatabaseError {
        if (words.length < 1) throw new DatabaseError("usage: " + (named ? ":named" : ":at") + " NAME [START [COUNT]]");
        ToviZafReport target = db.execute(words[0]);
        try {
            long start = words.length > 1 ? number(words[1]) : 1;
            long size = named ? target.namedSize : target.indexedSize;
            long count = words.length > 2 ? number(words[2]) : Math.max(0, size - start + 1);
            ToviZafReport[] elements = db.references(target, start, (int) Math.min(count, Integer.MAX_VALUE), named);
            for (int i = 0; i < elements.length; ++i) out.println((start + i) + ": " + describedText(elements[i]));
        } finally {
            db.release(target);
        }
    }

    private void store(String[] words, boolean named) throws DatabaseError {
        if (words.length < 3)
            throw new DatabaseError("usage: " + (named ? ":namedput" : ":atput") + " NAME INDEX VALUE");
        ToviZafReport target = db.execute(words[0]);
        try {
            long index = number(words[1]);
            // A simple literal travels as a value; anything else is evaluated first.
            ToviZafReport literal = Reports.literal(words[2]);
            ToviZafReport value = literal != null ? literal : db.execute(words[2]);
            try {
                db.store(target, index, value, named);
            } finally {
                if (literal == null) db.release(value);
            }
        } finally {
            db.release(target);
        }
    }

    private void changed(String[] words) throws DatabaseError {
        if (words.length > 0) throw new DatabaseError("usage: :changed");
        int shown = 0;
        for (;;) {
            long[] oops = db.changed(CHANGED_BATCH);
            for (long oop : oops) out.println(describedText(Reports.reference(oop)));
            shown += oops.length;
            if (oops.length < CHANGED_BATCH) break;
        }
        if (shown == 0) out.println("no changed objects");
    }

    // What a reference is, described in full for the printer and given up afterwards.
    private String describedText(ToviZafReport report) throws DatabaseError {
        db.describe(report);
        try {
            return printer.print(report);
        } finally {
            db.release(report);
        }
    }

    private static long number(String word) throws DatabaseError {
        try {
            return Long.parseLong(word);
        } catch (NumberFormatException e) {
            throw new DatabaseError("not a number: " + word);
        }
    }
}

package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.BooleanValue;
import com.tesmar.tovizaf.client.BytesValue;
import com.tesmar.tovizaf.client.CharacterValue;
import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.DoubleValue;
import com.tesmar.tovizaf.client.IntegerValue;
import com.tesmar.tovizaf.client.NilValue;
import com.tesmar.tovizaf.client.ObjectFormat;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.StringValue;
import com.tesmar.tovizaf.client.SymbolValue;
import com.tesmar.tovizaf.client.Value;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.regex.Pattern;

/**
 * Turns a value into the text a person reads: {@code 7}, {@code 5.0}, {@code 'abc'},
 * {@code #name}, {@code $a}, {@code nil}, a class by its name, a collection with its first
 * elements ({@code an Array of 3: 1, 'two', nil}), any other object by its class.
 */
final class ResultPrinter {
    /** How many elements of a collection are shown. */
    static final int ELEMENTS_SHOWN = 8;

    // A symbol that reads back as written after '#': a name, keywords, or a binary selector.
    private static final Pattern PLAIN_SYMBOL = Pattern.compile("[A-Za-z_][A-Za-z0-9_]*|([A-Za-z_][A-Za-z0-9_]*:)+|[-+*/\\\\<>=~,@%|&?!]+");
    private static final String CLASS_CLASS = "Class";
    // Objects whose elements are computed (an interval's) or that have none but a text (a
    // block): the language prints them.
    private static final Set<String> PRINTED_BY_THE_LANGUAGE = Set.of("Block", "Interval");
    // Globals' class: its indexed part holds each name and its value, one after the other.
    private static final String DICTIONARY_CLASS = "SymbolDictionary";
    private static final int DICTIONARY_ENTRY = 2;
    // The language's dictionaries hold their entries as Globals does.
    private static final String ANY_DICTIONARY_CLASS = "Dictionary";

    private final Session session;
    private final Map<Long, String> classNames = new HashMap<>();

    ResultPrinter(Session session) {
        this.session = session;
    }

    String print(Value v) {
        if (v instanceof NilValue) return "nil";
        if (v instanceof BooleanValue b) return Boolean.toString(b.value());
        if (v instanceof IntegerValue i) return Long.toString(i.value());
        if (v instanceof DoubleValue d) return Double.toString(d.value());
        if (v instanceof StringValue s) return Texts.quoted(s.text());
        if (v instanceof SymbolValue s) return symbol(s.name());
        if (v instanceof CharacterValue c) return "$" + Texts.escaped(c.text());
        if (v instanceof BytesValue b) return bytes(b);
        return object((ObjectRef) v, true);
    }

    /** A value in a few words: an object by what it is, without its elements. */
    String brief(Value v) {
        return v instanceof ObjectRef r ? kind(r) : print(v);
    }

    /** What an object is, without its elements: "an Array of 3", "a String", "SmallInteger". */
    String kind(ObjectRef r) {
        return object(r, false);
    }

    private static String symbol(String name) {
        return PLAIN_SYMBOL.matcher(name).matches() ? "#" + Texts.escaped(name) : "#" + Texts.quoted(name);
    }

    private String bytes(BytesValue b) {
        StringBuilder text = new StringBuilder(Texts.withArticle(className(b.classOop())));
        byte[] all = b.bytes();
        if (all.length == 0) return "an empty " + className(b.classOop());
        text.append(" of ").append(all.length).append(": ");
        int shown = Math.min(all.length, ELEMENTS_SHOWN);
        for (int i = 0; i < shown; ++i) text.append(i == 0 ? "" : ", ").append(all[i] & 0xFF);
        return more(text, all.length - shown).toString();
    }

    private String object(ObjectRef r, boolean withElements) {
        String name = className(r.classOop());
        if (name.equals(CLASS_CLASS)) return className(r.oop());
        // An object that is no collection prints as the language prints it: by a printOn: of
        // its class's own, else by its class.
        if (withElements && (PRINTED_BY_THE_LANGUAGE.contains(name)
                || !r.collection() && r.format() != ObjectFormat.BYTES)) return languagePrintString(r, name);
        if (!r.collection()) return Texts.withArticle(name);
        if (r.indexedSize() == 0) return "an empty " + name;
        if (name.equals(DICTIONARY_CLASS) || name.equals(ANY_DICTIONARY_CLASS)) return dictionary(r, name, withElements);
        StringBuilder text = new StringBuilder(Texts.withArticle(name)).append(" of ").append(r.indexedSize());
        if (!withElements || r.format() == ObjectFormat.BYTES) return text.toString();
        List<Value> first = session.elements(r, 1, (int) Math.min(r.indexedSize(), ELEMENTS_SHOWN));
        try {
            text.append(':');
            String separator = " ";
            for (Value element : first) {
                text.append(separator).append(element(element));
                separator = ", ";
            }
            return more(text, r.indexedSize() - first.size()).toString();
        } finally {
            session.release(first);
        }
    }

    private String languagePrintString(ObjectRef r, String name) {
        Value text;
        try {
            text = session.perform(r, "printString");
        } catch (DatabaseException e) {
            return Texts.withArticle(name) + " (its printString failed: " + e.getMessage() + ")";
        }
        try {
            return text instanceof StringValue s ? Texts.escaped(s.text()) : print(text);
        } finally {
            session.release(text);
        }
    }

    // A dictionary by its names: "a SymbolDictionary of 2: #x -> 3, #y -> 'a'".
    private String dictionary(ObjectRef r, String name, boolean withElements) {
        long names = r.indexedSize() / DICTIONARY_ENTRY;
        StringBuilder text = new StringBuilder(Texts.withArticle(name)).append(" of ").append(names);
        if (!withElements) return text.toString();
        int shown = (int) Math.min(names, ELEMENTS_SHOWN);
        List<Value> entries = session.elements(r, 1, shown * DICTIONARY_ENTRY);
        try {
            text.append(':');
            for (int i = 0; i + 1 < entries.size(); i += DICTIONARY_ENTRY) {
                text.append(i == 0 ? " " : ", ").append(element(entries.get(i))).append(" -> ")
                        .append(element(entries.get(i + 1)));
            }
            return more(text, names - shown).toString();
        } finally {
            session.release(entries);
        }
    }

    // An element: a collection inside a collection in parentheses, without its own elements;
    // any other object as it prints alone.
    private String element(Value v) {
        if (!(v instanceof ObjectRef r)) return print(v);
        if (!r.collection()) return object(r, true);
        String kind = kind(r);
        return !className(r.classOop()).equals(CLASS_CLASS) ? "(" + kind + ")" : kind;
    }

    private static StringBuilder more(StringBuilder text, long more) {
        return more > 0 ? text.append(", and ").append(more).append(" more") : text;
    }

    /** The name of the class a reference names, asked once per class. */
    private String className(long classOop) {
        String known = classNames.get(classOop);
        if (known != null) return known;
        ObjectRef aClass = session.reference(classOop);
        try {
            Value name = session.perform(aClass, "name");
            String text = name instanceof StringValue s ? s.text()
                    : name instanceof SymbolValue s ? s.name() : print(name);
            classNames.put(classOop, text);
            return text;
        } finally {
            session.release(aClass);
        }
    }
}

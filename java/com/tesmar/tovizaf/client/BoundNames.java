package com.tesmar.tovizaf.client;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Set;

/**
 * Values bound to names for one execution, as the database takes them: the source text as a
 * string sent {@code executeNamed:value:} once per name, with each name and its value as the
 * arguments. Nothing is printed into the source: a value travels as a value.
 */
final class BoundNames {
    /** One pair of the selector: the name and its value. */
    static final String PAIR = "executeNamed:value:";
    /** The most names one execution takes: a send carries at most 21 arguments, two per name. */
    static final int MAX_NAMES = com.tesmar.tovizaf.ToviZafCodes.MAX_PERFORM_ARGS / 2;

    private static final Set<String> RESERVED = Set.of("nil", "true", "false");
    // The selectors for 0 to MAX_NAMES names, made once.
    private static final String[] SELECTORS = new String[MAX_NAMES + 1];

    static {
        for (int count = 0; count <= MAX_NAMES; ++count) SELECTORS[count] = PAIR.repeat(count);
    }

    private BoundNames() {}

    // A letter or '_', then letters, digits or '_' (ASCII), as the language reads a name.
    private static boolean isName(String name) {
        if (name.isEmpty() || !isLetter(name.charAt(0))) return false;
        for (int i = 1; i < name.length(); ++i) {
            char c = name.charAt(i);
            if (!isLetter(c) && (c < '0' || c > '9')) return false;
        }
        return true;
    }

    private static boolean isLetter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }

    /** The selector for count names. */
    static String selector(int count) {
        return SELECTORS[count];
    }

    /**
     * The arguments of the send: each name, then its value, in the map's order. Refuses a
     * name no variable may have, and more names than one send carries.
     */
    static List<Value> arguments(Map<String, ? extends Value> bindings) {
        Objects.requireNonNull(bindings, "bindings");
        if (bindings.size() > MAX_NAMES)
            throw new IllegalArgumentException("at most " + MAX_NAMES + " names per execution: " + bindings.size());
        List<Value> args = new ArrayList<>(2 * bindings.size());
        bindings.forEach((name, value) -> {
            Objects.requireNonNull(name, "bindings: a name");
            Objects.requireNonNull(value, "bindings: the value of " + name);
            if (!isName(name) || RESERVED.contains(name))
                throw new IllegalArgumentException("not a name a variable may have: \"" + name + "\"");
            args.add(Value.of(name));
            args.add(value);
        });
        return args;
    }
}

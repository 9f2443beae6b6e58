package com.tesmar.tovizaf.examples;

import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.IntegerValue;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import com.tesmar.tovizaf.client.Value;

/** A database kept in a file: what one run commits, the next run finds. */
public final class ClientFile {
    // A name with a '/' in it is a file, made on the first run; "local" would be memory.
    private static final Login LOGIN = Login.of("./shop.zafdb", "zafuser", "zafpass");

    public static void main(String[] args) {
        Database database = Database.start(Settings.defaults());
        try (Session session = database.login(LOGIN)) {
            System.out.println("visit " + visit(session));
        }
    }

    /** Counts this visit; another process on the same file may commit first: the transaction retries. */
    static long visit(Session session) {
        return session.transaction(s -> {
            boolean first = s.execute("Globals includesKey: #visits").equals(Value.of(false));
            Value visits = s.execute(first ? "Globals at: #visits put: 1" : "Globals at: #visits put: visits + 1");
            return ((IntegerValue) visits).value();
        });
    }
}

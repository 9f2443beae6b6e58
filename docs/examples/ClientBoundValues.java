package com.tesmar.tovizaf.examples;

import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import com.tesmar.tovizaf.client.Value;
import java.util.Map;

/** Values bound to names: the source stays fixed, the values travel as values. */
public final class ClientBoundValues {
    public static void main(String[] args) {
        Database database = Database.start(Settings.defaults());
        try (Session session = database.login(Login.of("local", "zafuser", "zafpass"))) {
            System.out.println(session.execute("price * count", Map.of("price", Value.of(3), "count", Value.of(4))));
            String typed = "'); Globals at: #x put: 1. ('";
            System.out.println(session.execute("name size", Map.of("name", Value.of(typed))));
            System.out.println(session.execute("name", Map.of("name", Value.of(typed))));
        }
    }
}

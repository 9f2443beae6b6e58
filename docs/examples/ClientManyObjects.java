package com.tesmar.tovizaf.examples;

import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import com.tesmar.tovizaf.client.Value;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/** Many records made at once and read at once: a few calls per batch, not two per record. */
public final class ClientManyObjects {
    public static void main(String[] args) {
        Database database = Database.start(Settings.defaults());
        try (Session session = database.login(Login.of("local", "zafuser", "zafpass"))) {
            ObjectRef parent = session.executeForObject("Globals at: #parent put: (Array new: 1)");
            List<List<Value>> rows = new ArrayList<>();
            for (int i = 1; i <= 3; ++i) rows.add(List.of(Value.of(i), Value.of("name " + i), parent));

            // Three new arrays, each holding its row's values, in an array of them.
            ObjectRef records = session.newArrays(rows);
            session.execute("Globals at: #records put: records", Map.of("records", records));
            session.commit();
            System.out.println(session.execute("records printString"));

            // The first and the last record's fields, read together.
            List<ObjectRef> chosen = new ArrayList<>();
            for (long index : new long[] {1, 3}) chosen.add((ObjectRef) session.elements(records, index, 1).get(0));
            for (List<Value> fields : session.elementsOfEach(chosen)) System.out.println(fields.subList(0, 2));
        }
    }
}

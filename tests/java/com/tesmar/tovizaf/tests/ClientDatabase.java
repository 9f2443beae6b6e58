package com.tesmar.tovizaf.tests;

import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import java.nio.file.Path;
import java.util.Collections;

/**
 * The client API started once per JVM with the smallest buffers the library takes: 16 bytes
 * or 4 references per call, so that every transfer the tests make takes many calls.
 */
final class ClientDatabase {
    static final int BUFFER_SIZE = 16;
    static final int REFERENCES_PER_CALL = BUFFER_SIZE / 4;
    static final Settings SETTINGS = Settings.defaults().withAppName("client-tests").withBufferSize(BUFFER_SIZE);
    static final Login LOGIN = Login.of("local", "zafuser", "zafpass");

    // Numbers of the embedded database's errors (zafclient/src/errors.h).
    static final int NO_SUCH_OBJECT = 4020;
    static final int NOT_A_PROCESS = 4036;

    private ClientDatabase() {}

    static Database database() {
        return Database.start(SETTINGS);
    }

    static Session login() {
        return database().login(LOGIN);
    }

    /** Whether the database still has the object: a reference to a collected one is an error. */
    static boolean exists(Session session, long oop) {
        try {
            session.release(session.reference(oop));
            return true;
        } catch (DatabaseException e) {
            if (e.number() != NO_SUCH_OBJECT) throw e;
            return false;
        }
    }

    /** A session on the database file at a path, with the default account. */
    static Session login(Path file) {
        return database().login(Login.of(file.toString(), "zafuser", "zafpass"));
    }

    /**
     * Allocates enough garbage that the embedded database collects at the end of the step,
     * twice: what nothing holds is gone afterwards.
     */
    static void collectGarbage(Session session) {
        String floats = String.join(". ", Collections.nCopies(5000, "1.5"));
        for (int round = 0; round < 2; ++round) session.execute("{" + floats + "}. nil");
    }
}

package com.tesmar.tovizaf.tests;

import com.tesmar.tovizaf.client.Session;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;

/** A test class whose tests share one session of the client API, opened first and closed last. */
abstract class OneSessionTest {
    static Session session;

    @BeforeAll
    static void openSession() {
        session = ClientDatabase.login();
    }

    @AfterAll
    static void closeSession() {
        session.close();
    }
}

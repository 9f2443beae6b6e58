package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * System and Globals are the language's own names: no variable and no global takes them (the
 * natives refuse writes into Globals itself), so that {@link Session#commit()} and
 * {@link Session#abort()} always commit and abort.
 */
class ClientKeptNamesTest {
    private static final String SYSTEM = "System is the language's own name (System commit, System abort) and cannot be ";
    private static final String GLOBALS = "Globals is the language's own name (the globals) and cannot be ";

    private Session session;
    private Session other;

    @BeforeEach
    void open() {
        session = ClientDatabase.login();
        other = ClientDatabase.login();
    }

    @AfterEach
    void close() {
        session.close();
        other.close();
    }

    record Refused(String source, String message) {
        @Override
        public String toString() {
            return source;
        }
    }

    static Stream<Refused> refused() {
        return Stream.of(new Refused("System := 'x'", "error 4030: parse error: position 1: " + SYSTEM + "assigned"),
                new Refused("y := System := 3", "error 4030: parse error: position 6: " + SYSTEM + "assigned"),
                new Refused("Globals := 3", "error 4030: parse error: position 1: " + GLOBALS + "assigned"),
                new Refused("| System | 3", "error 4030: parse error: position 3: " + SYSTEM + "declared"),
                new Refused("[:Globals | 3] value: 4", "error 4030: parse error: position 3: " + GLOBALS + "declared"),
                new Refused("[:x | | System | x] value: 4", "error 4030: parse error: position 9: " + SYSTEM + "declared"),
                new Refused("Globals at: #System put: 5", "error 4025: bad argument: " + SYSTEM + "a global"),
                new Refused("Globals at: #Globals put: 5", "error 4025: bad argument: " + GLOBALS + "a global"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refused")
    void aKeptNameIsRefusedWithItsNameAndCommitAndAbortGoOnWorking(Refused refused) {
        DatabaseException e = assertThrows(DatabaseException.class, () -> session.execute(refused.source()));
        assertEquals(refused.message(), e.getMessage());
        commitAndAbortWork();
    }

    private void commitAndAbortWork() {
        String name = "kept" + session.number();
        session.execute("Globals at: #" + name + " put: 1");
        session.commit();
        other.abort();
        assertEquals(Value.of(1), other.execute(name), "the commit published the change");
        session.execute("Globals at: #" + name + " put: 2");
        session.abort();
        assertEquals(Value.of(1), session.execute(name), "the abort dropped the change");
    }
}

package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/**
 * Classes and methods of the user's own, as a client sees them: a class, its methods and its
 * instances are objects of the database like any other, sent messages through {@code _perform},
 * run from stored source through {@code _executeObj}, read slot by slot, invisible to another
 * session until committed, gone with an abort, and found by another process on the same file.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class LanguageClassesTest {
    // One line each: FileProcess hands its child a line at a time.
    private static final List<String> POINT = List.of(
            "Object subclass: #Point instVarNames: #(x y)",
            "Point compile: 'x ^x'",
            "Point compile: 'y ^y'",
            "Point compile: 'setX: ax y: ay x := ax. y := ay'",
            "Point class compile: 'x: ax y: ay ^self new setX: ax y: ay'",
            "Point compile: 'printOn: aStream aStream nextPutAll: ''P''. aStream print: x. aStream print: y'",
            "Integer compile: 'double ^self * 2'");

    @TempDir Path folder;

    private Session session;
    private Session other;

    // A database file of each test's own: what one test commits, the next does not find.
    @BeforeEach
    void open() {
        session = ClientDatabase.login(folder.resolve("sessions.zafdb"));
        other = ClientDatabase.login(folder.resolve("sessions.zafdb"));
    }

    @AfterEach
    void close() {
        session.close();
        other.close();
    }

    private void definePoint(Session s) {
        for (String line : POINT) s.execute(line);
    }

    @Test
    void aUserMethodIsSentThroughPerformAndStoredSourceRunsThroughExecuteObject() {
        definePoint(session);
        ObjectRef point = session.executeForObject("Point");
        ObjectRef p = (ObjectRef) session.perform(point, "x:y:", Value.of(3), Value.of(4));
        assertEquals(Value.of(3), session.perform(p, "x"));
        assertEquals(Value.of("P34"), session.perform(p, "printString"));
        assertEquals(Value.of(42), session.perform(Value.of(21), "double"));
        DatabaseException missing = assertThrows(DatabaseException.class, () -> session.perform(p, "z"));
        assertEquals("error 4031: message not understood: Point does not understand #z", missing.getMessage());
        ObjectRef source = session.executeForObject("'(Point x: 5 y: 6) y double'");
        assertEquals(Value.of(12), session.executeObject(source));
    }

    @Test
    void anInstanceIsDescribedByItsClassAndItsNamedSlots() {
        definePoint(session);
        ObjectRef point = session.executeForObject("Point");
        ObjectRef p = session.executeForObject("Point x: 'a' y: 7");
        assertEquals(point.oop(), p.classOop());
        assertEquals(2, p.namedSize());
        assertEquals(0, p.indexedSize());
        assertEquals(List.of(Value.of("a"), Value.of(7)), session.namedElements(p));
        assertTrue(session.isKindOf(p, session.executeForObject("Object")));
        // A slot written through the natives is what the method reads.
        session.putNamedElements(p, 2, List.of(Value.of(9)));
        assertEquals(Value.of(9), session.perform(p, "y"));
        // The class's own slots: its name, its superclass, its named size.
        List<Value> slots = session.namedElements(point, 1, 4);
        assertEquals(Value.of("Point"), slots.get(0));
        assertEquals(session.executeForObject("Object").oop(), ((ObjectRef) slots.get(1)).oop());
        assertEquals(Value.of(2), slots.get(3));
    }

    @Test
    void aClassIsInvisibleToAnotherSessionUntilCommittedAndItsMethodsWithIt() {
        definePoint(session);
        assertEquals(Value.of(false), other.execute("Globals includesKey: #Point"));
        session.commit();
        assertEquals(Value.of(false), other.execute("Globals includesKey: #Point"));
        other.abort();
        assertEquals(Value.of("P12"), other.execute("(Point x: 1 y: 2) printString"));
        // A method added later reaches the other session at its next abort, and not before.
        session.execute("Point compile: 'sum ^x + y'");
        assertThrows(DatabaseException.class, () -> other.execute("(Point x: 1 y: 2) sum"));
        session.commit();
        other.abort();
        assertEquals(Value.of(3), other.execute("(Point x: 1 y: 2) sum"));
    }

    // The language's own methods (includes: sends =) serve every session: what one found in
    // one session's methods is not what the other finds.
    @Test
    void aMethodOneSessionFoundIsNotWhatAnotherFinds() {
        session.execute("Object subclass: #Same. Same compile: '= other ^true'");
        session.commit();
        other.abort();
        session.execute("Same compile: '= other ^false'");
        assertEquals(Value.of(false), session.execute("{Same new} includes: 3"));
        assertEquals(Value.of(true), other.execute("{Same new} includes: 3"));
        assertEquals(Value.of(false), session.execute("{Same new} includes: 3"));
    }

    @Test
    void anAbortTakesAwayAClassAndAMethodNotCommitted() {
        definePoint(session);
        session.commit();
        session.execute("Point compile: 'x ^#changed'");
        session.execute("Object subclass: #Gone");
        assertEquals(Value.symbol("changed"), session.execute("Point new x"));
        session.abort();
        assertEquals(Value.of(1), session.execute("(Point x: 1 y: 2) x"));
        assertEquals(Value.of(false), session.execute("Globals includesKey: #Gone"));
        DatabaseException gone = assertThrows(DatabaseException.class, () -> session.execute("Gone new"));
        assertEquals("error 4035: undefined variable: Gone", gone.getMessage());
    }

    @Test
    void aClassCommittedInOneProcessWorksInAnotherAndInOneRunningMeanwhileAfterItsAbort() {
        Path file = folder.resolve("classes.zafdb");
        assertEquals("IntegerValue[value=0]", FileProcess.run(file, "Globals size").get(0));
        try (FileProcess running = FileProcess.start(file, "lines")) {
            assertEquals("BooleanValue[value=false]", running.ask("Globals includesKey: #Point"));
            String[] lines = POINT.toArray(new String[0]);
            List<String> defined = FileProcess.run(file, concat(lines, "Globals at: #origin put: (Point x: 0 y: 0)",
                    "commit"));
            assertEquals("committed", defined.get(defined.size() - 1));
            assertEquals("BooleanValue[value=false]", running.ask("Globals includesKey: #Point"));
            assertEquals("aborted", running.ask("abort"));
            assertEquals("StringValue[text=P56]", running.ask("(Point x: 5 y: 6) printString"));
            running.finish();
        }
        assertEquals(List.of("StringValue[text=P00]", "BooleanValue[value=true]", "IntegerValue[value=14]",
                "StringValue[text=P34]"),
                FileProcess.run(file, "origin printString", "origin class == Point", "7 double",
                        "(Point x: 3 y: 4) printString"));
    }

    private static String[] concat(String[] first, String... more) {
        String[] all = new String[first.length + more.length];
        System.arraycopy(first, 0, all, 0, first.length);
        System.arraycopy(more, 0, all, first.length, more.length);
        return all;
    }
}

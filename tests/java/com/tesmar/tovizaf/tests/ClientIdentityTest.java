package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.client.ClientException;
import com.tesmar.tovizaf.client.DatabaseException;
import com.tesmar.tovizaf.client.ExecutionTimeoutException;
import com.tesmar.tovizaf.client.LibraryException;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.SessionClosedException;
import com.tesmar.tovizaf.client.SessionInterruptedException;
import com.tesmar.tovizaf.client.Value;
import java.time.Duration;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Executor;
import java.util.function.BiConsumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * References as Java developers use them (equal by object within their session, refused by
 * any other), one family of exceptions, and null arguments refused at once by name.
 */
class ClientIdentityTest extends OneSessionTest {

    @Test
    void aReferenceEqualsItselfBeforeAndAfterTheObjectGrew() {
        ObjectRef before = session.executeForObject("grown := Array new: 1");
        session.putElements(before, 2, List.of(Value.of(2)));
        ObjectRef after = session.executeForObject("grown");
        assertEquals(List.of(1L, 2L), List.of(before.indexedSize(), after.indexedSize()));
        assertEquals(before, after);
        assertEquals(before.hashCode(), after.hashCode());
        Map<ObjectRef, String> names = new HashMap<>();
        names.put(before, "grown");
        assertEquals("grown", names.get(after));
        assertNotEquals(before, session.executeForObject("Array new: 1"));
    }

    @Test
    void theSameObjectFromAnotherSessionIsAnotherReference() {
        try (Session other = ClientDatabase.login()) {
            ObjectRef here = session.executeForObject("Array");
            ObjectRef there = other.executeForObject("Array");
            assertEquals(here.oop(), there.oop());
            assertNotEquals(here, there);
            assertEquals(List.of(session.number(), other.number()), List.of(here.session(), there.session()));
        }
    }

    /** Every way a reference enters a call: as its target, a value, a receiver, an argument, a class. */
    static Stream<Arguments> usesOfAReference() {
        return Stream.of(
                use("elements", (s, ref) -> s.elements(ref)),
                use("elements of a range", (s, ref) -> s.elements(ref, 1, 1)),
                use("putElements target", (s, ref) -> s.putElements(ref, 1, List.of(Value.NIL))),
                use("putElements value", (s, ref) -> s.putElements(s.executeForObject("Array new: 1"), 1, List.of(ref))),
                use("namedElements", (s, ref) -> s.namedElements(ref)),
                use("bytes", (s, ref) -> s.bytes(ref, 1, 1)),
                use("putBytes", (s, ref) -> s.putBytes(ref, 1, new byte[1])),
                use("value", (s, ref) -> s.value(ref)),
                use("object", (s, ref) -> s.object(ref)),
                use("perform receiver", (s, ref) -> s.perform(ref, "yourself")),
                use("perform argument", (s, ref) -> s.perform(Value.of(1), "=", ref)),
                use("isKindOf class", (s, ref) -> s.isKindOf(Value.of(1), ref)),
                use("copyElements", (s, ref) -> s.copyElements(ref, 1, 1, s.executeForObject("Array new: 1"), 1)),
                use("release", (s, ref) -> s.release(ref)));
    }

    private static Arguments use(String name, BiConsumer<Session, ObjectRef> call) {
        return Arguments.of(name, call);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("usesOfAReference")
    void anotherSessionsReferenceIsRefused(String name, BiConsumer<Session, ObjectRef> call) {
        try (Session other = ClientDatabase.login()) {
            ObjectRef theirs = other.executeForObject("Array new: 1");
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> call.accept(session, theirs));
            assertEquals("the reference " + theirs.oop() + " belongs to session " + other.number()
                    + ", not to session " + session.number(), e.getMessage());
        }
    }

    @Test
    void aWriteWithAnotherSessionsReferenceAmongItsOwnWritesNothing() {
        try (Session other = ClientDatabase.login()) {
            ObjectRef mine = session.executeForObject("Array new: 1");
            ObjectRef theirs = other.executeForObject("Array new: 1");
            ObjectRef target = session.executeForObject("Array new: 3");
            List<Value> values = List.of(mine, Value.of("text"), theirs, other.executeForObject("Object new"));
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                    () -> session.putElements(target, 1, values));
            assertEquals("the reference " + theirs.oop() + " belongs to session " + other.number()
                    + ", not to session " + session.number(), e.getMessage());
            assertEquals(List.of(Value.NIL, Value.NIL, Value.NIL), session.elements(target));
        }
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("usesOfAReference")
    void aClosedSessionsReferenceIsRefused(String name, BiConsumer<Session, ObjectRef> call) {
        Session other = ClientDatabase.login();
        ObjectRef theirs = other.executeForObject("Array new: 1");
        other.close();
        SessionClosedException e = assertThrows(SessionClosedException.class, () -> call.accept(session, theirs));
        assertEquals("the reference " + theirs.oop() + " belongs to session " + other.number() + ", which is closed",
                e.getMessage());
        assertThrows(SessionClosedException.class, () -> call.accept(other, theirs));
    }

    @Test
    void everyExceptionOfTheApiIsAClientException() {
        List<Class<?>> family = List.of(DatabaseException.class, LibraryException.class,
                ExecutionTimeoutException.class, SessionInterruptedException.class, SessionClosedException.class);
        assertEquals(List.of(true, true, true, true, true),
                family.stream().map(ClientException.class::isAssignableFrom).toList());
        assertEquals(false, SessionClosedException.class.isAssignableFrom(SessionInterruptedException.class)
                || SessionInterruptedException.class.isAssignableFrom(SessionClosedException.class));
    }

    @Test
    void usersBuildTheExceptionsTheirTestsNeed() {
        DatabaseException e = new DatabaseException(4031, "message not understood: #foo", 3613, 10, true,
                List.of(7L, 9L));
        assertEquals(List.of(4031, "message not understood: #foo", 3613L, 10L, true, List.of(7L, 9L),
                "error 4031: message not understood: #foo", true),
                List.of(e.number(), e.databaseMessage(), e.category(), e.context(), e.fatal(), e.arguments(),
                        e.getMessage(), e.suspendedProcess().isEmpty()));
        assertEquals("error 2318: refused", new LibraryException("refused").getMessage());
        assertEquals("session 4: no result within PT1S",
                new ExecutionTimeoutException(4, Duration.ofSeconds(1), "no result").getMessage());
    }

    /** A call with one null argument, and the name its exception gives. */
    static Stream<Arguments> nullArguments() {
        ObjectRef[] array = new ObjectRef[1];
        return Stream.of(
                nullArgument("timeout", s -> s.execute("1", (Duration) null)),
                nullArgument("bindings", s -> s.execute("1", (Map<String, Value>) null)),
                nullArgument("source", s -> s.execute(null)),
                nullArgument("timeout", s -> s.perform(Value.of(1), "+", List.of(Value.of(1)), null)),
                nullArgument("args[1]", s -> s.perform(Value.of(1), "between:and:", Value.of(1), null)),
                nullArgument("args", s -> s.perform(Value.of(1), "yourself", (Value[]) null)),
                nullArgument("values", s -> s.putElements(target(s, array), 1, null)),
                nullArgument("values[1]", s -> s.putElements(target(s, array), 1, Arrays.asList(Value.NIL, null))),
                nullArgument("bytes", s -> s.putBytes(target(s, array), 1, null)),
                nullArgument("into", s -> s.readBytes(target(s, array), 1, null, 0, 0)),
                nullArgument("object", s -> s.elements(null)),
                nullArgument("value", s -> s.release((Value) null)),
                nullArgument("values", s -> s.release((List<Value>) null)),
                nullArgument("executor", s -> s.executeAsync("1", (Executor) null)));
    }

    private static ObjectRef target(Session s, ObjectRef[] made) {
        if (made[0] == null) made[0] = s.executeForObject("Array new: 1");
        return made[0];
    }

    private static Arguments nullArgument(String name, java.util.function.Consumer<Session> call) {
        return Arguments.of(name, call);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("nullArguments")
    void aNullArgumentIsRefusedAtOnceByName(String name, java.util.function.Consumer<Session> call) {
        NullPointerException e = assertThrows(NullPointerException.class, () -> call.accept(session));
        assertEquals(name, e.getMessage());
        assertTrue(session.isOpen());
    }
}

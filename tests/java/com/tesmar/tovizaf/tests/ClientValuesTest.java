package com.tesmar.tovizaf.tests;

import static com.tesmar.tovizaf.ToviZafCodes.OBJ_NO_OOP;
import static com.tesmar.tovizaf.ToviZafCodes.RC_OK;
import static com.tesmar.tovizaf.ToviZafCodes.SPECIAL_CHARACTER_CLASS;
import static com.tesmar.tovizaf.ToviZafCodes.SPECIAL_SMALL_INTEGER_CLASS;
import static com.tesmar.tovizaf.ToviZafCodes.VT_DBSTRING;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.BytesValue;
import com.tesmar.tovizaf.client.ObjectFormat;
import com.tesmar.tovizaf.client.ObjectRef;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.function.Function;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Values of every kind through the client API: what sources of the language answer, and
 * values that travel to the database and back unchanged by every path (a message send, an
 * element written and read, an object made and read).
 */
class ClientValuesTest extends OneSessionTest {

    static Stream<Arguments> sources() {
        String longText = "ab".repeat(500);
        return Stream.of(
                Arguments.of("3 + 4", Value.of(7)),
                Arguments.of("-7 // 2", Value.of(-4)),
                Arguments.of("536870911 + 1", Value.of(536870912L)),
                Arguments.of("9223372036854775807", Value.of(Long.MAX_VALUE)),
                Arguments.of("-9223372036854775808", Value.of(Long.MIN_VALUE)),
                Arguments.of("7 / 2", Value.of(3.5)),
                Arguments.of("2.5e-7", Value.of(2.5e-7)),
                Arguments.of("'abc' , 'def'", Value.of("abcdef")),
                Arguments.of("'it''s'", Value.of("it's")),
                Arguments.of("'" + longText + "'", Value.of(longText)),
                Arguments.of("'abc' asUppercase", Value.of("ABC")),
                Arguments.of("#at:put:", Value.symbol("at:put:")),
                Arguments.of("'two words' asSymbol", Value.symbol("two words")),
                Arguments.of("$a", Value.character('a')),
                Arguments.of("1000 asCharacter", Value.character(1000)),
                Arguments.of("128512 asCharacter", Value.character(0x1F600)),
                Arguments.of("nil", Value.NIL),
                Arguments.of("", Value.NIL),
                Arguments.of("3 > 4", Value.of(false)),
                Arguments.of("true & true", Value.of(true)));
    }

    @ParameterizedTest(name = "[{index}] {0}")
    @MethodSource("sources")
    void aSourceAnswersItsValue(String source, Value expected) {
        assertEquals(expected, session.execute(source));
    }

    /** A value, or one that needs the session to be named (a byte object's class). */
    static Stream<Arguments> values() {
        byte[] contents = {0, 1, (byte) 0x80, (byte) 0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l',
                           'm', 'n', 'o'};
        Function<Session, Value> bytes = s -> new BytesValue(s.executeForObject("CharacterCollection").oop(), contents);
        Function<Session, Value> array = s -> s.executeForObject("{1. 'two'. #three}");
        return Stream.of(
                fixed(Value.NIL), fixed(Value.of(true)), fixed(Value.of(false)),
                fixed(Value.character(0)), fixed(Value.character('a')), fixed(Value.character(0xFF)),
                fixed(Value.character(0x100)), fixed(Value.character(0xFFFF)), fixed(Value.character(0x10000)),
                fixed(Value.character(Character.MAX_CODE_POINT)),
                fixed(Value.of(0)), fixed(Value.of(-1)), fixed(Value.of((1 << 29) - 1)), fixed(Value.of(1 << 29)),
                fixed(Value.of(-(1 << 29) - 1)), fixed(Value.of(Integer.MAX_VALUE)), fixed(Value.of(Integer.MIN_VALUE)),
                fixed(Value.of(1L << 31)), fixed(Value.of(-(1L << 31) - 1)), fixed(Value.of(Long.MAX_VALUE)),
                fixed(Value.of(Long.MIN_VALUE)),
                fixed(Value.of(0.0)), fixed(Value.of(-0.0)), fixed(Value.of(1.5)), fixed(Value.of(Double.NaN)),
                fixed(Value.of(Double.NEGATIVE_INFINITY)), fixed(Value.of(Double.MIN_VALUE)),
                fixed(Value.of(Double.MAX_VALUE)),
                fixed(Value.of("")), fixed(Value.of("abc")), fixed(Value.of("it's")),
                fixed(Value.of("nul\u0000inside")),
                fixed(Value.of("\u00fcn\u00efc\u00f6de \u20ac \ud83d\ude00")), fixed(Value.of("x".repeat(1000))),
                fixed(Value.of("a\ud800b")), fixed(Value.of("\udc00")), fixed(Value.of("\ude00\ud83d")),
                fixed(Value.of("\uffff\ufffe")),
                fixed(Value.symbol("foo")), fixed(Value.symbol("at:put:")), fixed(Value.symbol("with space")),
                Arguments.of("bytes of a CharacterCollection", bytes),
                Arguments.of("an Array", array));
    }

    private static Arguments fixed(Value value) {
        Function<Session, Value> same = s -> value;
        String name = value.toString();
        return Arguments.of(name.length() > 60 ? name.substring(0, 60) + "..." : name, same);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("values")
    void aValueComesBackAsItWentThroughAMessageSend(String name, Function<Session, Value> made) {
        Value value = made.apply(session);
        assertEquals(value, session.perform(value, "yourself"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("values")
    void aValueComesBackAsItWentThroughAnElement(String name, Function<Session, Value> made) {
        Value value = made.apply(session);
        ObjectRef array = session.executeForObject("Array new: 1");
        session.putElements(array, 1, List.of(value));
        assertEquals(List.of(value), session.elements(array));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("values")
    void aValueComesBackAsItWentThroughAnObjectOfItsOwn(String name, Function<Session, Value> made) {
        Value value = made.apply(session);
        ObjectRef object = session.object(value);
        assertEquals(value, session.value(object));
    }

    static Stream<String> doubleByteTexts() {
        return Stream.of("", "abc", "a\ud800b", "\udc00", "\ud83d\ude00", "\ude00\ud83d", "\u0000\uffff",
                "\u20ac".repeat(300));
    }

    /** A DoubleByteString made through the natives reads back unit for unit, lone surrogates included. */
    @ParameterizedTest(name = "{index}")
    @MethodSource("doubleByteTexts")
    void aDoubleByteStringKeepsEveryUnit(String text) {
        ToviZafReport report = new ToviZafReport();
        report.objType = OBJ_NO_OOP;
        report.valueType = VT_DBSTRING;
        report.valueString = text;
        ToviZafException exc = new ToviZafException();
        assertEquals(RC_OK, ToviZafInterface._setup(session.number(), report, exc), exc.message);
        ObjectRef string = session.reference(report.oop);
        assertEquals(Value.of(text), session.value(string));
        assertEquals(text.length() * 2L, string.indexedSize());
        long[] oops = {report.oop};
        assertEquals(RC_OK, ToviZafInterface._releaseOops(session.number(), oops, 1, exc), exc.message);
    }

    @Test
    void anObjectAnsweredUndecodedIsTheObjectItself() {
        ObjectRef string = session.executeForObject("'abc' , 'def'");
        assertEquals(ObjectFormat.BYTES, string.format());
        assertEquals(6, string.indexedSize());
        assertArrayEquals("abcdef".getBytes(StandardCharsets.US_ASCII), session.bytes(string));
        assertEquals(Value.of("abcdef"), session.value(string));
        assertTrue(session.isKindOf(string, session.executeForObject("String")));
        assertFalse(session.isKindOf(Value.of(3), session.executeForObject("String")));
    }

    static Stream<Arguments> immediates() {
        return Stream.of(Arguments.of("3", SPECIAL_SMALL_INTEGER_CLASS), Arguments.of("$z", SPECIAL_CHARACTER_CLASS));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("immediates")
    void anImmediateAnsweredUndecodedIsAReferenceOfItsClass(String source, int classIndex) {
        ObjectRef immediate = session.executeForObject(source);
        assertEquals(ObjectFormat.IMMEDIATE, immediate.format());
        assertFalse(immediate.isHeapObject());
        assertEquals(ClientDatabase.database().specialObjects().get(classIndex), immediate.classOop());
        assertEquals(session.executeForObject(source + " class").oop(), immediate.classOop());
        assertEquals(session.execute(source), session.value(immediate));
    }

    @Test
    void aReferenceSentAsAnArgumentIsTheSameObject() {
        ObjectRef array = session.executeForObject("Array new: 2");
        assertEquals(Value.of("x"), session.perform(array, "at:put:", Value.of(2), Value.of("x")));
        assertEquals(List.of(Value.NIL, Value.of("x")), session.elements(array));
        assertInstanceOf(ObjectRef.class, session.perform(array, "yourself"));
        assertEquals(array.oop(), ((ObjectRef) session.perform(array, "yourself")).oop());
    }
}

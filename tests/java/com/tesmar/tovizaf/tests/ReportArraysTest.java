package com.tesmar.tovizaf.tests;

import static com.tesmar.tovizaf.ToviZafCodes.*;
import static com.tesmar.tovizaf.tests.TestDatabase.describe;
import static com.tesmar.tovizaf.tests.TestDatabase.genericError;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

/**
 * Arrays of reports as a client sees them: reports shorter than the count are used as far as
 * they go, and the element past the end fails the call with the VM's own index exception as
 * well as the library's error; a count of 0 needs no array; a foreign element is refused
 * before the target is converted.
 */
class ReportArraysTest {
    private static int session;

    @BeforeAll
    static void open() {
        session = TestDatabase.login();
    }

    /** The four range natives, called as a client calls them. */
    enum RangeNative {
        GET_OBJS("getObjs", "getObjs()"),
        PUT_OBJS("putObjs", "pubObjs()"),
        GET_NAMED_OBJS("getNamedObjs", "getNamedObjs()"),
        PUT_NAMED_OBJS("putNamedObjs", "putNamedObjs()");

        final String name;
        final String elementMissing;

        RangeNative(String name, String missingIn) {
            this.name = name;
            this.elementMissing = "Problem with GetObjectArrayElement in " + missingIn;
        }

        boolean named() {
            return this == GET_NAMED_OBJS || this == PUT_NAMED_OBJS;
        }

        int call(ToviZafReport target, long startIndex, int count, Object[] reports, ToviZafException exc) {
            switch (this) {
                case GET_OBJS: return ToviZafInterface._getObjs(session, target, startIndex, count, reports, exc);
                case PUT_OBJS: return ToviZafInterface._putObjs(session, target, startIndex, count, reports, exc);
                case GET_NAMED_OBJS:
                    return ToviZafInterface._getNamedObjs(session, target, startIndex, count, reports, exc);
                default: return ToviZafInterface._putNamedObjs(session, target, startIndex, count, reports, exc);
            }
        }
    }

    /** Four references: a calendar's named slots, or an Array of four small integers. */
    private static ToviZafReport target(boolean named) {
        return named ? TestDatabase.calendar(session) : TestDatabase.run(session, "{1. 2. 3. 4}");
    }

    /** The four references the target holds, as a full read gives them. */
    private static List<Long> held(ToviZafReport target, boolean named) {
        ToviZafReport[] reports = {new ToviZafReport(), new ToviZafReport(), new ToviZafReport(),
                new ToviZafReport()};
        ToviZafException exc = new ToviZafException();
        int code = named ? ToviZafInterface._getNamedObjs(session, target, 1, 4, reports, exc)
                         : ToviZafInterface._getObjs(session, target, 1, 4, reports, exc);
        TestDatabase.check(code, exc);
        List<Long> oops = new ArrayList<>();
        for (ToviZafReport r : reports) oops.add(r.oop);
        return oops;
    }

    @ParameterizedTest
    @EnumSource(value = RangeNative.class, names = {"GET_OBJS", "GET_NAMED_OBJS"})
    void aReadFillsTheReportsThereAreAndThrowsAtTheNext(RangeNative n) {
        ToviZafReport target = target(n.named());
        List<Long> expected = held(target, n.named()).subList(0, 2);
        ToviZafReport[] reports = {new ToviZafReport(), new ToviZafReport()};
        ToviZafException exc = new ToviZafException();
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> n.call(target, 1, 4, reports, exc));
        assertEquals(genericError(n.elementMissing), describe(exc));
        assertEquals(expected, List.of(reports[0].oop, reports[1].oop));
    }

    @ParameterizedTest
    @EnumSource(value = RangeNative.class, names = {"GET_OBJS", "GET_NAMED_OBJS"})
    void aReadThatDeliversNoMoreThanTheReportsHoldSucceeds(RangeNative n) {
        ToviZafReport target = target(n.named());
        List<Long> expected = held(target, n.named()).subList(2, 4);
        ToviZafReport[] reports = {new ToviZafReport(), new ToviZafReport(), new ToviZafReport()};
        ToviZafException exc = new ToviZafException();
        assertEquals(2, n.call(target, 3, 5, reports, exc));
        assertEquals(expected, List.of(reports[0].oop, reports[1].oop));
        assertEquals(0, reports[2].oop);
    }

    @ParameterizedTest
    @EnumSource(value = RangeNative.class, names = {"PUT_OBJS", "PUT_NAMED_OBJS"})
    void aWriteFromTooFewReportsThrowsAndStoresNothing(RangeNative n) {
        ToviZafReport target = target(n.named());
        List<Long> before = held(target, n.named());
        Object[] reports = {TestDatabase.integer(41), TestDatabase.integer(42)};
        ToviZafException exc = new ToviZafException();
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> n.call(target, 1, 3, reports, exc));
        assertEquals(genericError(n.elementMissing), describe(exc));
        assertEquals(before, held(target, n.named()));
    }

    @ParameterizedTest
    @EnumSource(RangeNative.class)
    void aCountOfZeroNeedsNoArray(RangeNative n) {
        ToviZafReport target = target(n.named());
        List<Long> before = held(target, n.named());
        assertEquals(RC_OK, n.call(target, 1, 0, null, new ToviZafException()));
        assertEquals(before, held(target, n.named()));
    }

    @Test
    void removingNothingNeedsNoArray() {
        assertEquals(RC_OK, ToviZafInterface._removeFromExportSet(session, null, 0, new ToviZafException()));
    }

    // The target of a refused call is not converted: a string value makes no object.
    @ParameterizedTest
    @EnumSource(RangeNative.class)
    void aForeignFirstElementLeavesTheTargetUnconverted(RangeNative n) {
        ToviZafReport target = new ToviZafReport();
        target.objType = OBJ_NO_OOP;
        target.valueType = VT_STRING;
        target.valueString = "not made";
        String before = describe(target);
        ToviZafException exc = new ToviZafException();
        assertEquals(RC_FAILED, n.call(target, 1, 1, new Object[] {"abc"}, exc));
        assertEquals(genericError(n.name + "(): element 0 of reports is not a ToviZafReport"), describe(exc));
        assertEquals(before, describe(target));
    }
}

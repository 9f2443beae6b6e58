package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafReport;
import java.util.Arrays;
import java.util.List;

/** The one place where values become reports and reports become values. */
final class ValueCodec {
    // The widest values a report carries: larger ones are made by the database (ReportMaker).
    private static final int MAX_REPORTED_CHARACTER = 0xFFFF;

    /** The classes that decoding tells apart, learnt per session at login; 0 when unknown. */
    record KnownClasses(long string, long symbol, long largeInteger) {
        static final KnownClasses NONE = new KnownClasses(0, 0, 0);
    }

    /**
     * What decoding asks of the session: bytes beyond the preload, a kind test, and the
     * session whose references it makes.
     */
    interface Reader {
        byte[] bytes(ToviZafReport object, long start, int count);

        boolean isKindOf(long oop, long classOop);

        Engine owner();
    }

    /** Whether decoding keeps every object as a reference, or turns plain values into values. */
    enum Decoding {
        VALUES,
        OBJECTS
    }

    private ValueCodec() {}

    /** Whether a report carries a value that the library converts itself. */
    static boolean isDirect(Value value) {
        if (value instanceof IntegerValue i) return i.value() == (int) i.value();
        if (value instanceof CharacterValue c) return c.codePoint() <= MAX_REPORTED_CHARACTER;
        return !(value instanceof SymbolValue || value instanceof BytesValue);
    }

    /** The report of a plain value that {@link #isDirect} accepts (references: ReportMaker.report). */
    static ToviZafReport toReport(Value value) {
        if (value instanceof NilValue) return plain(VT_NIL);
        ToviZafReport report;
        if (value instanceof BooleanValue b) {
            report = plain(VT_BOOLEAN);
            report.valueLong = b.value() ? 1 : 0;
        } else if (value instanceof CharacterValue c) {
            report = plain(VT_CHARACTER);
            report.valueLong = c.codePoint();
        } else if (value instanceof IntegerValue i) {
            report = plain(VT_INTEGER);
            report.valueLong = i.value();
        } else if (value instanceof DoubleValue d) {
            report = plain(VT_DOUBLE);
            report.valueDouble = d.value();
        } else if (value instanceof StringValue s) {
            report = plain(VT_STRING);
            report.valueString = s.text();
        } else {
            throw new IllegalArgumentException("the database makes this value: " + value);
        }
        return report;
    }

    /** Whether a native pins a string to send this report: a string value. */
    static boolean pins(ToviZafReport report) {
        return report.objType == OBJ_NO_OOP && (report.valueType == VT_STRING || report.valueType == VT_DBSTRING);
    }

    /** A report naming a reference. */
    static ToviZafReport reference(long oop, byte objType) {
        ToviZafReport report = new ToviZafReport();
        report.oop = oop;
        report.objType = objType == OBJ_NO_OOP ? OBJ_POINTERS : objType;
        return report;
    }

    /** A fresh report for a native to fill. */
    static ToviZafReport empty() {
        ToviZafReport report = new ToviZafReport();
        report.objType = OBJ_POINTERS;
        return report;
    }

    /** Readies a report that _getObjs filled for another read, as {@link #empty} makes one. */
    static void clear(ToviZafReport report) {
        report.objType = OBJ_POINTERS;
        report.valueType = 0;
    }

    /** Whether a filled report names a heap object, which the library keeps for the client. */
    static boolean isHeapObject(ToviZafReport report) {
        return report.objType != OBJ_SPECIAL && report.oop != 0 && report.oop != NO_OBJECT;
    }

    // The reference the library writes for "no object at all" (not even nil).
    private static final long NO_OBJECT = 1;

    /**
     * The value a described report stands for. specialOops gives the classes of immediates; a
     * string longer than its preload is read whole through reader.
     */
    static Value decode(ToviZafReport r, Decoding decoding, KnownClasses classes, List<Long> specialOops,
            Reader reader) {
        if (r.objType == OBJ_SPECIAL) {
            Value immediate = immediate(r);
            if (decoding == Decoding.VALUES && immediate != null) return immediate;
            return new ObjectRef(reader.owner(), r.oop, immediateClass(r, specialOops), ObjectFormat.IMMEDIATE, 0, 0,
                    false);
        }
        if (decoding == Decoding.OBJECTS) return objectRef(reader.owner(), r);
        switch (r.valueType) {
            case VT_DOUBLE:
                return new DoubleValue(r.valueDouble);
            case VT_STRING:
                if (r.classOop == classes.symbol() && classes.symbol() != 0)
                    return new SymbolValue(ModifiedUtf8.decode(allBytes(r, reader)));
                if (classes.string() == 0 || r.classOop == classes.string() || reader.isKindOf(r.oop, classes.string()))
                    return new StringValue(ModifiedUtf8.decode(allBytes(r, reader)));
                return new BytesValue(r.classOop, allBytes(r, reader));
            case VT_DBSTRING:
                return new StringValue(utf16Units(allBytes(r, reader)));
            case VT_BYTES:
                if (r.classOop == classes.largeInteger() && classes.largeInteger() != 0 && r.indexedSize == Long.BYTES)
                    return new IntegerValue(littleEndian(allBytes(r, reader)));
                return new BytesValue(r.classOop, allBytes(r, reader));
            default:
                return objectRef(reader.owner(), r);
        }
    }

    /** The reference and description of a report of a heap object, handed out by owner. */
    static ObjectRef objectRef(Engine owner, ToviZafReport r) {
        return new ObjectRef(owner, r.oop, r.classOop, ObjectFormat.of(r.objType), r.namedSize, r.indexedSize,
                r.isCollection);
    }

    private static ToviZafReport plain(byte valueType) {
        ToviZafReport report = new ToviZafReport();
        report.objType = OBJ_NO_OOP;
        report.valueType = valueType;
        return report;
    }

    // Null for an immediate of no kind the library names.
    private static Value immediate(ToviZafReport r) {
        switch (r.valueType) {
            case VT_NIL: return Value.NIL;
            case VT_BOOLEAN: return Value.of(r.valueLong != 0);
            // The report holds only the code's low 8 bits: the reference carries all of it.
            case VT_CHARACTER: return new CharacterValue((int) (r.oop >>> CHARACTER_CODE_SHIFT));
            case VT_INTEGER: return new IntegerValue(r.valueLong);
            default: return null;
        }
    }

    private static long immediateClass(ToviZafReport r, List<Long> specialOops) {
        switch (r.valueType) {
            case VT_NIL: return specialOops.get(SPECIAL_UNDEFINED_OBJECT_CLASS);
            case VT_BOOLEAN: return specialOops.get(SPECIAL_BOOLEAN_CLASS);
            case VT_CHARACTER: return specialOops.get(SPECIAL_CHARACTER_CLASS);
            case VT_INTEGER: return specialOops.get(SPECIAL_SMALL_INTEGER_CLASS);
            default: return 0;
        }
    }

    // The preloaded bytes, and the rest read from the object.
    private static byte[] allBytes(ToviZafReport r, Reader reader) {
        if (r.indexedSize > Integer.MAX_VALUE - Long.BYTES)
            throw new UnsupportedOperationException("object " + r.oop + " holds " + r.indexedSize
                    + " bytes, more than a Java array can");
        int size = (int) r.indexedSize;
        byte[] preloaded = r.valueBytes == null ? new byte[0] : r.valueBytes;
        // The report is the decoder's alone: its array becomes the value's when it fits exactly.
        if (preloaded.length == size) return preloaded;
        if (preloaded.length > size) return Arrays.copyOf(preloaded, size);
        byte[] all = Arrays.copyOf(preloaded, size);
        byte[] rest = reader.bytes(r, preloaded.length + 1L, size - preloaded.length);
        System.arraycopy(rest, 0, all, preloaded.length, rest.length);
        return all;
    }

    // UTF-16 code units, little-endian, kept unit for unit: a lone surrogate stays itself
    // (a charset's decoder would replace it).
    private static String utf16Units(byte[] bytes) {
        char[] units = new char[bytes.length / 2];
        for (int i = 0; i < units.length; ++i) {
            units[i] = (char) ((bytes[2 * i] & 0xFF) | (bytes[2 * i + 1] & 0xFF) << 8);
        }
        return new String(units);
    }

    private static long littleEndian(byte[] bytes) {
        long value = 0;
        for (int i = Long.BYTES - 1; i >= 0; --i) value = (value << 8) | (bytes[i] & 0xFF);
        return value;
    }
}

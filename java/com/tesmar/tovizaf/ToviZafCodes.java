package com.tesmar.tovizaf;

/**
 * The numbers of the Java side in one place: the result codes of the natives in
 * {@link ToviZafInterface}, the error numbers of the library's own errors, the codes of
 * {@link ToviZafReport#objType} and {@link ToviZafReport#valueType}, the arguments and the
 * answer of {@link ToviZafInterface#_initialize}, and the fixed references the library writes
 * into reports.
 */
public final class ToviZafCodes {
    private ToviZafCodes() {}

    // Result codes

    /** {@code _initialize} completed, now or earlier. */
    public static final int RC_INITIALIZED = 32;
    /** Success; the natives that answer a count or a session answer it instead (0 or above). */
    public static final int RC_OK = 0;
    /** {@code _nbEnd} only: the result is not ready yet. */
    public static final int RC_NOT_READY = 1;
    /** Failure, described in the {@link ToviZafException} passed as the last argument. */
    public static final int RC_FAILED = -1;
    /** A Java-side allocation failed: pinning a string, making a Java string or array. */
    public static final int RC_ALLOCATION_FAILED = -2;

    // Error numbers of the library itself

    /**
     * A generic error of the library's own: a call it refuses before the client library is
     * asked, or a failure it found itself. Category and context are {@link #NIL_OOP}.
     */
    public static final int GENERIC_ERROR = 2318;
    /**
     * The error that {@code _continue} answers in error mode: its message is the caller's
     * text and its three arguments are {@link #GENERIC_ERROR} (the number itself) and the
     * references of the new database strings holding the message and the stack.
     */
    public static final int CONTINUE_ERROR = 2372;

    // ToviZafReport.objType

    /** On input only: the value fields, not {@code oop}, carry the value to convert. */
    public static final byte OBJ_NO_OOP = -1;
    /** An object of references (named and indexed). */
    public static final byte OBJ_POINTERS = 0;
    /** An object of bytes (strings, floats, large integers, ...). */
    public static final byte OBJ_BYTES = 1;
    /** An object of references of the client library's third format, described as pointers. */
    public static final byte OBJ_FORMAT2 = 2;
    /** An immediate: nil, a boolean, a character or a small integer; no heap object. */
    public static final byte OBJ_SPECIAL = 3;

    // ToviZafReport.valueType

    /** No value: on input, nothing to convert (and no reference results). */
    public static final byte VT_NONE = -1;
    /** Nil. */
    public static final byte VT_NIL = 0;
    /** A boolean; {@code valueLong} is 1 for true, 0 for false. */
    public static final byte VT_BOOLEAN = 1;
    /**
     * A character. On input {@code valueLong} holds its code (the low 16 bits are taken); on
     * output only its low 8 bits, sign-extended: the reference carries the whole code.
     */
    public static final byte VT_CHARACTER = 2;
    /**
     * An integer. On input {@code valueLong} holds it (the low 32 bits are taken); on output a
     * small integer's value.
     */
    public static final byte VT_INTEGER = 3;
    /** A float; {@code valueDouble} holds it. */
    public static final byte VT_DOUBLE = 4;
    /** On output: a byte object that is no float and no string; {@code valueBytes} is preloaded. */
    public static final byte VT_BYTES = 5;
    /** On output: an object of references; {@code valueLongs} is preloaded. */
    public static final byte VT_OOPS = 6;
    /** A string of modified UTF-8 bytes; on input {@code valueString} holds its text. */
    public static final byte VT_STRING = 7;
    /** A string of UTF-16 code units, little-endian; on input {@code valueString} holds its text. */
    public static final byte VT_DBSTRING = 8;
    /**
     * A calendar: {@code valueInt1} the year, {@code valueInt2} the day of the year,
     * {@code valueLong} the milliseconds.
     */
    public static final byte VT_CALENDAR = 9;

    // _initialize

    /** {@code useLinked}: ask the loader for the linked (in-process) client library. */
    public static final int LOAD_LINKED = 0;
    /** {@code useLinked}: ask the loader for the remote client library (any value but 0). */
    public static final int LOAD_REMOTE = 1;
    /** {@code debugLevel}: no trace. */
    public static final int TRACE_OFF = 0;
    /** {@code debugLevel}: information lines ({@code [ INFO ] }) on standard output. */
    public static final int TRACE_INFO = 1;
    /** {@code debugLevel}: information and debug lines ({@code [DEBUGC] }) on standard output. */
    public static final int TRACE_DEBUG = 2;
    /** The smallest {@code bufSize}; also the smallest preload, to which a smaller one is raised. */
    public static final int MIN_BUFFER_SIZE = 16;
    /** Bytes of the transfer buffer per reference: a call moves at most {@code bufSize / 4} references. */
    public static final int BYTES_PER_REFERENCE = 4;
    /** The length of {@code specialOops} that {@code _initialize} fills. */
    public static final int SPECIAL_OOPS_LENGTH = 16;

    // Indexes into specialOops

    /** {@code specialOops} index: nil's reference. */
    public static final int SPECIAL_NIL = 0;
    /** {@code specialOops} index: the class Array. */
    public static final int SPECIAL_ARRAY_CLASS = 1;
    /** {@code specialOops} index: the category of the client library's errors. */
    public static final int SPECIAL_ERROR_CATEGORY = 2;
    /** {@code specialOops} index: the small integer 0's reference. */
    public static final int SPECIAL_ZERO = 3;
    /** {@code specialOops} index: the small integer 1's reference. */
    public static final int SPECIAL_ONE = 4;
    /** {@code specialOops} index: the smallest small integer, as a number (-2<sup>29</sup>). */
    public static final int SPECIAL_MIN_SMALL_INTEGER = 5;
    /** {@code specialOops} index: the largest small integer, as a number (2<sup>29</sup> - 1). */
    public static final int SPECIAL_MAX_SMALL_INTEGER = 6;
    /** {@code specialOops} index: true's reference. */
    public static final int SPECIAL_TRUE = 7;
    /** {@code specialOops} index: false's reference. */
    public static final int SPECIAL_FALSE = 8;
    /** {@code specialOops} index: the class of nil, UndefinedObject. */
    public static final int SPECIAL_UNDEFINED_OBJECT_CLASS = 9;
    /** {@code specialOops} index: the class Object. */
    public static final int SPECIAL_OBJECT_CLASS = 10;
    /** {@code specialOops} index: the class Class. */
    public static final int SPECIAL_CLASS_CLASS = 11;
    /** {@code specialOops} index: the class SmallInteger. */
    public static final int SPECIAL_SMALL_INTEGER_CLASS = 12;
    /** {@code specialOops} index: the class Boolean. */
    public static final int SPECIAL_BOOLEAN_CLASS = 13;
    /** {@code specialOops} index: the class Character. */
    public static final int SPECIAL_CHARACTER_CLASS = 14;
    /** {@code specialOops} index: unused, always 0. */
    public static final int SPECIAL_UNUSED = 15;

    // References

    /** The reference of nil; the library's own errors carry it as their category and context. */
    public static final long NIL_OOP = 10;
    /** The reference of true. */
    public static final long TRUE_OOP = 38;
    /** The reference of false. */
    public static final long FALSE_OOP = 6;
    /** The low bits of a character's reference: code &times; 32 + 14. */
    public static final long CHARACTER_TAG = 14;
    /** The bits of a reference that hold a character's tag. */
    public static final long CHARACTER_TAG_MASK = 0x1F;
    /** How far a character's code is shifted in its reference. */
    public static final int CHARACTER_CODE_SHIFT = 5;

    // Other limits

    /** The most arguments {@code _perform} sends. */
    public static final int MAX_PERFORM_ARGS = 21;
    /** The most arguments an error record carries. */
    public static final int MAX_ERROR_ARGS = 10;
    /**
     * {@code _isKindOf}'s answer when the object is a kind of the class, from the embedded
     * library; another client library may answer any positive value. Test for it with
     * {@code > NOT_KIND_OF}.
     */
    public static final int KIND_OF = 1;
    /** {@code _isKindOf}'s answer when the object is not a kind of the class. */
    public static final int NOT_KIND_OF = 0;
}

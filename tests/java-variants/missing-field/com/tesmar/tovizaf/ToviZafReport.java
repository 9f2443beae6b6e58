package com.tesmar.tovizaf;

/** A report class that lacks valueLongs: start-up must refuse it. */
public class ToviZafReport {
    public long oop;
    public long classOop;
    public long classHistoryOop;
    /** Object format; -1 on input means the value fields, not {@code oop}, carry the value. */
    public byte objType;
    public int namedSize;
    public long indexedSize;
    public boolean isCollection;
    public boolean isString;
    public boolean isDBString;
    public byte valueType;
    public int valueInt1;
    public int valueInt2;
    public long valueLong;
    public double valueDouble;
    public byte[] valueBytes;
    public String valueString;

    public ToviZafReport() {}
}

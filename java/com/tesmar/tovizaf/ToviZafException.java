package com.tesmar.tovizaf;

/** Receives the details of a failed native call. */
public class ToviZafException {
    public int number;
    public String message;
    public long category;
    public long context;
    public boolean fatal;
    public int argCount;
    public long[] args;

    public ToviZafException() {}
}

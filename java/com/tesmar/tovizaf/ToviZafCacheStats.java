package com.tesmar.tovizaf;

/** Cache statistics record; the 32-bit library never fills it. */
public class ToviZafCacheStats {
    public int type;
    public String name;
    public long pid;
    public long sid;
    public int[] stats32;
    public long[] stats64;

    public ToviZafCacheStats() {}
}

package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafCodes;
import java.time.Duration;
import java.util.Objects;

/**
 * The settings the library starts with, once per process.
 *
 * <p>The buffer size bounds every transfer: a call moves at most {@code bufferSize} bytes or
 * {@code bufferSize / 4} references. The client API splits larger reads and writes into as
 * many calls as they need; a larger buffer means fewer calls and more memory held by the
 * library for the life of the process.
 *
 * @param appName the application's name, given to the client library
 * @param bufferSize the size of the library's transfer buffer in bytes, at least 16
 * @param preloadSize how many bytes of an object's contents a description brings along, 0 to
 *     {@code bufferSize} (the library raises a size below 16 to 16)
 * @param traceLevel what the library writes to standard output
 * @param linked true to ask the loader for the linked (in-process) client library, false for
 *     the remote one
 * @param timeout the longest a call without a timeout of its own waits, for its session and
 *     for its result ({@link ExecutionTimeoutException} then); null, the default, waits as
 *     long as it takes. Closing, releasing and resuming are not limited by it.
 */
public record Settings(String appName, int bufferSize, int preloadSize, TraceLevel traceLevel, boolean linked,
        Duration timeout) {
    /** The default application name. */
    public static final String DEFAULT_APP_NAME = "tovizaf-client";
    /** The default buffer size: 64 KiB. */
    public static final int DEFAULT_BUFFER_SIZE = 65536;
    /** The default preload size. */
    public static final int DEFAULT_PRELOAD_SIZE = 256;

    /**
     * Checks the settings as start-up would, before anything starts.
     *
     * @param appName the application's name, not null
     * @param bufferSize the buffer size, at least 16
     * @param preloadSize the preload size, 0 to bufferSize
     * @param traceLevel the trace level, not null
     * @param linked whether the linked client library is asked for
     * @param timeout the default timeout of blocking calls, or null for none
     * @throws NullPointerException when appName or traceLevel is null
     * @throws IllegalArgumentException when a size is out of its range, or timeout is negative
     */
    public Settings {
        Objects.requireNonNull(appName, "appName");
        Objects.requireNonNull(traceLevel, "traceLevel");
        if (bufferSize < ToviZafCodes.MIN_BUFFER_SIZE)
            throw new IllegalArgumentException("bufferSize must be at least 16: " + bufferSize);
        if (preloadSize < 0 || preloadSize > bufferSize)
            throw new IllegalArgumentException("preloadSize must be 0 to bufferSize (" + bufferSize + "): " + preloadSize);
        if (timeout != null && timeout.isNegative())
            throw new IllegalArgumentException("timeout must not be negative: " + timeout);
    }

    /**
     * Settings without a default timeout.
     *
     * @param appName the application's name, not null
     * @param bufferSize the buffer size, at least 16
     * @param preloadSize the preload size, 0 to bufferSize
     * @param traceLevel the trace level, not null
     * @param linked whether the linked client library is asked for
     * @throws NullPointerException when appName or traceLevel is null
     * @throws IllegalArgumentException when a size is out of its range
     */
    public Settings(String appName, int bufferSize, int preloadSize, TraceLevel traceLevel, boolean linked) {
        this(appName, bufferSize, preloadSize, traceLevel, linked, null);
    }

    /**
     * The defaults: {@value #DEFAULT_APP_NAME}, a buffer of {@value #DEFAULT_BUFFER_SIZE}
     * bytes, a preload of {@value #DEFAULT_PRELOAD_SIZE}, no trace, the linked library, no
     * default timeout.
     *
     * @return the settings
     */
    public static Settings defaults() {
        return new Settings(DEFAULT_APP_NAME, DEFAULT_BUFFER_SIZE, DEFAULT_PRELOAD_SIZE, TraceLevel.OFF, true);
    }

    /**
     * The same settings with another application name.
     *
     * @param name the name
     * @return the settings
     */
    public Settings withAppName(String name) {
        return new Settings(name, bufferSize, preloadSize, traceLevel, linked, timeout);
    }

    /**
     * The same settings with another buffer size; a preload size above it is lowered to it.
     *
     * @param size the size in bytes
     * @return the settings
     */
    public Settings withBufferSize(int size) {
        return new Settings(appName, size, Math.min(preloadSize, size), traceLevel, linked, timeout);
    }

    /**
     * The same settings with another preload size.
     *
     * @param size the size in bytes
     * @return the settings
     */
    public Settings withPreloadSize(int size) {
        return new Settings(appName, bufferSize, size, traceLevel, linked, timeout);
    }

    /**
     * The same settings with another trace level.
     *
     * @param level the level
     * @return the settings
     */
    public Settings withTraceLevel(TraceLevel level) {
        return new Settings(appName, bufferSize, preloadSize, level, linked, timeout);
    }

    /**
     * The same settings asking for the linked or the remote client library.
     *
     * @param useLinked true for the linked one
     * @return the settings
     */
    public Settings withLinked(boolean useLinked) {
        return new Settings(appName, bufferSize, preloadSize, traceLevel, useLinked, timeout);
    }

    /**
     * The same settings with a default timeout for blocking calls that give none.
     *
     * @param limit the longest wait, or null to wait as long as it takes
     * @return the settings
     */
    public Settings withTimeout(Duration limit) {
        return new Settings(appName, bufferSize, preloadSize, traceLevel, linked, limit);
    }

    /** The number of references one call moves. */
    int referencesPerCall() {
        return bufferSize / ToviZafCodes.BYTES_PER_REFERENCE;
    }
}

package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.ReentrantLock;
import java.util.function.Supplier;

/**
 * The one lock every native call of the client API is made under, and the one reading of
 * their result codes. The natives are {@code static synchronized}: a thread that waited for
 * their monitor would block (a virtual thread would pin its carrier). The API's threads wait
 * here instead, on a {@code java.util.concurrent} lock where any thread parks, so the
 * monitor is only ever taken free.
 */
final class NativeCalls {
    private static final ReentrantLock LIBRARY = new ReentrantLock();

    private NativeCalls() {}

    /** Takes the library, waiting as long as it takes; an interrupt does not end the wait. */
    static void lock() {
        LIBRARY.lock();
    }

    /** Takes the library when it is free now. */
    static boolean tryLock() {
        return LIBRARY.tryLock();
    }

    /** Takes the library when it is free within nanos. */
    static boolean tryLock(long nanos) throws InterruptedException {
        return LIBRARY.tryLock(nanos, TimeUnit.NANOSECONDS);
    }

    static void unlock() {
        LIBRARY.unlock();
    }

    /** Work made of native calls outside any session's turn (start-up, login, the version). */
    static <T> T locked(Supplier<T> work) {
        LIBRARY.lock();
        try {
            return work.get();
        } finally {
            LIBRARY.unlock();
        }
    }

    /**
     * The result code of a native call, or its failure as an exception. processSession names
     * the session whose suspended process an error's context is (0 for calls that are no
     * execution). A -2 names the native; a heap that is really exhausted has already thrown
     * the JDK's OutOfMemoryError from inside the native.
     */
    static int check(String nativeName, int code, ToviZafException exc, int processSession) {
        if (code >= RC_OK) return code;
        throw failure(nativeName, code, exc, processSession);
    }

    /** The exception of a native call that failed (its code below 0), as check throws it. */
    static ClientException failure(String nativeName, int code, ToviZafException exc, int processSession) {
        if (code == RC_ALLOCATION_FAILED) return new AllocationFailedException(nativeName);
        return DatabaseException.of(exc, processSession);
    }
}

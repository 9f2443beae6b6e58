package com.example.consumer;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;

/** Prints what 3 + 4 answers, through the natives of the installed artifact; Java 8. */
public final class Seven {
    private static final int BUFFER_SIZE = 4096;
    private static final int PRELOAD_SIZE = 64;

    private Seven() {}

    public static void main(String[] args) {
        ToviZafException exc = new ToviZafException();
        ToviZafReport result = new ToviZafReport();
        ToviZafInterface.loadLibrary();
        long[] specialOops = new long[SPECIAL_OOPS_LENGTH];
        int code = ToviZafInterface._initialize(LOAD_REMOTE, "seven", BUFFER_SIZE, PRELOAD_SIZE, TRACE_OFF, specialOops,
                exc);
        if (code != RC_INITIALIZED) throw new IllegalStateException(exc.message);
        int session = ToviZafInterface._login("local", null, "zafuser", "zafpass", null, null, exc);
        if (session < RC_OK || ToviZafInterface._executeStr(session, "3 + 4", exc) < RC_OK) {
            throw new IllegalStateException(exc.message);
        }
        while ((code = ToviZafInterface._nbEnd(session, result, exc)) == RC_NOT_READY) Thread.yield();
        if (code < RC_OK) throw new IllegalStateException(exc.message);
        System.out.println(result.valueLong);
    }
}

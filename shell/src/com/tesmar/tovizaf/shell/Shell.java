package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;

/** Starts the library on the embedded client library, logs in, shows the version and logs out. */
public final class Shell {
    private Shell() {}

    public static void main(String[] args) {
        ToviZafInterface.loadLibrary();
        ToviZafException exc = new ToviZafException();
        long[] special = new long[16];
        if (ToviZafInterface._initialize(1, "tovizaf-shell", 65536, 256, 0, special, exc) != 32) {
            fail("start-up", exc);
        }
        int session = ToviZafInterface._login("local", null, "zafuser", "zafpass", null, null, exc);
        if (session < 0) fail("login", exc);
        Object[] version = new Object[1];
        if (ToviZafInterface._zafVersion(version, exc) != 0) fail("version", exc);
        System.out.println("client library " + version[0] + ", session " + session);
        if (ToviZafInterface._logout(session, exc) != 0) fail("logout", exc);
    }

    private static void fail(String what, ToviZafException exc) {
        System.err.println(what + " failed: error " + exc.number + ": " + exc.message);
        System.exit(1);
    }
}

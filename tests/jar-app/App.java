import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;

/**
 * A client with tovizaf.jar alone: starts the library, logs in and prints what 3 + 4 answers.
 * It uses the natives' classes only, and compiles for Java 8.
 */
public class App {
    private static final int BUFFER_SIZE = 4096;
    private static final int PRELOAD_SIZE = 64;

    public static void main(String[] args) {
        ToviZafException exc = new ToviZafException();
        ToviZafReport result = new ToviZafReport();
        ToviZafInterface.loadLibrary();
        long[] specialOops = new long[SPECIAL_OOPS_LENGTH];
        int code = ToviZafInterface._initialize(LOAD_REMOTE, "app", BUFFER_SIZE, PRELOAD_SIZE, TRACE_OFF, specialOops, exc);
        if (code != RC_INITIALIZED) fail(exc);
        int session = ToviZafInterface._login("local", null, "zafuser", "zafpass", null, null, exc);
        if (session < RC_OK || ToviZafInterface._executeStr(session, "3 + 4", exc) < RC_OK) fail(exc);
        while ((code = ToviZafInterface._nbEnd(session, result, exc)) == RC_NOT_READY) Thread.yield();
        if (code < RC_OK) fail(exc);
        System.out.println(result.valueLong);
    }

    private static void fail(ToviZafException exc) {
        throw new IllegalStateException(exc.number + " " + exc.message);
    }
}

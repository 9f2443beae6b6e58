package tovizaf.app;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;

/**
 * Prints the module the natives' classes are in (on the module path) or the title, version and
 * vendor their jar's manifest gives (on the class path), then what 3 + 4 answers through the
 * natives.
 */
public final class ModuleApp {
    private static final int BUFFER_SIZE = 4096;
    private static final int PRELOAD_SIZE = 64;

    private ModuleApp() {}

    public static void main(String[] args) {
        Module module = ToviZafInterface.class.getModule();
        Package natives = ToviZafInterface.class.getPackage();
        // A named module's packages do not read the manifest's attributes; the class path's do.
        System.out.println(module.isNamed() ? "module " + module.getName()
                : "package " + natives.getImplementationTitle() + " " + natives.getImplementationVersion() + " "
                        + natives.getImplementationVendor());
        ToviZafException exc = new ToviZafException();
        ToviZafReport result = new ToviZafReport();
        ToviZafInterface.loadLibrary();
        long[] specialOops = new long[SPECIAL_OOPS_LENGTH];
        int code = ToviZafInterface._initialize(LOAD_REMOTE, "module-app", BUFFER_SIZE, PRELOAD_SIZE, TRACE_OFF,
                specialOops, exc);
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

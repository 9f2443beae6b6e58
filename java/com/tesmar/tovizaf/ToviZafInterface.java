package com.tesmar.tovizaf;

/**
 * The native entry points of the tovizaf313 library. Every method returns a result code:
 * 0 or above for success (some return a count or a session number), 1 from {@code _nbEnd}
 * while a result is not ready, -1 with {@code exc} describing the failure, -2 when a Java-side
 * allocation failed, and 32 from a completed {@code _initialize}. At most one call may be in
 * progress in the process at a time.
 */
public final class ToviZafInterface {
    private ToviZafInterface() {}

    /** Loads {@code libtovizaf313} from {@code java.library.path}. */
    public static void loadLibrary() {
        System.loadLibrary("tovizaf313");
    }

    // Start-up and sessions
    public static native int _initialize(int useLinked, String appName, int bufSize, int preloadSize,
            int debugLevel, long[] specialOops, ToviZafException exc);
    public static native int _zafVersion(Object[] versionHolder, ToviZafException exc);
    public static native int _login(String serverName, String netService, String userName, String password,
            String netUserName, String netPassword, ToviZafException exc);
    public static native int _logout(int session, ToviZafException exc);

    // Object reports
    public static native int _setup(int session, ToviZafReport report, ToviZafException exc);
    public static native int _isKindOf(int session, ToviZafReport report, ToviZafReport aClass, ToviZafException exc);

    // Execution
    public static native int _executeStr(int session, String source, ToviZafException exc);
    public static native int _executeObj(int session, ToviZafReport source, ToviZafException exc);
    public static native int _perform(int session, ToviZafReport receiver, String selector, Object[] args,
            int argCount, ToviZafException exc);
    public static native int _nbEnd(int session, ToviZafReport result, ToviZafException exc);
    public static native int _continue(int session, ToviZafReport process, boolean isError, ToviZafReport replacement,
            ToviZafReport result, String errorMessage, String errorStack, ToviZafException exc);
    public static native int _checkErrors(int session, ToviZafException exc);

    // Object contents
    public static native int _getBytes(int session, ToviZafReport target, long startIndex, int numBytes, byte[] bytes,
            ToviZafException exc);
    public static native int _putBytes(int session, ToviZafReport target, long startIndex, int numBytes, byte[] bytes,
            ToviZafException exc);
    public static native int _getObjs(int session, ToviZafReport target, long startIndex, int numObjs, Object[] reports,
            ToviZafException exc);
    public static native int _putObjs(int session, ToviZafReport target, long startIndex, int numObjs, Object[] reports,
            ToviZafException exc);
    public static native int _getNamedObjs(int session, ToviZafReport target, long startIndex, int numObjs,
            Object[] reports, ToviZafException exc);
    public static native int _putNamedObjs(int session, ToviZafReport target, long startIndex, int numObjs,
            Object[] reports, ToviZafException exc);

    // Reference lifetime
    public static native int _releaseOops(int session, long[] oops, int count, ToviZafException exc);
    public static native int _removeFromExportSet(int session, Object[] reports, int count, ToviZafException exc);
    public static native int _changedOops(int session, long[] oops, int count, ToviZafException exc);

    // Statistics: not available in this library; each answers -1
    public static native int _VELTinitialize(ToviZafException exc);
    public static native int _VELTstatNames(Object[] holder, ToviZafException exc);
    public static native int _VELTattach(int processId, ToviZafException exc);
    public static native int _VELTdetach(ToviZafException exc);
    public static native int _VELTsampleStats(ToviZafCacheStats stats, ToviZafException exc);
    public static native int _VELTgetStats(int kind, long processId, ToviZafException exc);
}

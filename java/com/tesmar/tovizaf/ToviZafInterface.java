package com.tesmar.tovizaf;

/**
 * The native entry points of the tovizaf313 library. Every method returns a result code
 * ({@link ToviZafCodes}): 0 or above for success (some return a count or a session number),
 * 1 from {@code _nbEnd} while a result is not ready, -1 with {@code exc} describing the
 * failure, -2 when a Java-side allocation failed, and 32 from a completed {@code _initialize}.
 *
 * <p>Threads: the library serves one call at a time in the process. Every native is
 * {@code static synchronized}, so calls from several threads run one after another, each
 * holding this class's monitor while it runs. A call that runs long, such as a
 * {@code _continue} that resumes a long computation, holds the other threads back until it
 * returns; executions started with {@code _executeStr}, {@code _executeObj} or
 * {@code _perform} return at once and are polled with {@code _nbEnd}, so they do not. A call
 * that reaches the library while another is in progress (only native code that bypasses
 * these declarations can make one) is refused with -1 and the error "ZAF: another call is in
 * progress; calls must not overlap". Records and arrays passed to a call must not be changed
 * by another thread while it runs.
 *
 * <p>What every native shares:
 * <ul>
 * <li>{@code exc} may be null: nothing is written. It is written only by a failing call: a
 *     later success leaves the last error in it.
 *     Its {@code context} and {@code args} hold references of the database (for an error of
 *     an execution, the context is the process it left suspended); the library's own errors
 *     (number {@value ToviZafCodes#GENERIC_ERROR}) have category and context nil and no
 *     arguments.</li>
 * <li>Before a successful {@code _initialize} every native but the statistics ones answers
 *     -1 with "ZAF: Not initialized".</li>
 * <li>A {@code session} is a number {@code _login} answered. A native that names one first
 *     makes it the client library's current session and collects an error the client
 *     library already holds; an unknown or ended session is the client library's error.</li>
 * <li>A report that names an object has {@code objType} other than
 *     {@link ToviZafCodes#OBJ_NO_OOP} and the reference in {@code oop}. A report with
 *     {@code objType} {@link ToviZafCodes#OBJ_NO_OOP} carries a value instead, which the
 *     native converts into a reference first: nil, a boolean, a character (the low 16 bits of
 *     {@code valueLong}), an integer (its low 32 bits: a small integer or a new large
 *     integer), a new float, a new string of {@code valueString} (modified UTF-8 for
 *     {@link ToviZafCodes#VT_STRING}, UTF-16 code units for
 *     {@link ToviZafCodes#VT_DBSTRING}), or a new calendar. {@link ToviZafCodes#VT_NONE}
 *     and the output-only value types give no reference.</li>
 * <li>Every heap reference the library hands out in a report ({@code _setup}, {@code _nbEnd},
 *     {@code _continue}, {@code _getObjs}, {@code _getNamedObjs}) joins the session's export
 *     set: the database keeps the object for the client until {@code _releaseOops} or
 *     {@code _removeFromExportSet} gives it up, or the session ends. A reference is kept
 *     once, however often it was handed out.</li>
 * <li>A Java exception that a failing JNI call raised is thrown again just before the native
 *     returns; the caller receives both the result code and the exception.</li>
 * </ul>
 *
 * <p>This class, the records, {@link ToviZafCodes} and the loader are compiled for Java 8 and
 * load on every JVM from 8 on; the client API ({@code com.tesmar.tovizaf.client}) needs 17.
 */
public final class ToviZafInterface {
    private ToviZafInterface() {}

    /**
     * Loads the library and the client library it calls, the client library first. By default
     * both come from tovizaf.jar: the pair for the running platform (Linux x86-64, Linux x86,
     * Windows x86) is copied into a new folder that only this user can read, inside
     * {@code java.io.tmpdir} or the folder that the system property {@code tovizaf.natives.dir}
     * names, loaded from there, and removed when the VM exits. With the system property
     * {@code tovizaf.natives=system} both are loaded from {@code java.library.path} instead,
     * and nothing is copied. A second call does nothing.
     *
     * <p>Before anything is loaded, each extracted file is checked against the checksum the
     * build wrote into the jar, and the bridge's version against these classes' own.
     *
     * <p>The natives belong to one class loader per process, the first whose copy of this
     * class loads them: a second class loader (a plug-in's, a web application's) would load
     * a second bridge onto the process's one client library, so its call is refused. Load
     * this package through one class loader that every user of it shares.
     *
     * @throws UnsatisfiedLinkError when no pair fits the platform, a file is not the one the
     *     build packed, the bridge is of another version (the message names both), a library
     *     does not load, or another class loader of the process holds the natives (the message
     *     names it); the message says what was looked for and where
     */
    public static void loadLibrary() {
        NativeLoader.load();
    }

    // Start-up and sessions

    /**
     * Starts the library once per process: loads the client library through its loader,
     * checks its product and version, caches the records' field IDs and allocates the
     * transfer buffers. A later call, once start-up completed, changes nothing but the trace
     * (which it can turn up, never down) and answers 32 again; its other arguments are not
     * looked at. A failed start-up may be tried again, with other arguments.
     *
     * @param useLinked {@link ToviZafCodes#LOAD_LINKED} (0) asks the loader for the linked,
     *     in-process client library; any other value ({@link ToviZafCodes#LOAD_REMOTE}) for
     *     the remote one. (The embedded client library serves both.)
     * @param appName the application's name, handed to the client library; null sets none
     * @param bufSize the size of each transfer buffer in bytes, at least 16: a byte transfer
     *     ({@code _getBytes}, {@code _putBytes}) moves at most {@code bufSize} bytes per call,
     *     and a transfer of references ({@code _getObjs}, {@code _putObjs} and their named
     *     twins, {@code _releaseOops}, {@code _removeFromExportSet}, {@code _changedOops}) at
     *     most {@code bufSize / 4}
     * @param preloadSize how many bytes of an object's contents a description
     *     ({@code _setup}, {@code _nbEnd}, {@code _continue}) brings along in
     *     {@code valueBytes}, or, for an object of references, how many references
     *     ({@code preloadSize / 4}) in {@code valueLongs}; 0 to {@code bufSize}, and a size
     *     below 16 is raised to 16
     * @param debugLevel {@link ToviZafCodes#TRACE_OFF} (0) no trace,
     *     {@link ToviZafCodes#TRACE_INFO} (1) information lines ({@code [ INFO ] }),
     *     {@link ToviZafCodes#TRACE_DEBUG} (2 or more) debug lines ({@code [DEBUGC] }) too, on
     *     standard output, one flush per line; passwords are never traced
     * @param specialOops an array of at least {@value ToviZafCodes#SPECIAL_OOPS_LENGTH}
     *     longs, not null, into which a completed start-up writes the fixed values, at the
     *     indexes {@code ToviZafCodes.SPECIAL_...}: 0 nil, 1 the class Array, 2 the category
     *     of the client library's errors, 3 and 4 the small integers 0 and 1, 5 and 6 the
     *     smallest and largest small integer (-2<sup>29</sup> and 2<sup>29</sup> - 1, as
     *     numbers, not references), 7 true, 8 false, 9 the class UndefinedObject, 10 Object,
     *     11 Class, 12 SmallInteger, 13 Boolean, 14 Character, 15 unused (0). A shorter array
     *     throws {@link ArrayIndexOutOfBoundsException} after start-up completed.
     * @param exc receives the failure, or null
     * @return 32 ({@link ToviZafCodes#RC_INITIALIZED}) when start-up completed, now or
     *     earlier; -1 when the sizes are out of range, {@code specialOops} is null, a record
     *     class or field is missing (its Java exception is thrown too), the loader fails, the
     *     client library's product or version does not fit, or its start or the buffers fail;
     *     -2 when {@code appName} cannot be pinned
     */
    public static synchronized native int _initialize(int useLinked, String appName, int bufSize, int preloadSize,
            int debugLevel, long[] specialOops, ToviZafException exc);

    /**
     * The client library's version text.
     *
     * @param versionHolder an array of at least one element, not null: element 0 receives
     *     the version as a {@link String}
     * @param exc receives the failure, or null
     * @return 0; -1 before start-up, for a null holder or when the client library has no
     *     version
     */
    public static synchronized native int _zafVersion(Object[] versionHolder, ToviZafException exc);

    /**
     * Logs in: a new session of the client library, which tracks from now on the objects
     * its writes and executions change ({@code _changedOops}).
     *
     * @param serverName the server's name, not null
     * @param netService the network service, or null
     * @param userName the database user, not null
     * @param password the user's password, not null; never traced
     * @param netUserName the user on the server's host, or null
     * @param netPassword that user's password, or null
     * @param exc receives the failure, or null
     * @return the session's number (0 or above) to pass to the other natives; -1 for a null
     *     required argument, a wrong account or another refusal of the client library; -2
     *     when a string cannot be pinned
     */
    public static synchronized native int _login(String serverName, String netService, String userName, String password,
            String netUserName, String netPassword, ToviZafException exc);

    /**
     * Ends a session: the client library forgets its variables, its suspended processes, its
     * execution in progress and its export set.
     *
     * @param session the session
     * @param exc receives the failure, or null
     * @return 0; -1 when the session is unknown
     */
    public static synchronized native int _logout(int session, ToviZafException exc);

    // Object reports

    /**
     * Describes an object: the reference a report names, or the one its value becomes (a new
     * object for a string, a float, a large integer or a calendar), with its whole
     * description written back into the report. For an immediate: {@code oop},
     * {@code objType} {@link ToviZafCodes#OBJ_SPECIAL}, {@code valueType} and (booleans,
     * characters, small integers) {@code valueLong}. For a heap object: {@code oop},
     * {@code classOop}, {@code classHistoryOop}, {@code objType} (its format),
     * {@code namedSize}, {@code indexedSize}, {@code isCollection}, then for a byte object
     * the first {@code preloadSize} bytes in {@code valueBytes} and {@code valueType}
     * {@link ToviZafCodes#VT_BYTES}, {@link ToviZafCodes#VT_DOUBLE} (with
     * {@code valueDouble}), {@link ToviZafCodes#VT_STRING} or
     * {@link ToviZafCodes#VT_DBSTRING} (with {@code isString}, {@code isDBString}); for an
     * object of references the first {@code preloadSize / 4} references (named first) in
     * {@code valueLongs} and {@code valueType} {@link ToviZafCodes#VT_OOPS} or
     * {@link ToviZafCodes#VT_CALENDAR} (with year, day and milliseconds). Fields a
     * description does not write keep what they held: describe into a fresh report. A heap
     * reference joins the export set.
     *
     * @param session the session
     * @param report the report, not null; read, then written
     * @param exc receives the failure, or null
     * @return 0; -1 for a null report, a string value with a null {@code valueString}, or an
     *     error of the client library (a reference that names no object); -2 when a Java
     *     array or string cannot be made
     */
    public static synchronized native int _setup(int session, ToviZafReport report, ToviZafException exc);

    /**
     * Whether an object is a kind of a class, as the client library judges it. Both reports
     * are converted as every report is (a value report makes its object first); nothing is
     * written into them but that reference.
     *
     * @param session the session
     * @param report the object, not null
     * @param aClass the class, not null
     * @param exc receives the failure, or null
     * @return 0 when it is not; when it is, the client library's true: {@link ToviZafCodes#KIND_OF}
     *     (1) from the embedded library, any positive value from another (a negative true is
     *     answered as 1); -1 when a report is null or gives no reference, or for an error of the
     *     client library
     */
    public static synchronized native int _isKindOf(int session, ToviZafReport report, ToviZafReport aClass, ToviZafException exc);

    // Execution

    /**
     * Starts the execution of source text and returns at once; {@code _nbEnd} polls for its
     * result. Starting drops a result of the session that was never polled for. (The
     * embedded client library runs the work during this call and hands the result over when
     * it is polled.)
     *
     * @param session the session
     * @param source the text, not null
     * @param exc receives the failure, or null
     * @return 0 once started; -1 for a null source; -2 when it cannot be pinned. A parse or
     *     execution error comes from {@code _nbEnd}.
     */
    public static synchronized native int _executeStr(int session, String source, ToviZafException exc);

    /**
     * Starts the execution of the text that a string object of the database holds, as
     * {@code _executeStr} does.
     *
     * @param session the session
     * @param source a report naming the string object (or carrying a string value, made
     *     into one first), not null
     * @param exc receives the failure, or null
     * @return 0 once started; -1 when the report is null or gives no reference. An object
     *     that is no string is an error from {@code _nbEnd}.
     */
    public static synchronized native int _executeObj(int session, ToviZafReport source, ToviZafException exc);

    /**
     * Starts a message send and returns at once; {@code _nbEnd} polls for its answer. Every
     * argument is looked at before anything is converted, so a refused call makes nothing.
     *
     * @param session the session
     * @param receiver the receiver, not null (a value report is converted)
     * @param selector the selector, not null, such as {@code "at:put:"}
     * @param args the arguments: the first {@code argCount} elements, each a non-null
     *     {@link ToviZafReport}; may be null when {@code argCount} is 0
     * @param argCount how many arguments, at most {@value ToviZafCodes#MAX_PERFORM_ARGS}; 0
     *     or less sends none
     * @param exc receives the failure, or null
     * @return 0 once started; -1 for a null selector, too many arguments, an array shorter
     *     than the count, an element that is null or no report, or a report that gives no
     *     reference; -2 when the selector cannot be pinned. A count that does not fit the
     *     selector is an error from {@code _nbEnd}.
     */
    public static synchronized native int _perform(int session, ToviZafReport receiver, String selector, Object[] args,
            int argCount, ToviZafException exc);

    /**
     * Polls once for the result of the session's execution or message send. While it is not
     * ready the answer is 1, and it is 1 for ever when nothing was started or its result was
     * already taken: poll only what was started, with a pause between polls.
     *
     * @param session the session
     * @param result receives the result, described as {@code _setup} describes (its heap
     *     reference joins the export set); not null, or the result is lost
     * @param exc receives the failure, or null
     * @return 0 with the result; 1 ({@link ToviZafCodes#RC_NOT_READY}) while it is not
     *     ready; -1 with the execution's error, whose context is the process it left
     *     suspended ({@code _continue} resumes it)
     */
    public static synchronized native int _nbEnd(int session, ToviZafReport result, ToviZafException exc);

    /**
     * Continues a process that an execution error left suspended. In normal mode the client
     * library resumes it: the send that failed answers the replacement, and the execution
     * runs on, inside this call, to its end or to its next error. In error mode the process
     * is failed with an error of the caller's own instead: the message and the stack become
     * new database strings, and the call answers -1 with error
     * {@value ToviZafCodes#CONTINUE_ERROR}, message {@code errorMessage}, category and context
     * nil and three arguments: {@value ToviZafCodes#GENERIC_ERROR} (the number itself, no
     * reference) and the references of the two strings, which are not kept for the client.
     * The client library is not told: the process stays suspended.
     *
     * @param session the session
     * @param process a report naming the suspended process (an error's context), not null
     * @param isError false for normal mode, true for error mode
     * @param replacement normal mode: what the failed send answers (a value report is
     *     converted), or null for nil; error mode: not looked at
     * @param result normal mode: receives the execution's result, described as
     *     {@code _setup} describes; error mode: not looked at
     * @param errorMessage error mode: the error's message, not null (cut to 403 bytes in the
     *     record); normal mode: not looked at
     * @param errorStack error mode: where the error arose, not null; normal mode: not looked
     *     at
     * @param exc receives the failure (in error mode, the caller's error), or null
     * @return normal mode: 0 with the result, or -1 with a new error (the process suspended
     *     again) or a process that cannot be resumed; error mode: -1; -2 when a string cannot
     *     be pinned
     */
    public static synchronized native int _continue(int session, ToviZafReport process, boolean isError, ToviZafReport replacement,
            ToviZafReport result, String errorMessage, String errorStack, ToviZafException exc);

    /**
     * Asks the client library to check the session for errors: an error it holds (that of
     * an execution whose result was not polled for yet) is reported now.
     *
     * @param session the session
     * @param exc receives the error, or null
     * @return 0 when there is none; -1 with the error
     */
    public static synchronized native int _checkErrors(int session, ToviZafException exc);

    // Object contents

    /**
     * Reads bytes of a byte object into the start of an array. The range must lie within
     * the object.
     *
     * @param session the session
     * @param target a report naming the object, not null
     * @param startIndex the index of the first byte, 1 to 2<sup>31</sup> - 1
     * @param numBytes how many, 0 to {@code bufSize} and at most {@code bytes.length}
     * @param bytes receives them in elements 0 to {@code numBytes - 1}; the rest is not
     *     touched; not null
     * @param exc receives the failure, or null
     * @return {@code numBytes}; -1 for an index or count out of range, a target that gives
     *     no reference, an error of the client library, or fewer bytes than asked for (those
     *     delivered are in the array)
     */
    public static synchronized native int _getBytes(int session, ToviZafReport target, long startIndex, int numBytes, byte[] bytes,
            ToviZafException exc);

    /**
     * Writes bytes into a byte object from an index on. A write past the end grows the
     * object; it never leaves a gap.
     *
     * @param session the session
     * @param target a report naming the object, not null
     * @param startIndex the index of the first byte written, 1 to the object's size plus 1
     *     (and at most 2<sup>31</sup> - 1)
     * @param numBytes how many, 0 to {@code bufSize} and at most {@code bytes.length}
     * @param bytes the bytes, in elements 0 to {@code numBytes - 1}; not null
     * @param exc receives the failure, or null
     * @return 0; -1 for an index or count out of range, a target that gives no reference, or
     *     an error of the client library (a gap, a wrong format, an object that cannot be
     *     changed)
     */
    public static synchronized native int _putBytes(int session, ToviZafReport target, long startIndex, int numBytes, byte[] bytes,
            ToviZafException exc);

    /**
     * Reads indexed references of an object into reports; fewer when the object ends first.
     * Report i receives {@code oop}; an immediate also its {@code objType}, {@code valueType}
     * and {@code valueLong}. A heap reference is not described ({@code _setup} describes it)
     * and joins the export set.
     *
     * @param session the session
     * @param target a report naming the object, not null
     * @param startIndex the index of the first, 1 to 2<sup>31</sup> - 1
     * @param numObjs the most to read, 0 to {@code bufSize / 4}
     * @param reports the reports to fill: a {@code ToviZafReport[]}, or an array whose first
     *     {@code numObjs} elements are all {@link ToviZafReport}s; null only when
     *     {@code numObjs} is 0
     * @param exc receives the failure, or null
     * @return how many were read; -1 for an index or count out of range, an element that is
     *     no report (found before anything is read), an element that is null or past the end
     *     of {@code reports} (found when it is reached, the reports before it filled; past the
     *     end, an {@code ArrayIndexOutOfBoundsException} is thrown as well), or an error of the
     *     client library
     */
    public static synchronized native int _getObjs(int session, ToviZafReport target, long startIndex, int numObjs, Object[] reports,
            ToviZafException exc);

    /**
     * Writes references into an object's indexed part from an index on. Every report is
     * converted (a value report makes its object) before anything is written, so a refused
     * report writes nothing. A write past the end grows the object; it never leaves a gap.
     *
     * @param session the session
     * @param target a report naming the object, not null
     * @param startIndex the index of the first written, 1 to the object's size plus 1
     * @param numObjs how many, 0 to {@code bufSize / 4}
     * @param reports the values: the first {@code numObjs} elements, each a
     *     {@link ToviZafReport}; null only when {@code numObjs} is 0. A string value
     *     ({@code VT_STRING} or {@code VT_DBSTRING}) is pinned for the call: at most 100 of them per call
     * @param exc receives the failure, or null
     * @return 0; -1 for an index or count out of range, an element that is null or no report,
     *     an element past the end of {@code reports} (an
     *     {@code ArrayIndexOutOfBoundsException} is thrown as well), a report that gives no
     *     reference, or an error of the client library; -2 when a string cannot be pinned (more
     *     than 100 string values), and nothing is written
     */
    public static synchronized native int _putObjs(int session, ToviZafReport target, long startIndex, int numObjs, Object[] reports,
            ToviZafException exc);

    /**
     * Reads named references (instance variables) of an object into reports, as
     * {@code _getObjs} reads indexed ones.
     *
     * @param session the session
     * @param target a report naming the object, not null
     * @param startIndex the index of the first named slot, 1 to 2<sup>31</sup> - 1
     * @param numObjs the most to read, 0 to {@code bufSize / 4}
     * @param reports the reports to fill; null only when {@code numObjs} is 0
     * @param exc receives the failure, or null
     * @return how many were read; -1 as for {@code _getObjs}
     */
    public static synchronized native int _getNamedObjs(int session, ToviZafReport target, long startIndex, int numObjs,
            Object[] reports, ToviZafException exc);

    /**
     * Writes named references of an object, within the named slots its class gives it, as
     * {@code _putObjs} writes indexed ones.
     *
     * @param session the session
     * @param target a report naming the object, not null
     * @param startIndex the index of the first named slot written, from 1
     * @param numObjs how many, 0 to {@code bufSize / 4}
     * @param reports the values; null only when {@code numObjs} is 0; at most 100 string values,
     *     as for {@code _putObjs}
     * @param exc receives the failure, or null
     * @return 0; -1 as for {@code _putObjs}; -2 as for {@code _putObjs}
     */
    public static synchronized native int _putNamedObjs(int session, ToviZafReport target, long startIndex, int numObjs,
            Object[] reports, ToviZafException exc);

    // Reference lifetime

    /**
     * Gives up references of the session's export set: the database no longer keeps their
     * objects for the client, and an object nothing else reaches may go (a reference to it
     * is an error from then on). Releasing a reference that is not kept changes nothing.
     *
     * @param session the session
     * @param oops the references in the first {@code count} elements (the low 32 bits of
     *     each; the high word is ignored); not null
     * @param count how many, 0 to {@code bufSize / 4} and at most {@code oops.length}
     * @param exc receives the failure, or null
     * @return 0; -1 for a count out of range or an error of the client library
     */
    public static synchronized native int _releaseOops(int session, long[] oops, int count, ToviZafException exc);

    /**
     * Gives up the references that reports name, as {@code _releaseOops} does. Every report
     * is converted before anything is released (a value report makes an object first).
     *
     * @param session the session
     * @param reports the reports: the first {@code count} elements, each a
     *     {@link ToviZafReport}; null only when {@code count} is 0
     * @param count how many, 0 to {@code bufSize / 4} and at most {@code reports.length}
     * @param exc receives the failure, or null
     * @return 0; -1 for a count out of range, an element that is null or no report, a report
     *     that gives no reference, or an error of the client library
     */
    public static synchronized native int _removeFromExportSet(int session, Object[] reports, int count, ToviZafException exc);

    /**
     * Takes the references of the objects that the session's writes and executions changed
     * since login (or since they were last taken), the oldest first, each once; those taken
     * are forgotten. They are not kept for the client.
     *
     * @param session the session
     * @param oops receives the references in its first elements; not null
     * @param count the most to take, 0 to {@code bufSize / 4} and at most {@code oops.length}
     * @param exc receives the failure, or null
     * @return how many were taken; -1 for a count out of range or an error of the client
     *     library
     */
    public static synchronized native int _changedOops(int session, long[] oops, int count, ToviZafException exc);

    // Statistics: not available in this library; each answers -1

    /**
     * Statistics: not available in this library.
     *
     * @param exc receives "VELT Interface not defined for 32-bit", or null
     * @return -1
     */
    public static synchronized native int _VELTinitialize(ToviZafException exc);

    /**
     * Statistics: not available in this library; the holder is not looked at.
     *
     * @param holder not looked at
     * @param exc receives "VELT Interface not defined for 32-bit", or null
     * @return -1
     */
    public static synchronized native int _VELTstatNames(Object[] holder, ToviZafException exc);

    /**
     * Statistics: not available in this library.
     *
     * @param processId not looked at
     * @param exc receives "VELT Interface not defined for 32-bit", or null
     * @return -1
     */
    public static synchronized native int _VELTattach(int processId, ToviZafException exc);

    /**
     * Statistics: not available in this library.
     *
     * @param exc receives "VELT Interface not defined for 32-bit", or null
     * @return -1
     */
    public static synchronized native int _VELTdetach(ToviZafException exc);

    /**
     * Statistics: not available in this library; the record is not filled.
     *
     * @param stats not looked at
     * @param exc receives "VELT Interface not defined for 32-bit", or null
     * @return -1
     */
    public static synchronized native int _VELTsampleStats(ToviZafCacheStats stats, ToviZafException exc);

    /**
     * Statistics: not available in this library.
     *
     * @param kind not looked at
     * @param processId not looked at
     * @param exc receives "VELT Interface not defined for 32-bit", or null
     * @return -1
     */
    public static synchronized native int _VELTgetStats(int kind, long processId, ToviZafException exc);
}

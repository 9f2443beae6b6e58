package com.tesmar.tovizaf.client;

/**
 * The numbers of the database's errors, as {@link DatabaseException#number()} answers them.
 * The library's own numbers (its generic error and the error of a failed process) are in
 * {@link com.tesmar.tovizaf.ToviZafCodes}.
 */
public final class ErrorNumbers {
    /** The client library was not started. */
    public static final int NOT_INITIALIZED = 4001;
    /** The client library could not be loaded. */
    public static final int LOAD_FAILED = 4002;
    /** A login with an unknown user or a wrong password. */
    public static final int LOGIN_FAILED = 4010;
    /** A session number that names no session. */
    public static final int NO_SUCH_SESSION = 4011;
    /** A call that needs a current session while there is none. */
    public static final int NOT_LOGGED_IN = 4012;
    /** A login without a server named. */
    public static final int NO_SERVER = 4013;
    /** A reference that names no object. */
    public static final int NO_SUCH_OBJECT = 4020;
    /** An argument of the wrong kind. */
    public static final int WRONG_CLASS = 4021;
    /** An object that should be a class and is not. */
    public static final int NOT_A_CLASS = 4022;
    /** An index outside an object. */
    public static final int INDEX_OUT_OF_RANGE = 4023;
    /** An operation that does not fit the object's format. */
    public static final int WRONG_FORMAT = 4024;
    /** A bad argument. */
    public static final int BAD_ARGUMENT = 4025;
    /** An object that cannot be changed. */
    public static final int READ_ONLY = 4026;
    /** Source text that does not parse. */
    public static final int PARSE_ERROR = 4030;
    /** A message the receiver does not understand. */
    public static final int NOT_UNDERSTOOD = 4031;
    /** A division by zero. */
    public static final int DIVISION_BY_ZERO = 4032;
    /** An error the language's {@code error:} signalled. */
    public static final int SIGNALLED = 4033;
    /** A message sent with the wrong number of arguments. */
    public static final int WRONG_ARGUMENT_COUNT = 4034;
    /** A variable that is not defined. */
    public static final int UNDEFINED_VARIABLE = 4035;
    /** A reference that names no suspended process. */
    public static final int NOT_A_PROCESS = 4036;
    /** An integer beyond the database's range. */
    public static final int INTEGER_OVERFLOW = 4037;
    /** Source text nested too deeply. */
    public static final int NESTING_TOO_DEEP = 4038;
    /**
     * A commit refused because another session committed a change to an object this one also
     * changed ({@link CommitConflictException}); worth retrying.
     */
    public static final int COMMIT_CONFLICT = 4040;
    /** A database file that cannot be opened ({@link DatabaseFileException}). */
    public static final int FILE_CANNOT_OPEN = 4060;
    /** A file that is no database file of this library. */
    public static final int FILE_NOT_A_DATABASE = 4061;
    /** A database file of a newer format than this library reads. */
    public static final int FILE_NEWER_FORMAT = 4062;
    /**
     * A database file that another process kept locked for longer than the database waits
     * ({@link DatabaseBusyException}); worth retrying.
     */
    public static final int FILE_BUSY = 4063;
    /** A commit that another process's commit to the same file came before; worth retrying. */
    public static final int FILE_CONFLICT = 4064;
    /** A database file that cannot be written (a full disk, a file that may only be read). */
    public static final int FILE_CANNOT_WRITE = 4065;
    /** A database file that cannot be read. */
    public static final int FILE_CANNOT_READ = 4066;
    /** A database file that was removed or replaced while open. */
    public static final int FILE_GONE = 4067;
    /** A database file with no references left for new objects. */
    public static final int FILE_OUT_OF_REFERENCES = 4068;
    /** A build of the client library without database files. */
    public static final int FILES_UNAVAILABLE = 4069;
    /** A stored object whose image in the database file is damaged; the other objects still read. */
    public static final int FILE_DAMAGED = 4070;
    /** A fault inside the client library, caught before it could do harm. */
    public static final int INTERNAL_ERROR = 4098;
    /** An operation the client library does not offer. */
    public static final int NOT_AVAILABLE = 4099;

    /** The first number of the database file's errors. */
    public static final int FIRST_FILE_ERROR = FILE_CANNOT_OPEN;
    /** The last number of the database file's errors. */
    public static final int LAST_FILE_ERROR = FILE_DAMAGED;

    private ErrorNumbers() {}

    /**
     * Whether a number is one of the database file's errors ({@value #FIRST_FILE_ERROR} to
     * {@value #LAST_FILE_ERROR}).
     *
     * @param number an error's number
     * @return true for the file's errors
     */
    public static boolean isFileError(int number) {
        return number >= FIRST_FILE_ERROR && number <= LAST_FILE_ERROR;
    }

    /**
     * Whether an error of this number is worth retrying: a transaction done again from an
     * abort may succeed (a conflict, a busy file, another process's commit first).
     *
     * @param number an error's number
     * @return true for {@value #COMMIT_CONFLICT}, {@value #FILE_BUSY} and {@value #FILE_CONFLICT}
     */
    public static boolean isRetryable(int number) {
        return number == COMMIT_CONFLICT || number == FILE_BUSY || number == FILE_CONFLICT;
    }

    /**
     * Whether an error of this number leaves a process that may be resumed: the conflicts and
     * the database file's errors end the transaction's attempt instead.
     *
     * @param number an error's number
     * @return false for {@value #COMMIT_CONFLICT} and the file's errors
     */
    static boolean isContinuable(int number) {
        return number != COMMIT_CONFLICT && !isFileError(number);
    }
}

package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafCodes;
import com.tesmar.tovizaf.ToviZafException;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;
import java.util.Optional;

/**
 * An error that a native call reported, with its whole record: number, message, category,
 * context, fatal flag and arguments. An error of an execution, a message send or a resumed
 * process carries the process it left suspended ({@link #suspendedProcess()}).
 *
 * <p>The library's own errors (number {@value ToviZafCodes#GENERIC_ERROR}) are
 * {@link LibraryException}s, a commit's conflict a {@link CommitConflictException}, the
 * database file's errors {@link DatabaseFileException}s (a busy file a
 * {@link DatabaseBusyException}); {@link ErrorNumbers} names every number.
 * {@link #isRetryable()} tells whether the transaction is worth doing again from an abort
 * ({@link Session#transaction} does so). A fatal error closes its session. The public
 * constructors let a program's tests build the errors its handling expects.
 */
public class DatabaseException extends ClientException {
    private static final long serialVersionUID = 1L;

    /** The error's number. */
    private final int number;
    /** The error's message as the record carries it. */
    private final String databaseMessage;
    /** The reference of the error's category. */
    private final long category;
    /** The reference of the error's context. */
    private final long context;
    /** Whether the error ended the session. */
    private final boolean fatal;
    /** The references the error carries, argCount of them. */
    private final long[] arguments;
    /** The session whose suspended process the context is, or 0 when it is none. */
    private final int processSession;

    /**
     * An error with a number and a message, nil as its category and context, not fatal and
     * without arguments.
     *
     * @param number the error's number
     * @param message its message, not null
     * @throws NullPointerException when message is null
     */
    public DatabaseException(int number, String message) {
        this(number, message, ToviZafCodes.NIL_OOP, ToviZafCodes.NIL_OOP, false, List.of());
    }

    /**
     * An error with every field of its record; it carries no suspended process.
     *
     * @param number the error's number
     * @param message its message, not null
     * @param category the reference of its category
     * @param context the reference of its context
     * @param fatal whether it ended the session
     * @param arguments the references it carries, not null
     * @throws NullPointerException when message or arguments (or one of them) is null
     */
    public DatabaseException(int number, String message, long category, long context, boolean fatal,
            List<Long> arguments) {
        super("error " + number + ": " + Objects.requireNonNull(message, "message"));
        this.number = number;
        this.databaseMessage = message;
        this.category = category;
        this.context = context;
        this.fatal = fatal;
        this.arguments = Objects.requireNonNull(arguments, "arguments").stream().mapToLong(Long::longValue).toArray();
        this.processSession = 0;
    }

    /**
     * The error an exception record describes.
     *
     * @param record the record a failed call filled
     * @param processSession the session in which the record's context is a suspended process,
     *     or 0 when the failed call was no execution
     */
    DatabaseException(ToviZafException record, int processSession) {
        super(text(record));
        this.number = record.number;
        this.databaseMessage = record.message == null ? "" : record.message;
        this.category = record.category;
        this.context = record.context;
        this.fatal = record.fatal;
        long[] args = record.args == null ? new long[0] : record.args;
        this.arguments = Arrays.copyOf(args, Math.max(0, Math.min(record.argCount, args.length)));
        // A conflict or a file error ends the transaction's attempt: there is nothing to resume.
        boolean isProcess = context != ToviZafCodes.NIL_OOP && context != 0 && ErrorNumbers.isContinuable(number);
        this.processSession = isProcess ? processSession : 0;
    }

    /**
     * The exception of a failed call: a {@link LibraryException} for the library's own errors, a
     * {@link CommitConflictException} for a commit's conflict (however the commit was asked for),
     * a {@link DatabaseBusyException} or {@link DatabaseFileException} for the file's errors.
     */
    static DatabaseException of(ToviZafException record, int processSession) {
        if (record.number == ToviZafCodes.GENERIC_ERROR) return new LibraryException(record);
        if (record.number == ErrorNumbers.COMMIT_CONFLICT) return new CommitConflictException(record, processSession);
        if (record.number == ErrorNumbers.FILE_BUSY) return new DatabaseBusyException(record, processSession);
        if (ErrorNumbers.isFileError(record.number)) return new DatabaseFileException(record, processSession);
        return new DatabaseException(record, processSession);
    }

    private static String text(ToviZafException record) {
        return "error " + record.number + ": " + (record.message == null ? "" : record.message);
    }

    /**
     * The error's number.
     *
     * @return the number
     */
    public int number() {
        return number;
    }

    /**
     * The error's message as the record carries it, without the number that
     * {@link #getMessage()} puts first.
     *
     * @return the message, never null
     */
    public String databaseMessage() {
        return databaseMessage;
    }

    /**
     * The reference of the error's category.
     *
     * @return the reference; {@link ToviZafCodes#NIL_OOP} for the library's own errors
     */
    public long category() {
        return category;
    }

    /**
     * The reference of the error's context: for an error of an execution its suspended
     * process, else usually nil.
     *
     * @return the reference
     */
    public long context() {
        return context;
    }

    /**
     * Whether the transaction is worth doing again: after an abort, the same work may succeed
     * (a conflict with another session's commit, a database file another process kept busy).
     * Any other error would fail again the same way.
     *
     * @return true for {@value ErrorNumbers#COMMIT_CONFLICT}, {@value ErrorNumbers#FILE_BUSY}
     *     and {@value ErrorNumbers#FILE_CONFLICT}, unless the error is fatal
     */
    public boolean isRetryable() {
        return !fatal && ErrorNumbers.isRetryable(number);
    }

    /**
     * Whether the error is fatal: the session can no longer be used.
     *
     * @return the fatal flag
     */
    public boolean fatal() {
        return fatal;
    }

    /**
     * The references the error carries (for a message not understood, the receiver and the
     * selector). They are not held for the client; {@link SessionOperations#reference(long)}
     * describes and holds one.
     *
     * @return the arguments, in order, unmodifiable
     */
    public List<Long> arguments() {
        return Arrays.stream(arguments).boxed().toList();
    }

    /**
     * The process the error left suspended, when it came from an execution, a message send or
     * a resumed process and its context is not nil. A conflict and the database file's errors
     * leave none: they end the transaction's attempt, which only an abort goes on from.
     *
     * @return the process, or empty
     */
    public Optional<SuspendedProcess> suspendedProcess() {
        return processSession == 0 ? Optional.empty() : Optional.of(new SuspendedProcess(processSession, context));
    }
}

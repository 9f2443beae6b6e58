package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.client.ValueCodec.Decoding;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.Executor;

/**
 * What a session does: executions and message sends, continuing suspended processes,
 * describing objects, reading and writing their contents whole, changed objects, and giving
 * up references. A {@link Session} does it for the session's life; a {@link Scope} does the
 * same and gives up, when it closes, every reference it handed out.
 *
 * <h2>Threads</h2>
 * Any thread may use any session. A session serves one call at a time, in the order they
 * came: an execution keeps the session until its result is in (or until its wait is given
 * up), so that no result reaches another call. The natives themselves let one call into the
 * library at a time in the whole process; while an execution is polled, the library is free
 * for other sessions between polls.
 *
 * <h2>Waiting</h2>
 * An execution or a message send returns at once in the library; its result is polled with
 * a pause that grows from a few spins to 10 ms. Threads wait for a session, and for the
 * library, on {@code java.util.concurrent} locks, where any thread parks (a virtual thread
 * included); one session per thread keeps them from waiting for each other at all. The
 * blocking forms wait as long as it takes (until the thread is interrupted: then
 * {@link SessionInterruptedException}, with the interrupt flag left set), or at most a
 * timeout ({@link ExecutionTimeoutException}; a timeout of {@link Duration#ZERO} gives up at
 * the first look that finds no result). The asynchronous forms answer a
 * {@link CompletableFuture}: a daemon thread of the client API waits for the result (a
 * session's asynchronous calls run one after another, in the order they came), and the
 * future is completed on the common pool or on the {@link Executor} the caller passes, so
 * that dependent stages never run on the session's queue and may call the session again.
 * Cancelling the future, or its {@link CompletableFuture#orTimeout orTimeout} (which
 * completes with the JDK's {@link java.util.concurrent.TimeoutException}), gives up the
 * wait; the forms with a timeout complete with {@link ExecutionTimeoutException}, as the
 * blocking ones throw.
 *
 * <p>Closing a session or a scope and giving up references ({@link #release(Value)}) wait
 * for the session however long it takes, whatever interrupts the thread (its flag stays
 * set): what they give back is given back.
 *
 * <p>Giving up a wait does not stop the database: the execution goes on in its session.
 * The session's next use first polls it to its end and drops its result or its error, then
 * does what it was asked; that wait counts against the next call's own timeout. A commit's or
 * an abort's outcome is never dropped so: see {@link CommitOutcomeUnknownException}.
 *
 * <h2>References</h2>
 * A reference belongs to the session that handed it out: another session refuses it. Every
 * {@link ObjectRef} that a call hands out is held: the database keeps its object for
 * the client until it is released ({@link #release(Value)}), the scope that handed it out
 * closes, or the session ends. Handing out the same object twice holds it twice. A result
 * decoded to a plain value holds nothing. A reference that nothing in Java reaches any more
 * is given up by itself: once the garbage collector finds it unreachable, its session gives
 * its hold back at its next call (never from the collector's thread): results never released
 * do not pile up, in Java or in the database.
 *
 * <h2>Transfers</h2>
 * Reads and writes of bytes and references take and give whole arrays and lists; they are
 * cut into calls of at most the start-up's buffer size in bytes, or a quarter of it in
 * references, and at most 100 string values per call of a write (the strings the natives
 * pin at once). A write that fails part-way leaves the calls before it written. Reads
 * allocate by what the object holds: its size is asked first. {@link #copyElements} copies
 * references between objects without decoding them, and {@link #readBytes} and
 * {@link #putBytes(ObjectRef, long, byte[], int, int)} move a range of the caller's array
 * without copying the rest of it.
 *
 * <h2>Errors</h2>
 * Everything the API throws for its own reasons is a {@link ClientException}. Null arguments
 * throw {@link NullPointerException} at once, naming the parameter; an argument out of its
 * range {@link IllegalArgumentException}, a range outside the caller's array
 * {@link IndexOutOfBoundsException}. A future that was cancelled answers the JDK's
 * {@link java.util.concurrent.CancellationException}; a blocking call never throws it.
 */
public abstract sealed class SessionOperations permits Session, Scope {
    // The references this handed out, each with how many times; guarded by the session's turn.
    private final Map<Long, Integer> handedOut = new HashMap<>();

    SessionOperations() {}

    abstract Engine engine();

    abstract Database database();

    Map<Long, Integer> handedOut() {
        return handedOut;
    }

    /**
     * Whether calls are served: the session is open (and, for a scope, the scope too).
     *
     * @return false once closed
     */
    public abstract boolean isOpen();

    // Executions

    /**
     * Executes source text of the database's language and waits for its result.
     *
     * @param source the text; an empty text answers nil
     * @return the value of its last statement
     * @throws DatabaseException when it fails; an execution error carries its suspended process
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public Value execute(String source) {
        return engine().executeSource(this, waiting(), Objects.requireNonNull(source, "source"));
    }

    /**
     * Executes source text and waits at most a timeout for its result.
     *
     * @param source the text
     * @param timeout the longest wait, for the session to be free and for the result
     * @return the value of its last statement
     * @throws ExecutionTimeoutException when the result is not in within the timeout
     * @throws DatabaseException when it fails
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public Value execute(String source, Duration timeout) {
        Objects.requireNonNull(source, "source");
        Objects.requireNonNull(timeout, "timeout");
        return engine().executeSource(this, Wait.within(timeout), source);
    }

    /**
     * Executes source text without waiting: the future completes with its result, or with
     * the exception the blocking form would throw.
     *
     * @param source the text
     * @return the result to come; cancel it to give up the wait
     */
    public CompletableFuture<Value> executeAsync(String source) {
        return Calls.runAsync(this, Calls.source(source), null, Calls.DEFAULT_COMPLETION);
    }

    /**
     * Executes source text without waiting; the future is completed on an executor of the
     * caller's, where its dependent stages run.
     *
     * @param source the text
     * @param executor where the future is completed
     * @return the result to come; cancel it to give up the wait
     */
    public CompletableFuture<Value> executeAsync(String source, Executor executor) {
        return Calls.runAsync(this, Calls.source(source), null, executor);
    }

    /**
     * Executes source text without waiting, giving up the wait after a timeout: the future
     * then completes with {@link ExecutionTimeoutException}.
     *
     * @param source the text
     * @param timeout the longest wait, from now
     * @param executor where the future is completed
     * @return the result to come; cancel it to give up the wait
     */
    public CompletableFuture<Value> executeAsync(String source, Duration timeout, Executor executor) {
        Objects.requireNonNull(timeout, "timeout");
        return Calls.runAsync(this, Calls.source(source), timeout, executor);
    }

    /**
     * Executes source text with values bound to names, and waits for its result. Each name is
     * a variable of this execution alone, holding its value: it hides a session variable, a
     * global or a class of the same name, which stay as they were, and it cannot be assigned.
     * Nothing is printed into the text: a string value holding quotes or code is only ever that
     * string. Without names, this is {@link #execute(String)}.
     *
     * <pre>{@code
     * Value total = session.execute("price * count", Map.of("price", Value.of(3), "count", Value.of(4)));
     * }</pre>
     *
     * @param source the text
     * @param bindings the names and their values: at most 10 names, each a letter or {@code _}
     *     followed by letters, digits or {@code _}, other than {@code nil}, {@code true} and {@code false}
     * @return the value of its last statement
     * @throws IllegalArgumentException when a name is no such name, or there are more than 10
     * @throws DatabaseException when it fails; assigning a bound name is a parse error (4030)
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public Value execute(String source, Map<String, ? extends Value> bindings) {
        return Calls.run(this, waiting(), Decoding.VALUES, Calls.bound(engine(), source, bindings));
    }

    /**
     * Executes source text with values bound to names, as {@link #execute(String, Map)}, and
     * waits at most a timeout for its result.
     *
     * @param source the text
     * @param bindings the names and their values
     * @param timeout the longest wait
     * @return the value of its last statement
     * @throws IllegalArgumentException when a name is no such name, or there are more than 10
     * @throws ExecutionTimeoutException when the result is not in within the timeout
     * @throws DatabaseException when it fails
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public Value execute(String source, Map<String, ? extends Value> bindings, Duration timeout) {
        Objects.requireNonNull(timeout, "timeout");
        return Calls.run(this, Wait.within(timeout), Decoding.VALUES, Calls.bound(engine(), source, bindings));
    }

    /**
     * Executes source text with values bound to names, as {@link #execute(String, Map)},
     * without waiting.
     *
     * @param source the text
     * @param bindings the names and their values
     * @return the result to come; cancel it to give up the wait
     * @throws IllegalArgumentException when a name is no such name, or there are more than 10
     */
    public CompletableFuture<Value> executeAsync(String source, Map<String, ? extends Value> bindings) {
        return Calls.runAsync(this, Calls.bound(engine(), source, bindings), null, Calls.DEFAULT_COMPLETION);
    }

    /**
     * Executes source text and answers what it answers as a reference, not decoded: a string
     * stays the string object (to read or write its bytes), and an immediate is a reference
     * of the {@link ObjectFormat#IMMEDIATE} format.
     *
     * @param source the text
     * @return the reference, held for this
     * @throws DatabaseException when it fails
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public ObjectRef executeForObject(String source) {
        return (ObjectRef) Calls.run(this, waiting(), Decoding.OBJECTS, Calls.source(source));
    }

    /**
     * Executes the text of a string object of the database and waits for its result.
     *
     * @param source a string object, or a string value (made into one first)
     * @return the value of its last statement
     * @throws DatabaseException when it fails, for example when source is no string
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public Value executeObject(Value source) {
        return Calls.run(this, waiting(), Decoding.VALUES, Calls.sourceObject(source));
    }

    /**
     * Executes the text of a string object and waits at most a timeout for its result.
     *
     * @param source a string object, or a string value
     * @param timeout the longest wait
     * @return the value of its last statement
     * @throws ExecutionTimeoutException when the result is not in within the timeout
     * @throws DatabaseException when it fails
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public Value executeObject(Value source, Duration timeout) {
        Objects.requireNonNull(timeout, "timeout");
        return Calls.run(this, Wait.within(timeout), Decoding.VALUES, Calls.sourceObject(source));
    }

    /**
     * Executes the text of a string object without waiting.
     *
     * @param source a string object, or a string value
     * @return the result to come; cancel it to give up the wait
     */
    public CompletableFuture<Value> executeObjectAsync(Value source) {
        return Calls.runAsync(this, Calls.sourceObject(source), null, Calls.DEFAULT_COMPLETION);
    }

    /**
     * Executes the text of a string object without waiting; the future is completed on the
     * caller's executor.
     *
     * @param source a string object, or a string value
     * @param executor where the future is completed
     * @return the result to come; cancel it to give up the wait
     */
    public CompletableFuture<Value> executeObjectAsync(Value source, Executor executor) {
        return Calls.runAsync(this, Calls.sourceObject(source), null, executor);
    }

    /**
     * Sends a message and waits for its answer.
     *
     * @param receiver the receiver
     * @param selector the selector, such as {@code "at:put:"}; its arity must match args
     * @param args at most {@value com.tesmar.tovizaf.ToviZafCodes#MAX_PERFORM_ARGS} arguments
     * @return the answer
     * @throws DatabaseException when the send fails
     * @throws IllegalArgumentException when there are too many arguments
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public Value perform(Value receiver, String selector, Value... args) {
        return Calls.run(this, waiting(), Decoding.VALUES, Calls.send(engine(), receiver, selector, args));
    }

    /**
     * Sends a message and waits at most a timeout for its answer.
     *
     * @param receiver the receiver
     * @param selector the selector
     * @param args the arguments
     * @param timeout the longest wait
     * @return the answer
     * @throws ExecutionTimeoutException when the answer is not in within the timeout
     * @throws DatabaseException when the send fails
     * @throws IllegalArgumentException when there are too many arguments
     * @throws SessionInterruptedException when the thread is interrupted while it waits
     * @throws SessionClosedException when this is closed
     */
    public Value perform(Value receiver, String selector, List<? extends Value> args, Duration timeout) {
        Objects.requireNonNull(timeout, "timeout");
        return Calls.run(this, Wait.within(timeout), Decoding.VALUES,
                Calls.send(engine(), receiver, selector, args));
    }

    /**
     * Sends a message without waiting.
     *
     * @param receiver the receiver
     * @param selector the selector
     * @param args the arguments
     * @return the answer to come; cancel it to give up the wait
     */
    public CompletableFuture<Value> performAsync(Value receiver, String selector, Value... args) {
        return Calls.runAsync(this, Calls.send(engine(), receiver, selector, args), null,
                Calls.DEFAULT_COMPLETION);
    }

    /**
     * Sends a message without waiting; the future is completed on the caller's executor.
     *
     * @param receiver the receiver
     * @param selector the selector
     * @param args the arguments
     * @param executor where the future is completed
     * @return the answer to come; cancel it to give up the wait
     */
    public CompletableFuture<Value> performAsync(Value receiver, String selector, List<? extends Value> args,
            Executor executor) {
        return Calls.runAsync(this, Calls.send(engine(), receiver, selector, args), null, executor);
    }

    // Suspended processes

    /**
     * Resumes a suspended process: the send that failed answers nil, and the execution runs
     * on to its end. The library runs it before it returns; there is no timeout.
     *
     * @param process the process, from {@link DatabaseException#suspendedProcess()}
     * @return the execution's result
     * @throws DatabaseException when it fails again (suspended anew) or the process is no
     *     longer resumable
     * @throws IllegalArgumentException when the process belongs to another session
     * @throws SessionClosedException when this is closed
     */
    public Value resume(SuspendedProcess process) {
        Objects.requireNonNull(process, "process");
        return engine().exclusive(this, Wait.FOREVER, () -> engine().requests().resume(this, process, null));
    }

    /**
     * Resumes a suspended process: the send that failed answers the replacement, and the
     * execution runs on to its end.
     *
     * @param process the process
     * @param replacement what the failed send answers
     * @return the execution's result
     * @throws DatabaseException when it fails again or the process is no longer resumable
     * @throws IllegalArgumentException when the process belongs to another session
     * @throws SessionClosedException when this is closed
     */
    public Value resume(SuspendedProcess process, Value replacement) {
        Objects.requireNonNull(process, "process");
        Objects.requireNonNull(replacement, "replacement");
        return engine().exclusive(this, Wait.FOREVER, () -> engine().requests().resume(this, process, replacement));
    }

    /**
     * Fails a suspended process with an error of the caller's own: the library makes the
     * message and the stack into database strings and answers error
     * {@value com.tesmar.tovizaf.ToviZafCodes#CONTINUE_ERROR} with them as its arguments. The
     * database itself is not told: the process stays suspended until the session drops it.
     *
     * @param process the process
     * @param message the error's message
     * @param stack a description of where it failed, such as a Java stack
     * @return the error the library answered (not thrown)
     * @throws DatabaseException when the call itself fails
     * @throws IllegalArgumentException when the process belongs to another session
     * @throws SessionClosedException when this is closed
     */
    public DatabaseException fail(SuspendedProcess process, String message, String stack) {
        Objects.requireNonNull(process, "process");
        Objects.requireNonNull(message, "message");
        Objects.requireNonNull(stack, "stack");
        return engine().exclusive(this, Wait.FOREVER, () -> engine().requests().fail(process, message, stack));
    }

    /**
     * Asks the client library for an error it holds for the session (an error of an
     * execution whose result was not polled yet).
     *
     * @throws DatabaseException the error, when there is one
     * @throws SessionClosedException when this is closed
     */
    public void checkErrors() {
        engine().exclusive(this, waiting(), () -> {
            engine().requests().checkErrors();
            return null;
        });
    }

    // Objects

    /**
     * The object a value stands for, described now: a plain value is made into a new object
     * (an immediate value into its immediate reference), a reference is described again.
     *
     * @param value any value
     * @return the reference, held for this
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public ObjectRef object(Value value) {
        Objects.requireNonNull(value, "value");
        return engine().exclusive(this, waiting(), () -> engine().answers().object(this, value));
    }

    /**
     * The object a raw reference names (an error's context or argument), described.
     *
     * @param oop the reference
     * @return the reference, held for this
     * @throws DatabaseException when it names no object
     * @throws SessionClosedException when this is closed
     */
    public ObjectRef reference(long oop) {
        return engine().exclusive(this, waiting(), () -> engine().answers().reference(this, oop));
    }

    /**
     * The plain value of an object (a string's text, a float's number), or the object's
     * reference again when it has none.
     *
     * @param object the object
     * @return the value
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public Value value(ObjectRef object) {
        Objects.requireNonNull(object, "object");
        return engine().exclusive(this, waiting(), () -> engine().answers().value(this, object));
    }

    /**
     * Whether an object is a kind of a class (an instance of it or of a subclass).
     *
     * @param object the object, or a plain value
     * @param aClass the class
     * @return the client library's answer
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public boolean isKindOf(Value object, ObjectRef aClass) {
        Objects.requireNonNull(object, "object");
        Objects.requireNonNull(aClass, "aClass");
        return engine().exclusive(this, waiting(), () -> engine().answers().isKindOf(object, aClass));
    }

    // Contents

    /**
     * All the bytes of a byte object, as many as it has now.
     *
     * @param object a byte object
     * @return its bytes from index 1
     * @throws IllegalArgumentException when the object holds no bytes
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public byte[] bytes(ObjectRef object) {
        Objects.requireNonNull(object, "object");
        return engine().exclusive(this, waiting(), () -> engine().bytes().bytes(object));
    }

    /**
     * A range of a byte object's bytes.
     *
     * @param object a byte object
     * @param start the index of the first, from 1
     * @param count how many; the range must lie within the object
     * @return the bytes
     * @throws IllegalArgumentException when start is below 1 or count negative, or when
     *     count is more than one call moves and the range runs past the object's end (its
     *     size is asked before an array is made)
     * @throws DatabaseException when the database refuses (for a range past the end)
     * @throws SessionClosedException when this is closed
     */
    public byte[] bytes(ObjectRef object, long start, int count) {
        Objects.requireNonNull(object, "object");
        return engine().exclusive(this, waiting(), () -> engine().bytes().bytes(object, start, count));
    }

    /**
     * Writes bytes into a byte object from an index on; a write past the end grows the object
     * (it never leaves a gap, and it never shrinks it).
     *
     * @param object a byte object that may be changed
     * @param start the index of the first byte written, from 1 to the object's size plus 1
     * @param bytes the bytes
     * @throws IllegalArgumentException when start is below 1
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public void putBytes(ObjectRef object, long start, byte[] bytes) {
        Objects.requireNonNull(bytes, "bytes");
        putBytes(object, start, bytes, 0, bytes.length);
    }

    /**
     * Writes a range of an array into a byte object from an index on, as
     * {@link #putBytes(ObjectRef, long, byte[])} writes a whole array. The array is read in
     * place while the call runs (not copied first): it must not change meanwhile.
     *
     * @param object a byte object that may be changed
     * @param start the index of the first byte written, from 1 to the object's size plus 1
     * @param bytes the array
     * @param offset the first of its bytes written
     * @param length how many
     * @throws IllegalArgumentException when start is below 1
     * @throws IndexOutOfBoundsException when the range lies outside the array
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public void putBytes(ObjectRef object, long start, byte[] bytes, int offset, int length) {
        Objects.requireNonNull(object, "object");
        Objects.requireNonNull(bytes, "bytes");
        Objects.checkFromIndexSize(offset, length, bytes.length);
        engine().exclusive(this, waiting(), () -> {
            engine().bytes().putBytes(object, start, bytes, offset, length);
            return null;
        });
    }

    /**
     * Reads a range of a byte object's bytes into a range of an array; the range must lie
     * within the object.
     *
     * @param object a byte object
     * @param start the index of the first, from 1
     * @param into the array
     * @param offset where the first goes
     * @param length how many
     * @throws IllegalArgumentException when start is below 1
     * @throws IndexOutOfBoundsException when the range lies outside the array
     * @throws DatabaseException when the database refuses (for a range past the end)
     * @throws SessionClosedException when this is closed
     */
    public void readBytes(ObjectRef object, long start, byte[] into, int offset, int length) {
        Objects.requireNonNull(object, "object");
        Objects.requireNonNull(into, "into");
        Objects.checkFromIndexSize(offset, length, into.length);
        engine().exclusive(this, waiting(), () -> {
            engine().bytes().readBytes(object, start, into, offset, length);
            return null;
        });
    }

    /**
     * All the indexed references of an object, as many as it has now, decoded. Each object
     * among them is described and decoded once: where it comes again, it is the same value
     * (the same {@link ObjectRef}, held once for the read).
     *
     * @param object an object of references
     * @return its elements from index 1; the objects among them are held for this
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public List<Value> elements(ObjectRef object) {
        Objects.requireNonNull(object, "object");
        return engine().exclusive(this, waiting(),
                () -> Collections.unmodifiableList(engine().references().elements(this, object, false)));
    }

    /**
     * A range of an object's indexed references; fewer when the object ends first (its size
     * is asked first: a large count makes no large list).
     *
     * @param object an object of references
     * @param start the index of the first, from 1
     * @param count the most to read
     * @return the elements
     * @throws IllegalArgumentException when start is below 1 or count negative
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public List<Value> elements(ObjectRef object, long start, int count) {
        Objects.requireNonNull(object, "object");
        return engine().exclusive(this, waiting(),
                () -> Collections.unmodifiableList(engine().references().elements(this, object, start, count, false)));
    }

    /**
     * Writes values into an object's indexed part from an index on; a write past the end
     * grows it.
     *
     * @param object an object of references that may be changed
     * @param start the index of the first, from 1 to the object's size plus 1
     * @param values the values
     * @throws IllegalArgumentException when start is below 1
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public void putElements(ObjectRef object, long start, List<? extends Value> values) {
        Objects.requireNonNull(object, "object");
        ReportMaker.Batch batch = engine().reports().batch(values, "values");
        engine().exclusive(this, waiting(), () -> {
            engine().references().putElements(object, start, batch, false);
            return null;
        });
    }

    /**
     * All the named references of an object (its instance variables), decoded.
     *
     * @param object an object
     * @return its named references from index 1
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public List<Value> namedElements(ObjectRef object) {
        Objects.requireNonNull(object, "object");
        return engine().exclusive(this, waiting(),
                () -> Collections.unmodifiableList(engine().references().elements(this, object, true)));
    }

    /**
     * A range of an object's named references; fewer when they end first.
     *
     * @param object an object
     * @param start the index of the first, from 1
     * @param count the most to read
     * @return the named references
     * @throws IllegalArgumentException when start is below 1 or count negative
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public List<Value> namedElements(ObjectRef object, long start, int count) {
        Objects.requireNonNull(object, "object");
        return engine().exclusive(this, waiting(),
                () -> Collections.unmodifiableList(engine().references().elements(this, object, start, count, true)));
    }

    /**
     * Writes values into an object's named slots from an index on, within the slots its
     * class gives it.
     *
     * @param object an object that may be changed
     * @param start the index of the first slot written, from 1
     * @param values the values
     * @throws IllegalArgumentException when start is below 1
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public void putNamedElements(ObjectRef object, long start, List<? extends Value> values) {
        Objects.requireNonNull(object, "object");
        ReportMaker.Batch batch = engine().reports().batch(values, "values");
        engine().exclusive(this, waiting(), () -> {
            engine().references().putElements(object, start, batch, true);
            return null;
        });
    }

    /**
     * Copies indexed references from one object into another as references: nothing is
     * described or decoded, and a string stays the same string object. In as many calls as
     * the buffer needs; fewer when the source ends first. A copy that fails part-way leaves
     * the calls before it written.
     *
     * @param from the object read
     * @param start the index of its first reference copied, from 1
     * @param count the most to copy
     * @param to the object written, which may be from itself
     * @param toStart the index of the first written, from 1 to its size plus 1
     * @return how many were copied
     * @throws IllegalArgumentException when an index is below 1 or count negative
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public int copyElements(ObjectRef from, long start, int count, ObjectRef to, long toStart) {
        Objects.requireNonNull(from, "from");
        Objects.requireNonNull(to, "to");
        return engine().exclusive(this, waiting(),
                () -> engine().references().copyElements(from, start, count, to, toStart));
    }

    /**
     * Makes many new arrays, each filled with its values, in a few calls whatever their
     * number: the way to make many records at once. The values of them all travel together in
     * writes of as many values as a call takes, and one execution of the database makes the
     * arrays from them; making each array by an execution and filling it by a write would cost
     * two calls per array. Values are sent as {@link #putElements} sends them: a string becomes
     * a new string, a reference stays itself.
     *
     * <pre>{@code
     * ObjectRef records = session.newArrays(List.of(
     *         List.of(Value.of(1), Value.of("one"), parent),
     *         List.of(Value.of(2), Value.of("two"), parent)));
     * session.execute("Globals at: #records put: records", Map.of("records", records));
     * }</pre>
     *
     * @param contents the new arrays' values, each list one array's, in order; taken at once
     * @return an array of the new arrays, in the order of contents, held for this
     * @throws NullPointerException when a list or a value is null, naming where it is
     * @throws IllegalArgumentException when a value is another session's reference
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public ObjectRef newArrays(List<? extends List<? extends Value>> contents) {
        BulkObjects.Layout layout = BulkObjects.layout(engine().reports(), contents);
        Wait wait = waiting();
        return engine().exclusive(this, wait, () -> engine().bulk().newArrays(this, wait, layout));
    }

    /**
     * The indexed references of many objects, each object's as {@link #elements(ObjectRef)}
     * reads them, with what the database kept for the reading given back in one call at the
     * end: the way to read many records at once.
     *
     * @param objects the objects of references
     * @return each object's elements, in the order of objects; the objects among them are held
     *     for this
     * @throws NullPointerException when an object is null
     * @throws IllegalArgumentException when an object is another session's reference
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public List<List<Value>> elementsOfEach(List<ObjectRef> objects) {
        Objects.requireNonNull(objects, "objects");
        List<ObjectRef> taken = List.copyOf(objects);
        return engine().exclusive(this, waiting(), () -> {
            List<List<Value>> read = engine().references().elementsOfEach(this, taken);
            List<List<Value>> fixed = new ArrayList<>(read.size());
            for (List<Value> values : read) fixed.add(Collections.unmodifiableList(values));
            return Collections.unmodifiableList(fixed);
        });
    }

    /**
     * The objects that writes and executions of this session changed since it last asked,
     * the oldest first, each once; the database forgets those it handed out.
     *
     * @return the changed objects, held for this
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public List<ObjectRef> changedObjects() {
        return engine().exclusive(this, waiting(), () -> List.copyOf(engine().answers().changedObjects(this)));
    }

    // References

    /**
     * Gives up the hold of a reference that this handed out; once nothing holds its object,
     * the database no longer keeps it for the client. Each reference handed out is one hold,
     * given up once: a second release of it does nothing, and another reference to the same
     * object keeps its own hold. Anything else (a plain value, an immediate, a reference that
     * another scope or the session itself handed out) is ignored.
     *
     * @param value the value
     * @throws DatabaseException when the database refuses
     * @throws IllegalArgumentException when value is another session's reference
     * @throws SessionClosedException when this is closed
     */
    public void release(Value value) {
        Objects.requireNonNull(value, "value");
        release(List.of(value));
    }

    /**
     * Gives up the hold of each reference that this handed out, as {@link #release(Value)}
     * does, in as few calls as the buffer allows.
     *
     * @param values the values; anything but references this holds is ignored
     * @throws DatabaseException when the database refuses
     * @throws SessionClosedException when this is closed
     */
    public void release(Collection<? extends Value> values) {
        Objects.requireNonNull(values, "values");
        for (Value value : values) {
            // Another session's reference is refused before any hold is taken.
            if (value instanceof ObjectRef ref && ref.isHeapObject()) engine().reports().checkOwned(ref);
        }
        // Each hand-out is one hold, given back once: by hand, or once unreachable.
        List<Long> oops = Unreached.take(values, handedOut);
        if (oops.isEmpty()) return;
        engine().givingBack(this, () -> {
            engine().releaseHeld(this, oops);
            return null;
        });
    }

    // Helpers

    // A blocking call's wait without a timeout of its own: the settings' default.
    private Wait waiting() {
        return engine().defaultWait();
    }
}

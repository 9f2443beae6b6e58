package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;
import static java.lang.System.Logger.Level.DEBUG;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.Executor;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The library, started once per process, and the entry point of the client API.
 *
 * <pre>{@code
 * try (Database database = Database.start(Settings.defaults());
 *         Session session = database.login(Login.of("local", "zafuser", "zafpass"))) {
 *     Value seven = session.execute("3 + 4");     // IntegerValue[value=7]
 * }
 * }</pre>
 *
 * <p>Closing it logs out the sessions it logged in and stops its threads; it refuses later
 * logins. The library itself stays started until the process ends (it has no shutdown):
 * {@link #start(Settings)} with the same settings then answers a new, open {@code Database}.
 */
public final class Database implements AutoCloseable {
    private static final Object START_LOCK = new Object();
    private static Database started;  // guarded by START_LOCK
    // The loader's setting, and the claim it makes once the natives are loaded (NativeLoader).
    private static final String NATIVES_SOURCE = "tovizaf.natives";
    private static final String NATIVES_OWNER = "tovizaf.natives.owner";

    private final Settings settings;
    private final List<Long> specialOops;
    private final ExecutorService pollers = Executors.newCachedThreadPool(new PollerThreads());
    private final Set<Session> sessions = ConcurrentHashMap.newKeySet();
    private volatile boolean closed;  // set under START_LOCK

    private Database(Settings settings, List<Long> specialOops) {
        this.settings = settings;
        this.specialOops = specialOops;
    }

    /**
     * Starts the library with these settings, or answers the library already started with
     * the same settings. Safe from any thread: the first start-up in the process decides.
     *
     * <p>A start-up that failed may be tried again, with any settings. The library cannot
     * tell whether its natives were started directly, outside this API: then the settings
     * of that first start-up stay in force, whatever these say.
     *
     * @param settings the settings
     * @return the started library
     * @throws IllegalStateException when the library was started with other settings
     * @throws DatabaseException when start-up fails
     * @throws UnsatisfiedLinkError when the library does not load
     */
    public static Database start(Settings settings) {
        Objects.requireNonNull(settings, "settings");
        synchronized (START_LOCK) {
            if (started != null) {
                if (started.settings.equals(settings)) {
                    // The natives stay started: a closed Database gives way to an open one.
                    if (started.closed) started = new Database(settings, started.specialOops);
                    return started;
                }
                throw new IllegalStateException("the library was started in this process with " + started.settings
                        + "; a start-up with other settings is refused: " + settings);
            }
            ToviZafInterface.loadLibrary();
            logNatives();
            long[] special = new long[SPECIAL_OOPS_LENGTH];
            ToviZafException exc = new ToviZafException();
            int load = settings.linked() ? LOAD_LINKED : LOAD_REMOTE;
            int code = NativeCalls.locked(() -> ToviZafInterface._initialize(load, settings.appName(),
                    settings.bufferSize(), settings.preloadSize(), settings.traceLevel().debugLevel(), special, exc));
            NativeCalls.check("_initialize", code, exc, 0);
            started = new Database(settings, Arrays.stream(special).boxed().toList());
            return started;
        }
    }

    /**
     * Starts the library with {@link Settings#defaults()}, or answers it when it was started
     * with them.
     *
     * @return the started library
     * @throws IllegalStateException when the library was started with other settings
     * @throws DatabaseException when start-up fails
     */
    public static Database start() {
        return start(Settings.defaults());
    }

    /**
     * The settings the library started with.
     *
     * @return the settings
     */
    public Settings settings() {
        return settings;
    }

    /**
     * The 16 fixed values start-up wrote: nil, the class Array, the error category, the
     * small integers 0 and 1, the smallest and largest small integer (as numbers), true,
     * false, and the classes UndefinedObject, Object, Class, SmallInteger, Boolean and
     * Character, at the indexes {@code ToviZafCodes.SPECIAL_...}.
     *
     * @return the values, unmodifiable
     */
    public List<Long> specialObjects() {
        return specialOops;
    }

    /**
     * The client library's version.
     *
     * @return the version text
     * @throws DatabaseException when the library cannot tell
     */
    public String clientVersion() {
        Object[] holder = new Object[1];
        ToviZafException exc = new ToviZafException();
        NativeCalls.check("_zafVersion", NativeCalls.locked(() -> ToviZafInterface._zafVersion(holder, exc)), exc, 0);
        return (String) holder[0];
    }

    /**
     * Logs in: a new session, which the caller closes. An interrupt does not stop it (the
     * thread's interrupt flag stays set), and a login that fails part-way logs out again:
     * no session of the library is left without its {@link Session}.
     *
     * @param login the server and the account
     * @return the session
     * @throws DatabaseClosedException when this is closed
     * @throws DatabaseException when the login fails
     */
    public Session login(Login login) {
        Objects.requireNonNull(login, "login");
        refuseIfClosed();
        ToviZafException exc = new ToviZafException();
        int number = NativeCalls.check("_login", NativeCalls.locked(() -> ToviZafInterface._login(login.server(),
                login.netService(), login.user(), login.password(), login.netUser(), login.netPassword(), exc)),
                exc, 0);
        Session session = null;
        try {
            session = new Session(this, number, specialOops, settings);
            Engine engine = session.engine();
            engine.closing(() -> {
                engine.learnClasses();
                return null;
            });
            sessions.add(session);
            // A close that came meanwhile did not see it: it goes now.
            refuseIfClosed();
            return session;
        } catch (RuntimeException | Error e) {
            logOutAfterFailure(session, number, e);
            throw e;
        }
    }

    // A login that failed after the library logged in: its session goes, through the Session
    // when there is one.
    private static void logOutAfterFailure(Session session, int number, Throwable failure) {
        try {
            if (session != null) {
                session.close();
            } else {
                ToviZafException exc = new ToviZafException();
                NativeCalls.check("_logout", NativeCalls.locked(() -> ToviZafInterface._logout(number, exc)), exc, 0);
            }
        } catch (RuntimeException | Error closing) {
            failure.addSuppressed(closing);
        }
    }

    /**
     * Logs out every session this logged in and is still open, stops the threads that serve
     * asynchronous calls and refuses later logins ({@link DatabaseClosedException}). Each
     * session closes as {@link Session#close()} does: once its call in progress is done. A
     * second close does nothing.
     *
     * @throws DatabaseException when a logout fails (the first, the others suppressed by it);
     *     every session is closed all the same
     */
    @Override
    public void close() {
        synchronized (START_LOCK) {
            if (closed) return;
            closed = true;
        }
        RuntimeException failure = null;
        for (Session session : List.copyOf(sessions)) {
            try {
                session.close();
            } catch (RuntimeException e) {
                if (failure == null) failure = e;
                else failure.addSuppressed(e);
            }
        }
        pollers.shutdown();
        if (failure != null) throw failure;
    }

    /**
     * Whether this is closed.
     *
     * @return true once {@link #close()} was called
     */
    public boolean isClosed() {
        return closed;
    }

    private void refuseIfClosed() {
        if (closed) throw new DatabaseClosedException("the database is closed: no new sessions");
    }

    /** A session closed: the database no longer closes it. */
    void forget(Session session) {
        sessions.remove(session);
    }

    // The loader's choice, as its claim on the process names it: which class loader loaded the
    // natives, and from where (the jar's own pair, or java.library.path).
    private static void logNatives() {
        ClientLog.LOG.log(DEBUG, () -> "natives (" + NATIVES_SOURCE + "=" + System.getProperty(NATIVES_SOURCE, "embedded")
                + ", " + System.getProperty("os.name") + " " + System.getProperty("os.arch") + ") loaded by "
                + System.getProperty(NATIVES_OWNER, "another class loader"));
    }

    /** The threads that poll for the futures of asynchronous calls. */
    Executor pollers() {
        return pollers;
    }

    // Daemon threads: a future nobody waits for keeps no VM alive.
    private static final class PollerThreads implements ThreadFactory {
        private final AtomicInteger count = new AtomicInteger();

        @Override
        public Thread newThread(Runnable work) {
            Thread thread = new Thread(work, "tovizaf-poller-" + count.incrementAndGet());
            thread.setDaemon(true);
            return thread;
        }
    }
}

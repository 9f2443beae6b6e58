package com.tesmar.tovizaf.shell;

import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import com.tesmar.tovizaf.client.TraceLevel;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;

/**
 * The library's start-up and the login, waited for as a statement is: the login runs on a
 * thread of its own while this one says that it still waits, and an interrupt of this one
 * (Ctrl-C on a terminal) gives the login up.
 */
final class Startup {
    private Startup() {}

    /** The session the options name, once the login is done. */
    static Session login(ShellOptions options, Awaiting awaiting) throws InterruptedException {
        CompletableFuture<Session> result = new CompletableFuture<>();
        Thread worker = new Thread(() -> {
            try {
                result.complete(startAndLogin(options));
            } catch (Throwable e) {
                result.completeExceptionally(e);
            }
        }, "tovizaf-login");
        worker.setDaemon(true);
        worker.start();
        try {
            return awaiting.await(result, "the login");
        } catch (ExecutionException e) {
            throw Statements.rethrown(e.getCause());
        } catch (InterruptedException e) {
            giveUp(worker, result);
            throw e;
        }
    }

    private static Session startAndLogin(ShellOptions options) {
        Settings settings = Settings.defaults().withAppName("tovizaf-shell").withLinked(false)
                .withTraceLevel(TraceLevel.values()[options.traceLevel]);
        return Database.start(settings).login(Login.of(options.server, options.user, options.password));
    }

    // The interrupt stops the login's wait; a login that was done all the same is logged out.
    private static void giveUp(Thread worker, CompletableFuture<Session> result) {
        worker.interrupt();
        boolean interrupted = false;
        for (;;) {
            try {
                worker.join();
                break;
            } catch (InterruptedException again) {  // a second Ctrl-C: the login is given up already
                interrupted = true;
            }
        }
        if (interrupted) Thread.currentThread().interrupt();
        if (result.isDone() && !result.isCompletedExceptionally()) {
            try {
                result.join().close();
            } catch (RuntimeException e) {
                // the shell ends anyway, and says why: the cancel
            }
        }
    }
}

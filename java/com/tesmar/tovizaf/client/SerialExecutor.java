package com.tesmar.tovizaf.client;

import java.util.ArrayDeque;
import java.util.Queue;
import java.util.concurrent.Executor;

/**
 * Runs a session's asynchronous calls one after another, in the order they came, on one
 * thread of the pool at a time: the session serves one call at a time anyway, so more
 * threads would only wait for its turn.
 */
final class SerialExecutor implements Executor {
    private final Executor pool;
    private final Queue<Runnable> tasks = new ArrayDeque<>();  // guarded by this
    private boolean draining;  // guarded by this

    SerialExecutor(Executor pool) {
        this.pool = pool;
    }

    @Override
    public void execute(Runnable task) {
        synchronized (this) {
            tasks.add(task);
            if (draining) return;
            draining = true;
        }
        try {
            pool.execute(this::drain);
        } catch (RuntimeException e) {
            // A pool shut down (its database closed) runs nothing more: the queue is dropped.
            synchronized (this) {
                tasks.clear();
                draining = false;
            }
            throw e;
        }
    }

    private void drain() {
        for (;;) {
            Runnable task;
            synchronized (this) {
                task = tasks.poll();
                if (task == null) {
                    draining = false;
                    return;
                }
            }
            task.run();
        }
    }
}

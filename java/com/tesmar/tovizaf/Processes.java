package com.tesmar.tovizaf;

import java.lang.management.ManagementFactory;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Optional;

/**
 * Process ids for the loader's extraction folders, on every JVM the natives' classes load on:
 * {@code java.lang.ProcessHandle} where the JVM has it (9 and later), reached by reflection
 * since these classes are compiled for Java 8; on Java 8 the runtime bean's name and Linux's
 * {@code /proc}.
 */
final class Processes {
    private static final Method CURRENT = method("current");
    private static final Method PID = method("pid");
    private static final Method OF = method("of", long.class);

    private Processes() {}

    private static Method method(String name, Class<?>... parameters) {
        try {
            return Class.forName("java.lang.ProcessHandle").getMethod(name, parameters);
        } catch (ReflectiveOperationException e) {
            return null;
        }
    }

    /** This VM's process id. */
    static long currentPid() {
        if (CURRENT != null && PID != null) {
            try {
                return (Long) PID.invoke(CURRENT.invoke(null));
            } catch (ReflectiveOperationException e) {
                // Fall back to what Java 8 offers.
            }
        }
        // "pid@host" on every VM of the Java 8 line.
        String name = ManagementFactory.getRuntimeMXBean().getName();
        return Long.parseLong(name.substring(0, name.indexOf('@')));
    }

    /**
     * Whether a process of this id still runs. Where that cannot be told (Java 8 outside
     * Linux) the answer is yes: a folder is left alone rather than removed under a live VM.
     */
    static boolean isAlive(long pid) {
        if (OF != null) {
            try {
                return ((Optional<?>) OF.invoke(null, pid)).isPresent();
            } catch (ReflectiveOperationException e) {
                // Fall back to /proc.
            }
        }
        if (Files.isDirectory(Paths.get("/proc/self"))) return Files.isDirectory(Paths.get("/proc", Long.toString(pid)));
        return true;
    }
}

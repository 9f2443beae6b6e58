package com.tesmar.tovizaf;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;
import java.util.concurrent.CyclicBarrier;

/**
 * Two class loaders of one process load the natives at the same moment, for
 * {@link NativeLoaderTest}: each is a class loader of its own over tovizaf.jar and this class,
 * below the platform class loader, so that each has its own copy of the natives' classes, and
 * each runs {@link #loadAndAdd} in a thread of its own, both released at once. Prints
 * "loaded NAME RESULT" or "refused NAME MESSAGE" for each, then "mapped FILE" for each bridge
 * or client library the process mapped.
 */
final class TwoLoadersProbe {
    private TwoLoadersProbe() {}

    public static void main(String[] args) throws Exception {
        URL[] path = {Path.of(args[0]).toUri().toURL(), Path.of(args[1]).toUri().toURL()};
        CyclicBarrier start = new CyclicBarrier(2);
        List<String> outcomes = new ArrayList<>();
        List<Thread> threads = new ArrayList<>();
        for (String name : List.of("first", "second")) {
            URLClassLoader loader = new URLClassLoader(name, path, ClassLoader.getPlatformClassLoader());
            Method method = Class.forName(TwoLoadersProbe.class.getName(), true, loader).getDeclaredMethod("loadAndAdd");
            method.setAccessible(true);
            threads.add(new Thread(() -> {
                String outcome;
                try {
                    start.await();
                    outcome = "loaded " + name + " " + method.invoke(null);
                } catch (InvocationTargetException e) {
                    outcome = "refused " + name + " " + e.getCause().getMessage();
                } catch (Exception e) {
                    outcome = "failed " + name + " " + e;
                }
                synchronized (outcomes) {
                    outcomes.add(outcome);
                }
            }));
        }
        threads.forEach(Thread::start);
        for (Thread thread : threads) thread.join();
        outcomes.forEach(System.out::println);
        TreeSet<Path> mapped = new TreeSet<>();
        List<String> names =
                List.of(System.mapLibraryName(NativeLoader.CLIENT), System.mapLibraryName(NativeLoader.BRIDGE));
        for (String line : Files.readAllLines(Path.of("/proc/self/maps"))) {
            int slash = line.indexOf('/');
            if (slash >= 0 && names.contains(Path.of(line.substring(slash)).getFileName().toString())) {
                mapped.add(Path.of(line.substring(slash)));
            }
        }
        for (Path file : mapped) System.out.println("mapped " + file);
    }

    /** Run in each class loader's copy of this class: loads the natives, then what 3 + 4 answers. */
    static long loadAndAdd() {
        ToviZafInterface.loadLibrary();
        ToviZafException exc = new ToviZafException();
        long[] specialOops = new long[ToviZafCodes.SPECIAL_OOPS_LENGTH];
        int code = ToviZafInterface._initialize(ToviZafCodes.LOAD_REMOTE, "two-loaders", 4096, 64,
                ToviZafCodes.TRACE_OFF, specialOops, exc);
        if (code != ToviZafCodes.RC_INITIALIZED) throw new IllegalStateException(exc.message);
        int session = ToviZafInterface._login("local", null, "zafuser", "zafpass", null, null, exc);
        if (session < 0 || ToviZafInterface._executeStr(session, "3 + 4", exc) < 0) {
            throw new IllegalStateException(exc.message);
        }
        ToviZafReport result = new ToviZafReport();
        while ((code = ToviZafInterface._nbEnd(session, result, exc)) == ToviZafCodes.RC_NOT_READY) Thread.yield();
        if (code < 0) throw new IllegalStateException(exc.message);
        return result.valueLong;
    }
}

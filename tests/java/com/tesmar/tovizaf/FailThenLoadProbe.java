package com.tesmar.tovizaf;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;

/**
 * Two class loaders of one process load the natives one after the other, for
 * {@link NativeLoaderTest}: the first over a jar whose natives are refused (args[0]), the
 * second over tovizaf.jar (args[1]), each with this class (args[2]). Prints "loaded NAME
 * RESULT" or "refused NAME MESSAGE" for each, in that order.
 */
final class FailThenLoadProbe {
    private FailThenLoadProbe() {}

    public static void main(String[] args) throws Exception {
        URL probe = Path.of(args[2]).toUri().toURL();
        String[] names = {"first", "second"};
        for (int i = 0; i < names.length; i++) {
            URL[] path = {Path.of(args[i]).toUri().toURL(), probe};
            URLClassLoader loader = new URLClassLoader(names[i], path, ClassLoader.getPlatformClassLoader());
            Method method = Class.forName(TwoLoadersProbe.class.getName(), true, loader).getDeclaredMethod("loadAndAdd");
            method.setAccessible(true);
            try {
                System.out.println("loaded " + names[i] + " " + method.invoke(null));
            } catch (InvocationTargetException e) {
                System.out.println("refused " + names[i] + " " + e.getCause().getMessage());
            }
        }
    }
}

package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.UncheckedIOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;

/**
 * A child JVM with one session on a database file ({@link FileProcessMain}), started as every
 * JVM of these tests: this JVM's java with -Xcheck:jni, its library path and the loader's settings,
 * and the class path the build gives in {@code tovizaf.test.classpath}. Every line the child
 * prints that is no answer (a JVM warning), and its standard error, goes to this test's output,
 * where ctest fails on a warning, and a child that printed one fails {@link #finish()}.
 */
final class FileProcess implements AutoCloseable {
    private static final long ANSWER_TIMEOUT_SECONDS = 120;
    private static final String END = "\0end";
    private static final List<String> LOADER_SETTINGS = List.of("tovizaf.natives", "tovizaf.natives.dir");

    private final Process process;
    private final Writer in;
    private final BlockingQueue<String> answers = new LinkedBlockingQueue<>();
    private final List<String> others = Collections.synchronizedList(new ArrayList<>());
    private final Thread stdout;
    private final Thread stderr;

    private FileProcess(Process process) {
        this.process = process;
        this.in = new OutputStreamWriter(process.getOutputStream(), StandardCharsets.UTF_8);
        this.stdout = drain(process.getInputStream(), this::heard, true);
        this.stderr = drain(process.getErrorStream(), line -> other("stderr: " + line), false);
    }

    /** A child in the given mode of {@link FileProcessMain} on the file. */
    static FileProcess start(Path file, String mode, String... args) {
        return startIn(null, file.toString(), mode, args);
    }

    /** The same on a server name as it is given, in a working folder (this one's when null). */
    static FileProcess startIn(Path folder, String server, String mode, String... args) {
        List<String> command = javaCommand(System.getProperty("tovizaf.test.classpath"), FileProcessMain.class.getName());
        command.addAll(List.of(mode, server));
        command.addAll(List.of(args));
        try {
            return new FileProcess(new ProcessBuilder(command).directory(folder == null ? null : folder.toFile()).start());
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The command of a JVM as this one, with -Xcheck:jni, running main from the class path. */
    static List<String> javaCommand(String classPath, String main) {
        List<String> command = new ArrayList<>();
        command.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        command.add("-Xcheck:jni");
        String libraryPath = System.getProperty("java.library.path");
        if (libraryPath != null) command.add("-Djava.library.path=" + libraryPath);
        // The loader's settings; not the mark by which it claims this process for its class loader.
        for (String name : LOADER_SETTINGS) {
            if (System.getProperty(name) != null) command.add("-D" + name + "=" + System.getProperty(name));
        }
        command.addAll(List.of("-cp", classPath, main));
        return command;
    }

    /** The answers of a child that runs the lines and ends: the session's work is done. */
    static List<String> run(Path file, String... lines) {
        return runIn(null, file.toString(), lines);
    }

    /** The same on a server name as it is given, in a working folder (this one's when null). */
    static List<String> runIn(Path folder, String server, String... lines) {
        try (FileProcess child = startIn(folder, server, "lines")) {
            List<String> answers = child.askAll(lines);
            child.finish();
            return answers;
        }
    }

    /** Gives the child a line and answers its answer. */
    String ask(String line) {
        send(line);
        return next();
    }

    List<String> askAll(String... lines) {
        List<String> answers = new ArrayList<>();
        for (String line : lines) answers.add(ask(line));
        return answers;
    }

    void send(String line) {
        try {
            in.write(line + "\n");
            in.flush();
        } catch (IOException e) {
            throw new UncheckedIOException("the child no longer reads: " + others, e);
        }
    }

    /** The child's next answer, without its mark when it succeeded; a failure keeps its "! ". */
    String next() {
        String line;
        try {
            line = answers.poll(ANSWER_TIMEOUT_SECONDS, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IllegalStateException(e);
        }
        if (line == null) fail("the child did not answer within " + ANSWER_TIMEOUT_SECONDS + " s");
        if (line.equals(END)) {
            answers.add(END);
            fail("the child ended without an answer: " + others);
        }
        return line.startsWith(FileProcessMain.ANSWER) ? line.substring(FileProcessMain.ANSWER.length()) : line;
    }

    /**
     * Kills the child at once (SIGKILL), whatever it is doing, and waits until it is gone and
     * every line it printed is read. Through its process handle: Process.destroyForcibly also
     * closes this side's ends of the child's pipes, dropping what the child printed and this
     * side had not read yet (an answered commit among it).
     */
    void kill() {
        process.toHandle().destroyForcibly();
        waitForExit();
    }

    /** The answers the child printed that were not taken yet, once it has ended. */
    List<String> unread() {
        assertFalse(process.isAlive(), "the child still runs");
        List<String> unread = new ArrayList<>();
        for (String line = answers.poll(); line != null && !line.equals(END); line = answers.poll())
            unread.add(line.startsWith(FileProcessMain.ANSWER) ? line.substring(FileProcessMain.ANSWER.length()) : line);
        return unread;
    }

    /** Ends the child's input and checks that it ended well, having printed nothing but answers. */
    void finish() {
        send("quit");
        try {
            in.close();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        int status = waitForExit();
        assertEquals(List.of(), others, "what the child printed besides its answers");
        assertEquals(0, status, "the child's exit status");
    }

    private int waitForExit() {
        try {
            assertTrue(process.waitFor(ANSWER_TIMEOUT_SECONDS, TimeUnit.SECONDS), "the child did not end");
            stdout.join();
            stderr.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IllegalStateException(e);
        }
        return process.exitValue();
    }

    @Override
    public void close() {
        if (process.isAlive()) kill();
    }

    private void heard(String line) {
        if (line.startsWith(FileProcessMain.ANSWER) || line.startsWith(FileProcessMain.FAILED)) {
            answers.add(line);
        } else {
            other(line);
        }
    }

    private void other(String line) {
        System.out.println("  child | " + line);
        others.add(line);
    }

    // Reads a stream of the child to its end; the end of standard output is an answer of its own.
    private Thread drain(InputStream stream, Consumer<String> each, boolean isStdout) {
        Thread thread = new Thread(() -> {
            try (BufferedReader reader = new BufferedReader(new InputStreamReader(stream, StandardCharsets.UTF_8))) {
                for (String line = reader.readLine(); line != null; line = reader.readLine()) each.accept(line);
            } catch (IOException e) {
                other("reading the child: " + e);
            } finally {
                if (isStdout) answers.add(END);
            }
        });
        thread.setDaemon(true);
        thread.start();
        return thread;
    }
}

package com.tesmar.tovizaf.tests;

import com.tesmar.tovizaf.client.CommitConflictException;
import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.IntegerValue;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.RetryPolicy;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.stream.Collectors;

/**
 * The program of a child JVM that {@link FileProcess} starts: one session on the database file
 * named by its second argument, driven by its first.
 *
 * <ul>
 *   <li>{@code lines}: answers each line of standard input with one line: {@code commit},
 *       {@code abort}, {@code changed} (the references of the changed objects), {@code oop EXPR}
 *       (the reference EXPR answers), anything else executed as source;
 *   <li>{@code count N}: adds 1 to the global {@code counter} N times, each in a commit of its
 *       own, retrying on conflict; says "ready" when its first addition awaits its commit, and
 *       waits for a line before it commits; ends with its input;
 *   <li>{@code transact N}: the same additions, each in {@link Session#runTransaction}, which
 *       retries them (as often as it takes: a child that never pauses can keep the other
 *       conflicting longer than the default attempts); ends with "transacted, A attempts, at
 *       most M for one";
 *   <li>{@code stream}: commits forever, commit i setting {@code left at: 1}, {@code right at: 1}
 *       and a new object at {@code left at: 2} to i, and says so once each commit answered.
 * </ul>
 *
 * Every answer starts with {@link #ANSWER} or, for an exception, {@link #FAILED}; any other line
 * on standard output (a JVM's warning) is no answer, which the tests refuse.
 */
public final class FileProcessMain {
    static final String ANSWER = "= ";
    static final String FAILED = "! ";
    static final String READY = "ready";
    static final String COMMITTED = "committed ";

    private FileProcessMain() {}

    public static void main(String[] args) throws IOException {
        Database database = Database.start(Settings.defaults().withAppName("file-process"));
        try (Session session = database.login(Login.of(args[1], "zafuser", "zafpass"))) {
            switch (args[0]) {
                case "lines" -> answerLines(session);
                case "count" -> count(session, Integer.parseInt(args[2]));
                case "transact" -> transact(session, Integer.parseInt(args[2]));
                case "stream" -> stream(session);
                default -> throw new IllegalArgumentException("no such mode: " + args[0]);
            }
        }
    }

    private static void answerLines(Session session) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        for (String line = in.readLine(); line != null && !line.equals("quit"); line = in.readLine()) {
            try {
                say(ANSWER + answer(session, line));
            } catch (RuntimeException e) {
                say(FAILED + e.getClass().getSimpleName() + " " + e.getMessage());
            }
        }
    }

    private static String answer(Session session, String line) {
        if (line.equals("commit")) {
            session.commit();
            return "committed";
        }
        if (line.equals("abort")) {
            session.abort();
            return "aborted";
        }
        if (line.equals("changed")) {
            return session.changedObjects().stream().map(ref -> String.valueOf(ref.oop()))
                    .collect(Collectors.joining(", ", "[", "]"));
        }
        if (line.startsWith("oop ")) return String.valueOf(session.executeForObject(line.substring(4)).oop());
        return String.valueOf(session.execute(line));
    }

    private static void count(Session session, int times) throws IOException {
        int conflicts = 0;
        for (int i = 0; i < times; ++i) {
            for (boolean firstTry = i == 0;; firstTry = false) {
                session.execute("Globals at: #counter put: counter + 1");
                if (firstTry) {
                    // Every child has read the counter before any commits: all but one conflict.
                    say(ANSWER + READY);
                    System.in.read();
                }
                try {
                    session.commit();
                    break;
                } catch (CommitConflictException e) {
                    ++conflicts;
                    session.abort();
                }
            }
        }
        say(ANSWER + "counted, " + conflicts + " conflicts");
        System.in.readAllBytes();  // ends with its input, as the other modes
    }

    private static void transact(Session session, int times) throws IOException {
        int[] attempts = {0};
        int most = 0;
        RetryPolicy policy = RetryPolicy.defaults().withAttempts(Integer.MAX_VALUE);
        for (int i = 0; i < times; ++i) {
            int before = attempts[0];
            session.runTransaction(policy, s -> {
                s.execute("Globals at: #counter put: counter + 1");
                if (++attempts[0] == 1) {
                    // Every child has read the counter before any commits: all but one retry.
                    say(ANSWER + READY);
                    waitForLine();
                }
            });
            most = Math.max(most, attempts[0] - before);
        }
        say(ANSWER + "transacted, " + attempts[0] + " attempts, at most " + most + " for one");
        System.in.readAllBytes();
    }

    private static void waitForLine() {
        try {
            System.in.read();
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    private static void stream(Session session) {
        long i = ((IntegerValue) session.execute("left at: 1")).value();
        while (true) {
            ++i;
            session.execute("n := Array new: 1. n at: 1 put: " + i + ". left at: 1 put: " + i
                    + ". left at: 2 put: n. right at: 1 put: " + i);
            session.commit();
            say(ANSWER + COMMITTED + i);
        }
    }

    private static void say(String line) {
        System.out.println(line);
        System.out.flush();
    }
}

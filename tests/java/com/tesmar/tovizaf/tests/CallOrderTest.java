package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Value;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * A session's calls take its turn in the order they were made: an asynchronous call made just
 * before a blocking commit or abort on the same thread is in that commit, or dropped by that
 * abort, whichever thread reaches the session first. In memory and in a database file alike.
 */
@Timeout(value = 5, unit = TimeUnit.MINUTES)
class CallOrderTest {
    private static final int ROUNDS = 200;

    @TempDir Path folder;

    private Session login(String where) {
        String server = where.equals("file") ? folder.resolve("order.zafdb").toString() : "local";
        return ClientDatabase.database().login(Login.of(server, "zafuser", "zafpass"));
    }

    @ParameterizedTest
    @ValueSource(strings = {"memory", "file"})
    void whatAnAsynchronousCallWroteIsInTheCommitMadeAfterIt(String where) {
        try (Session writer = login(where); Session reader = login(where)) {
            writer.execute("Globals at: #q put: (Array new: 1)");
            writer.commit();
            List<Value> seen = new ArrayList<>();
            List<CompletableFuture<Value>> answers = new ArrayList<>();
            for (int i = 1; i <= ROUNDS; ++i) {
                answers.add(writer.executeAsync("q at: 1 put: " + i));
                writer.commit();
                reader.abort();
                seen.add(reader.execute("q at: 1"));
            }
            List<Value> expected = new ArrayList<>();
            for (int i = 1; i <= ROUNDS; ++i) expected.add(Value.of(i));
            assertEquals(expected, seen, "what another session found after each commit");
            assertEquals(expected, answers.stream().map(CompletableFuture::join).toList());
        }
    }

    /**
     * An asynchronous commit between asynchronous calls commits what was asked before it and
     * nothing asked after it, which a blocking abort made last drops; an asynchronous abort
     * drops what came before it.
     */
    @ParameterizedTest
    @ValueSource(strings = {"memory", "file"})
    void anAsynchronousCommitOrAbortTakesItsPlaceWhenItIsMade(String where) {
        try (Session writer = login(where); Session reader = login(where)) {
            writer.execute("Globals at: #q put: (Array new: 1)");
            writer.commit();
            List<Value> seen = new ArrayList<>();
            List<Value> kept = new ArrayList<>();
            List<CompletableFuture<?>> answers = new ArrayList<>();
            for (int i = 1; i <= ROUNDS; ++i) {
                answers.add(writer.executeAsync("q at: 1 put: " + i));
                answers.add(writer.commitAsync());
                answers.add(writer.executeAsync("q at: 1 put: " + -i));
                answers.add(writer.abortAsync());
                writer.executeAsync("q at: 1 put: 0");
                writer.abort();
                kept.add(writer.execute("q at: 1"));
                reader.abort();
                seen.add(reader.execute("q at: 1"));
            }
            List<Value> expected = new ArrayList<>();
            for (int i = 1; i <= ROUNDS; ++i) expected.add(Value.of(i));
            assertEquals(expected, seen, "what another session found after each round");
            assertEquals(expected, kept, "what the writer found after each round");
            for (CompletableFuture<?> answer : answers) answer.join();
        }
    }

    @ParameterizedTest
    @ValueSource(strings = {"memory", "file"})
    void whatAnAsynchronousCallWroteIsDroppedByTheAbortMadeAfterIt(String where) {
        try (Session session = login(where)) {
            session.execute("Globals at: #q put: (Array new: 1). q at: 1 put: 0");
            session.commit();
            List<Value> seen = new ArrayList<>();
            for (int i = 1; i <= ROUNDS; ++i) {
                CompletableFuture<Value> change = session.executeAsync("q at: 1 put: " + i);
                session.abort();
                assertEquals(Value.of(i), change.join());
                seen.add(session.execute("q at: 1"));
            }
            assertEquals(Collections.nCopies(ROUNDS, Value.of(0)), seen,
                    "what the session read after each abort");
        }
    }
}

package com.tesmar.tovizaf.examples;

import com.tesmar.tovizaf.client.CommitConflictException;
import com.tesmar.tovizaf.client.Database;
import com.tesmar.tovizaf.client.IntegerValue;
import com.tesmar.tovizaf.client.Login;
import com.tesmar.tovizaf.client.Session;
import com.tesmar.tovizaf.client.Settings;

/** Two sessions of one database: commit, abort, a conflict, and a transaction that retries. */
public final class ClientTransactions {
    private static final Login LOGIN = Login.of("local", "zafuser", "zafpass");

    public static void main(String[] args) {
        Database database = Database.start(Settings.defaults());
        try (Session alice = database.login(LOGIN); Session bob = database.login(LOGIN)) {
            alice.execute("Globals at: #counter put: {0}");
            System.out.println("bob before alice commits: " + bob.execute("Globals includesKey: #counter"));
            alice.commit();
            bob.abort();  // bob's view moves to the latest commit
            System.out.println("bob after: " + bob.execute("counter at: 1"));

            // Both increment; bob commits first, so alice's commit meets a conflict.
            String increment = "counter at: 1 put: (counter at: 1) + 1";
            alice.execute(increment);
            bob.execute(increment);
            bob.commit();
            try {
                alice.commit();
            } catch (CommitConflictException e) {
                System.out.println("conflict on " + e.references().size() + " object: " + e.number()
                        + ", worth retrying: " + e.isRetryable());
                alice.abort();  // discards alice's increment; she sees bob's
            }

            // The same increment as a transaction: retried on a conflict, committed, its answer returned.
            long counted = alice.transaction(s -> ((IntegerValue) s.execute(increment)).value());
            System.out.println("alice counted " + counted);
            bob.abort();
            System.out.println("counter: " + bob.execute("counter at: 1"));
        }
    }
}

// Transactions through the natives: two and more sessions of one database, each working in its
// own view until it commits or aborts; named roots that every session finds; write-write
// conflicts refused with the objects named; what other sessions changed, as changed objects.
// Every test runs on the database in memory and on a database file, whose sessions share it as
// sessions of two processes would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "records.h"
#include "session_support.h"
#include "storage_support.h"

using namespace harness;
using namespace records;
using namespace session_support;

namespace {

constexpr OopType kNilOop = 10;

// The database a test runs on: "local" (memory), or a file in a folder of the test's own.
class Transactions : public ::testing::TestWithParam<bool> {
protected:
    storage_support::TempFolder folder;
    const std::string server = GetParam() ? folder.file("shop.zafdb") : "local";
    jint login() { return loginTo(server.c_str()); }
};

// Two sessions of one database, the first opened first.
struct TwoSessions {
    explicit TwoSessions(const std::string& server)
        : first(startSession({.preloadSize = 512, .server = server.c_str()})), second(loginTo(server.c_str())) {}
    jint first;
    jint second;
};

TEST_P(Transactions, AChangeIsInvisibleToAnotherSessionUntilItCommitsAndTheOtherMovesOn) {
    TwoSessions s(server);
    EXPECT_EQ(shown(s.first, "Globals at: #shared put: {1. 2}. #done"), "done");
    EXPECT_EQ(shown(s.second, "Globals includesKey: #shared"), "false");
    EXPECT_EQ(shown(s.first, "System commit"), "true");
    // The second still reads the database as it was when its transaction began.
    EXPECT_EQ(shown(s.second, "Globals includesKey: #shared"), "false");
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    EXPECT_EQ(shown(s.second, "shared printString"), "(1 2)");

    // A change to a committed object: the same, and the first sees its own change at once.
    EXPECT_EQ(shown(s.first, "shared at: 1 put: 9. shared printString"), "(9 2)");
    EXPECT_EQ(shown(s.second, "shared printString"), "(1 2)");
    EXPECT_EQ(shown(s.first, "System commit"), "true");
    EXPECT_EQ(shown(s.second, "shared printString"), "(1 2)");
    EXPECT_EQ(shown(s.second, "System commit"), "true");  // a commit of nothing moves the view too
    EXPECT_EQ(shown(s.second, "shared printString"), "(9 2)");
}

TEST_P(Transactions, ObjectsMadeInASessionAreItsOwnUntilACommitMakesThemReachable) {
    TwoSessions s(server);
    const Outcome made = run(s.first, "kept := Array new: 1");
    const std::string reference = std::to_string(made.oop);
    jni()->PushLocalFrame(8);
    jobject exc = newException();
    jobjectArray reports = freshReports(1);
    // Another session cannot read it by its reference, before the commit or after it.
    auto readIt = [&](jint session) {
        return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1getObjs, session, referenceReport(made.oop),
                          static_cast<jlong>(1), 1, reports, exc);
    };
    EXPECT_EQ(readIt(s.second), -1);
    EXPECT_EQ(readException(exc).message, "reference names no object: ZafReadOops " + reference);
    EXPECT_EQ(shown(s.first, "System commit"), "true");
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    EXPECT_EQ(readIt(s.second), -1);
    // Once a committed object holds it, the commit that stored it publishes it.
    EXPECT_EQ(shown(s.first, "Globals at: #kept put: kept. System commit"), "true");
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    EXPECT_EQ(readIt(s.second), 1);
    EXPECT_EQ(shown(s.second, "(Globals at: #kept) printString"), "(nil)");
    jni()->PopLocalFrame(nullptr);
}

// An object of the session's own that only an instance variable (a named slot) of a published
// object holds is published with it: here an Array in a calendar's fourth slot, the calendar in
// a committed Array.
TEST_P(Transactions, ACommitPublishesWhatOnlyAnInstanceVariableHolds) {
    TwoSessions s(server);
    EXPECT_EQ(shown(s.first, "Globals at: #box put: (Array new: 1). System commit"), "true");
    const OopType box = static_cast<OopType>(run(s.first, "box").oop);
    const OopType inner = static_cast<OopType>(run(s.first, "Array new: 3").oop);
    jni()->PushLocalFrame(16);
    jobject exc = newException();
    jobject calendar = valueReport({VT_CALENDAR, 0, 2026, 1});
    ASSERT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1setup, s.first, calendar, exc), 0);
    const OopType made = static_cast<OopType>(longField(calendar, "oop"));
    ASSERT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1putNamedObjs, s.first, referenceReport(made),
                         static_cast<jlong>(4), 1, reportArray({referenceReport(inner)}), exc),
              0)
        << readException(exc).message;
    ASSERT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1putObjs, s.first, referenceReport(box),
                         static_cast<jlong>(1), 1, reportArray({referenceReport(made)}), exc),
              0)
        << readException(exc).message;
    EXPECT_EQ(shown(s.first, "System commit"), "true");
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    EXPECT_EQ(shown(s.second, "(box at: 1) == nil"), "false");
    jobjectArray slot = freshReports(1);
    ASSERT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1getNamedObjs, s.second, referenceReport(made),
                         static_cast<jlong>(4), 1, slot, exc),
              1)
        << readException(exc).message;
    EXPECT_EQ(longField(jni()->GetObjectArrayElement(slot, 0), "oop"), static_cast<jlong>(inner));
    jobjectArray elements = freshReports(3);
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1getObjs, s.second, referenceReport(inner),
                         static_cast<jlong>(1), 3, elements, exc),
              3)
        << readException(exc).message;
    jni()->PopLocalFrame(nullptr);
}

TEST_P(Transactions, ACommitPublishesAllOfItsChangesAtOnce) {
    TwoSessions s(server);
    EXPECT_EQ(shown(s.first, "Globals at: #rows put: (Array new: 100). System commit"), "true");
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    // A hundred objects made, a hundred stores into a committed one, one commit.
    std::string fill = "rows := Globals at: #rows. ";
    for (int i = 1; i <= 100; ++i) fill += "rows at: " + std::to_string(i) + " put: {" + std::to_string(i) + "}. ";
    EXPECT_EQ(shown(s.first, fill + "#filled"), "filled");
    auto filled = [&](jint session) {
        std::string count = "n := 0. r := Globals at: #rows. ";
        for (int i = 1; i <= 100; ++i) count += "n := n + (r at: " + std::to_string(i) + ") size. ";
        return shown(session, count + "n");
    };
    EXPECT_EQ(filled(s.second), "0");
    EXPECT_EQ(shown(s.first, "System commit"), "true");
    EXPECT_EQ(filled(s.second), "0");
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    EXPECT_EQ(filled(s.second), "100");
    EXPECT_EQ(shown(s.second, "((Globals at: #rows) at: 100) printString"), "(100)");
}

TEST_P(Transactions, AWriteWriteConflictIsRefusedWithTheObjectsNamedAndChangesNothing) {
    TwoSessions s(server);
    EXPECT_EQ(
        shown(s.first, "Globals at: #a put: {0}. Globals at: #b put: {0}. Globals at: #c put: {0}. System commit"),
        "true");
    const jlong a = run(s.first, "Globals at: #a").oop;
    const jlong c = run(s.first, "Globals at: #c").oop;
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    EXPECT_EQ(shown(s.first, "a at: 1 put: 1. b at: 1 put: 1. c at: 1 put: 1. #changed"), "changed");
    EXPECT_EQ(shown(s.second, "a at: 1 put: 2. c at: 1 put: 2. System commit"), "true");

    // Both a and c were committed by the second after the first began: a conflict of two.
    const Outcome refused = run(s.first, "System commit");
    const std::string named = std::to_string(a) + ", " + std::to_string(c);
    // No suspended process: a conflict ends the transaction's attempt, and nothing can resume it.
    EXPECT_EQ(refused.error,
              (ExceptionRecord{4040,
                               "commit conflict: another session committed a change to " + named + "; abort to go on",
                               3613,
                               static_cast<jlong>(kNilOop),
                               false,
                               2,
                               {a, c}}));
    // Nothing of the first's reached the database; its changes stay until it aborts.
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    EXPECT_EQ(shown(s.second, "{(a at: 1). (b at: 1). (c at: 1)} printString"), "(2 0 2)");
    EXPECT_EQ(shown(s.first, "{(a at: 1). (b at: 1). (c at: 1)} printString"), "(1 1 1)");
    EXPECT_EQ(run(s.first, "System commit").error.number, 4040);
    // An abort discards them and moves the view to the latest commit; then a commit goes through.
    EXPECT_EQ(shown(s.first, "System abort"), "true");
    EXPECT_EQ(shown(s.first, "{(a at: 1). (b at: 1). (c at: 1)} printString"), "(2 0 2)");
    EXPECT_EQ(shown(s.first, "b at: 1 put: 3. System commit"), "true");
    EXPECT_EQ(shown(s.second, "System abort. (b at: 1) printString"), "3");
}

TEST_P(Transactions, ChangedObjectsTellWhatOtherSessionsCommittedThatTheSessionHadSeen) {
    TwoSessions s(server);
    EXPECT_EQ(
        shown(s.first, "Globals at: #x put: {0}. Globals at: #y put: {0}. Globals at: #z put: {0}. System commit"),
        "true");
    const jlong globals = run(s.first, "Globals").oop;
    EXPECT_EQ(changed(s.first), (std::vector<jlong>{globals}));  // its own write, as before
    const jlong x = run(s.first, "Globals at: #x").oop, y = run(s.first, "Globals at: #y").oop;
    const jlong z = run(s.first, "Globals at: #z").oop;
    // The second reads x and z; the first changes x, y and z and commits.
    EXPECT_EQ(shown(s.second, "System abort. (x at: 1) + (z at: 1)"), "0");
    EXPECT_EQ(changed(s.second), (std::vector<jlong>{}));
    EXPECT_EQ(shown(s.first, "x at: 1 put: 1. y at: 1 put: 1. z at: 1 put: 1. System commit"), "true");
    EXPECT_EQ(changed(s.first), (std::vector<jlong>{x, y, z}));
    // Nothing before the second moves on; then the two it had seen, once.
    EXPECT_EQ(changed(s.second), (std::vector<jlong>{}));
    EXPECT_EQ(shown(s.second, "System abort"), "true");
    EXPECT_EQ(changed(s.second), (std::vector<jlong>{x, z}));
    EXPECT_EQ(changed(s.second), (std::vector<jlong>{}));

    // After a commit of its own: its write first, then what the other committed before it.
    EXPECT_EQ(shown(s.first, "x at: 1 put: 2. System commit"), "true");
    EXPECT_EQ(shown(s.second, "z at: 1 put: 2. System commit"), "true");
    EXPECT_EQ(changed(s.second), (std::vector<jlong>{z, x}));
    // An abort also hands out what it put back: the client's copy of it is stale.
    EXPECT_EQ(shown(s.second, "z at: 1 put: 3. #changed"), "changed");
    EXPECT_EQ(changed(s.second), (std::vector<jlong>{z}));
    EXPECT_EQ(shown(s.second, "System abort. z at: 1"), "2");
    EXPECT_EQ(changed(s.second), (std::vector<jlong>{z}));
    EXPECT_EQ(changed(s.first), (std::vector<jlong>{x}));
}

TEST_P(Transactions, ANameIsAVariableThenAGlobalThenAClass) {
    TwoSessions s(server);
    EXPECT_EQ(shown(s.first, "Globals at: #Array put: 5. Globals at: #v put: 6. System commit"), "true");
    EXPECT_EQ(shown(s.second, "System abort. Array + v"), "11");
    EXPECT_EQ(shown(s.second, "v := 1. v"), "1");
    EXPECT_EQ(shown(s.second, "Globals removeKey: #Array. Array printString"), "Array");
    EXPECT_EQ(shown(s.second, "Globals at: #nothing"), "error 4035: undefined variable: no global named #nothing");
    EXPECT_EQ(shown(s.second, "Globals at: 'v'"),
              "error 4021: argument of the wrong kind: #at: expects a symbol, not String");
    EXPECT_EQ(shown(s.second, "Globals keys printString"), "(#v)");
}

// A name the view found nothing of is looked up again once the view moves on.
TEST_P(Transactions, ANameThatNamedNothingNamesTheGlobalAnotherSessionCommitted) {
    TwoSessions s(server);
    EXPECT_EQ(shown(s.second, "later"), "error 4035: undefined variable: later");
    EXPECT_EQ(shown(s.first, "Globals at: #later put: 7. System commit"), "true");
    EXPECT_EQ(shown(s.second, "later"), "error 4035: undefined variable: later");
    EXPECT_EQ(shown(s.second, "System abort. later"), "7");
}

TEST_P(Transactions, GlobalsAndTheFixedObjectsRefuseWritesFromOutsideTheLanguage) {
    TwoSessions s(server);
    const jlong globals = run(s.first, "Globals").oop;
    jni()->PushLocalFrame(8);
    jobject exc = newException();
    jobjectArray values = reportArray({valueReport(Value(VT_INTEGER, 1))});
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1putObjs, s.first, referenceReport(globals),
                         static_cast<jlong>(1), 1, values, exc),
              -1);
    EXPECT_EQ(readException(exc).message, "object cannot be changed: ZafWriteOops: " + std::to_string(globals) +
                                              " is Globals, which changes through at:put: and removeKey:");
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1putObjs, s.first, referenceReport(1189),
                         static_cast<jlong>(1), 1, values, exc),
              -1);
    EXPECT_EQ(readException(exc).number, 4026);
    jni()->PopLocalFrame(nullptr);
    EXPECT_EQ(shown(s.first, "System commit. Globals size"), "0");
}

TEST_P(Transactions, UncommittedWorkEndsWithItsSession) {
    TwoSessions s(server);
    EXPECT_EQ(shown(s.second, "Globals at: #lost put: 1. #put"), "put");
    jni()->PushLocalFrame(4);
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1logout, s.second, newException()), 0);
    jni()->PopLocalFrame(nullptr);
    EXPECT_EQ(shown(s.first, "System abort. Globals includesKey: #lost"), "false");
    const jint third = login();
    EXPECT_EQ(shown(third, "Globals includesKey: #lost"), "false");
}

// Sessions that take turns: each reads the counter, another commits first, the loser aborts
// and tries again, until every increment is in.
TEST_P(Transactions, ACounterIncrementedBySessionsThatRetryOnConflictReachesTheTotal) {
    const jint first = startSession({.server = server.c_str()});
    std::vector<jint> sessions = {first, login(), login(), login()};
    EXPECT_EQ(shown(first, "Globals at: #counter put: {0}. System commit"), "true");
    for (jint session : sessions) EXPECT_EQ(shown(session, "System abort"), "true");
    constexpr int kEach = 25;
    std::vector<int> done(sessions.size(), 0);
    int conflicts = 0;
    // Each round lets at least one session commit, and the last finds all done: more rounds
    // than that is a fault.
    const int mostRounds = kEach * static_cast<int>(sessions.size()) + 2;
    int rounds = 0;
    for (bool working = true; working && rounds < mostRounds; ++rounds) {
        working = false;
        for (size_t i = 0; i < sessions.size(); ++i) {
            if (done[i] == kEach) continue;
            working = true;
            EXPECT_EQ(shown(sessions[i], "c := Globals at: #counter. c at: 1 put: (c at: 1) + 1. #counted"), "counted");
            const Outcome commit = run(sessions[i], "System commit");
            if (commit.shown == "true") {
                ++done[i];
                continue;
            }
            EXPECT_EQ(commit.error.number, 4040) << commit.shown;
            ++conflicts;
            EXPECT_EQ(shown(sessions[i], "System abort"), "true");
        }
    }
    EXPECT_GT(conflicts, 0);
    EXPECT_LT(rounds, mostRounds) << "no progress";
    EXPECT_EQ(shown(first, "System abort. (Globals at: #counter) at: 1"), std::to_string(kEach * sessions.size()));
}

INSTANTIATE_TEST_SUITE_P(Databases, Transactions, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& database) {
                             return database.param ? "File" : "Memory";
                         });

}  // namespace

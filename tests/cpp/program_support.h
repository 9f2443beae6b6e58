// Programs of the language run through the natives: each runs with _executeStr and its answer
// is compared whole, as the language prints it (or as "error N: message").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records.h"
#include "session_support.h"
#include "store.h"

namespace program_support {

struct Program {
    const char* source;
    const char* answer;
};

// What a program answers, as printString shows it, or its error.
inline std::string answerOf(jint session, const std::string& source) {
    session_support::Outcome ran = session_support::run(session, source);
    if (!ran.shown.empty() && ran.shown.rfind("error ", 0) == 0) return ran.shown;
    return store::printed(static_cast<OopType>(ran.oop));
}

// The programs in order in one new session: what one defines, the next ones use.
inline void expectAnswers(const std::vector<Program>& programs) {
    const jint session = records::startSession({.preloadSize = 64});
    for (const Program& p : programs) EXPECT_EQ(answerOf(session, p.source), p.answer) << p.source;
}

}  // namespace program_support

// The language against Lua 5.4 (Debian's lua5.4) running the same programs, each a fresh
// process: this program runs itself once per program (--one N), timing from its start to the
// result through the client library's table, polls included; Lua's whole process is timed.
// Prints one table with a verdict per program (within kBound x Lua). Options: --quick (small
// counts: a smoke run), --no-verdict, --runs N (each side's best of N fresh processes, 3 unless
// told: a shared machine's noise only ever adds). Without lua5.4 on the path its column says so.
// Exits 1 when a program misses its bound, 2 when the benchmark itself fails.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zafrtl.h"
#include "zafstandin.h"

namespace {

constexpr double kBound = 3.0;

struct Program {
    std::string name;
    std::string ours;
    std::string lua;
    std::string answer;
};

std::vector<Program> programs(bool quick) {
    const std::string n = quick ? "100000" : "10000000";
    const std::string m = quick ? "10000" : "1000000";
    const std::string f = quick ? "15" : "27";
    const long long count = std::atoll(n.c_str()), size = std::atoll(m.c_str());
    const long long evens = size / 2;
    long long fib[2] = {0, 1};
    for (int i = 1; i < std::atoi(f.c_str()); ++i) fib[(i + 1) % 2] = fib[0] + fib[1];
    return {
        {"loop summing 1 to " + n, "| s | s := 0. 1 to: " + n + " do: [:i | s := s + i]. s",
         "local s = 0 for i = 1, " + n + " do s = s + i end print(s)", std::to_string(count * (count + 1) / 2)},
        {"select:, collect:, inject:into: over " + m,
         "| a | a := (1 to: " + m +
             ") asArray. ((a select: [:x | x \\\\ 2 = 0]) collect: [:x | x * 3]) "
             "inject: 0 into: [:s :x | s + x]",
         "local a = {} for i = 1, " + m +
             " do a[i] = i end "
             "local function select(t, f) local r = {} for _, x in ipairs(t) do if f(x) then r[#r + 1] = x end end "
             "return r end "
             "local function collect(t, f) local r = {} for i, x in ipairs(t) do r[i] = f(x) end return r end "
             "local function inject(t, s, f) for _, x in ipairs(t) do s = f(s, x) end return s end "
             "print(inject(collect(select(a, function(x) return x % 2 == 0 end), function(x) return x * 3 end), 0, "
             "function(s, x) return s + x end))",
         std::to_string(3 * evens * (evens + 1))},
        // A block calling itself: the sends, frames and returns a recursive method costs.
        {"recursive fib " + f + " (a block calling itself)",
         "| fib | fib := [:k | k < 2 ifTrue: [k] ifFalse: [(fib value: k - 1) + (fib value: k - 2)]]. fib value: " + f,
         "local function fib(k) if k < 2 then return k end return fib(k - 1) + fib(k - 2) end print(fib(" + f + "))",
         std::to_string(fib[std::atoi(f.c_str()) % 2])},
        {"recursive fib " + f + " (a method of Integer)",
         "Integer compile: 'fib ^self < 2 ifTrue: [self] ifFalse: [(self - 1) fib + (self - 2) fib]'. " + f + " fib",
         "local function fib(k) if k < 2 then return k end return fib(k - 1) + fib(k - 2) end print(fib(" + f + "))",
         std::to_string(fib[std::atoi(f.c_str()) % 2])},
    };
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "language bench: %s\n", what.c_str());
    std::exit(2);
}

// In the child: starts the library, logs in, runs the program and prints its result's integer
// and the seconds it took.
int runOne(const Program& p) {
    const auto start = std::chrono::steady_clock::now();
    if (!ZafRtlLoad(1, nullptr, nullptr, 0)) fail("the client library did not load");
    ZafRtlFuncs* zaf = rtlPrivZafRtlFuncs;
    if (!zaf->ZafInit()) fail("ZafInit failed");
    zaf->ZafSetNet("local", nullptr, nullptr, nullptr);
    if (!zaf->ZafLogin("zafuser", "zafpass")) fail("login failed");
    zaf->ZafStartExecuteText(p.ours.c_str(), 10);
    OopType* result = nullptr;
    while (zaf->ZafPollResult(&result) != ZAF_RESULT_READY) {
    }
    ZafErrorRecord error{};
    if (zaf->ZafPollError(&error)) fail(p.name + ": " + error.message);
    char text[64] = {};
    zafStandInPrintString(*result, text, sizeof text);
    std::printf("%s %.6f\n", text, secondsSince(start));
    return 0;
}

// Runs command, answering its first line and the seconds its whole process took.
std::string timed(const std::string& command, double* seconds) {
    const auto start = std::chrono::steady_clock::now();
    FILE* out = popen(command.c_str(), "r");
    if (!out) fail("cannot run " + command);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    const int status = pclose(out);
    *seconds = secondsSince(start);
    if (!read || status != 0) return "";
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string quotedForShell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, verdict = true;
    int one = -1, runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) quick = true;
        if (!std::strcmp(argv[i], "--no-verdict")) verdict = false;
        if (!std::strcmp(argv[i], "--one") && i + 1 < argc) one = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
    const std::vector<Program> all = programs(quick);
    if (one >= 0 && one < static_cast<int>(all.size())) return runOne(all[static_cast<size_t>(one)]);
    const bool haveLua = std::system("command -v lua5.4 >/dev/null 2>&1") == 0;
    std::printf("%-46s %12s %12s %8s  %s\n", "program (each a fresh process)", "ours (s)", "lua5.4 (s)", "x Lua",
                "verdict");
    bool missed = false;
    for (size_t i = 0; i < all.size(); ++i) {
        const Program& p = all[i];
        double ours = 1e9, lua = 1e9;
        for (int run = 0; run < runs; ++run) {
            double whole = 0;
            const std::string self =
                timed(std::string(argv[0]) + (quick ? " --quick" : "") + " --one " + std::to_string(i), &whole);
            const size_t blank = self.find(' ');
            if (blank == std::string::npos || self.substr(0, blank) != p.answer)
                fail(p.name + ": answered '" + self + "', not " + p.answer);
            ours = std::min(ours, std::atof(self.c_str() + blank + 1));
            if (!haveLua) continue;
            double luaSeconds = 0;
            const std::string luaAnswer = timed("lua5.4 -e " + quotedForShell(p.lua), &luaSeconds);
            if (luaAnswer != p.answer) fail(p.name + ": Lua answered '" + luaAnswer + "'");
            lua = std::min(lua, luaSeconds);
        }
        const double ratio = haveLua && lua > 0 ? ours / lua : 0;
        const bool within = !haveLua || ratio <= kBound;
        missed = missed || (verdict && !within);
        std::printf("%-46s %12.3f %12s %8s  %s\n", p.name.c_str(), ours,
                    haveLua ? std::to_string(lua).substr(0, 6).c_str() : "-",
                    haveLua ? std::to_string(ratio).substr(0, 5).c_str() : "-",
                    !verdict   ? "(no verdict)"
                    : !haveLua ? "(no lua5.4)"
                    : within   ? "within 3 x"
                               : "MISSED 3 x");
    }
    return missed ? 1 : 0;
}

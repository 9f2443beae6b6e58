// client_steps: start-up, sessions, and values of every kind made and read back.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client_steps.h"

// Starts the client library, logs in, then turns values into objects and reads them back to
// compare with what went in. runStartUp stores the function table in run.zaf, and the value
// functions call through that pointer without testing it, so runValues may only run after a
// start-up that found a table. Each value function makes its own objects and needs nothing from
// the one before it. Calls into the table are followed by pollError, while line and check receive
// the results.
void runStartUp() {
    char text[256] = "";
    const int loaded = ZafRtlLoad(1, nullptr, text, sizeof text);
    line("ZafRtlLoad(linked) = %d '%s'", loaded, text);
    run.zaf = rtlPrivZafRtlFuncs;
    if (!run.zaf) {
        check(false, "no table published");
        return;
    }
    line("ZafProductCode = %d", run.zaf->ZafProductCode());
    line("ZafVersion = %s", run.zaf->ZafVersion());
    run.zaf->ZafInitAppName("client steps", 1);
    line("ZafInit = %d", run.zaf->ZafInit());
    pollError();
    run.zaf->ZafSetNet("zafserver", "", "", "netldi");
    // The refused login comes first, and pollError runs between the two, so whatever the first
    // attempt left is polled before the second begins.
    line("ZafLogin(zafuser, wrong) = %d", run.zaf->ZafLogin("zafuser", "wrong"));
    pollError();
    line("ZafLogin(zafuser, ****) = %d", run.zaf->ZafLogin("zafuser", "zafpass"));
    pollError();
    line("ZafCurrentSession = %d", run.zaf->ZafCurrentSession());
    run.zaf->ZafStartDirtyTracking();
    pollError();
}

namespace {

// Integers at the edges of the small integers (30 bits) and of 32 bits, both ways.
void integers32() {
    // The small integers end at 2^29 - 1 = 536870911 and -2^29 = -536870912, and the next two
    // values lie one step outside. The lowest 32-bit value is written as a subtraction because
    // 2147483648 alone does not fit an int.
    static const int32_t kValues[] = {0,         1,          -1,         536870911,      -536870912,
                                      536870912, -536870913, 2147483647, -2147483647 - 1};
    for (int32_t value : kValues) {
        const OopType oop = run.zaf->ZafOopOfInt(value);
        const int32_t back = run.zaf->ZafIntOf(oop);
        line("ZafOopOfInt(%" PRId32 ") = %" PRIu32 ", ZafIntOf = %" PRId32, value, oop, back);
        pollError();
        check(back == value, "ZafIntOf of ZafOopOfInt(" + std::to_string(value) + ")");
    }
}

// Builds the number by shifts, so the host's byte order and the buffer's alignment play no part.
// For 00 00 00 80 00 00 00 00 only bytes[3] counts: 0x80 << 24 = 2147483648. The work is done
// unsigned so that the top byte can reach the sign bit, and eight FF bytes give -1.
int64_t littleEndian64(const unsigned char* bytes) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<int64_t>(value);
}

// Integers beyond 32 bits, from execution: a LargeInteger's eight bytes, and what ZafIntOf
// makes of it.
void integers64() {
    // The first two lie just outside 32 bits, and the last two are the 64-bit limits. 4294967301
    // is 2^32 + 5, so losing the upper four bytes would show as 5.
    static const struct {
        const char* source;
        long long value;
    } kValues[] = {{"2147483647 + 1", 2147483648LL},
                   {"-2147483648 - 1", -2147483649LL},
                   {"4294967296 + 5", 4294967301LL},
                   {"9223372036854775807", 9223372036854775807LL},
                   {"-9223372036854775807 - 1", -9223372036854775807LL - 1}};
    for (const auto& entry : kValues) {
        const OopType oop = execute(entry.source);
        describe(oop);
        // Zeroed for each entry, so a short read cannot leave bytes of the previous value in the
        // sum.
        unsigned char bytes[8] = {};
        const int32_t read = run.zaf->ZafReadBytes(oop, 1, bytes, 8);
        pollError();
        const long long value = littleEndian64(bytes);
        line("  %" PRId32 " bytes %s = %lld, ZafIntOf = %" PRId32, read, hexBytes(bytes, 8).c_str(), value,
             run.zaf->ZafIntOf(oop));
        pollError();
        check(value == entry.value, std::string("the value of ") + entry.source);
    }
}

void doubles() {
    // Chosen for what a lossy conversion would spoil: the sign of zero, fractions with no exact
    // binary form, the smallest denormal and infinity.
    static const double kValues[] = {0.0, -0.0, 1.5, -0.1, 1.0e300, 4.9406564584124654e-324, 1.0 / 3.0, HUGE_VAL};
    for (double value : kValues) {
        const OopType oop = run.zaf->ZafOopOfDouble(value);
        const double back = run.zaf->ZafDoubleOf(oop);
        unsigned long long bits = 0;
        std::memcpy(&bits, &back, sizeof bits);
        line("ZafOopOfDouble(%.17g) = %" PRIu32 ", ZafDoubleOf = %.17g bits %016llx", value, oop, back, bits);
        pollError();
        // Compares bytes, because == would accept 0.0 for -0.0, which differ only in the sign bit.
        check(std::memcmp(&back, &value, sizeof value) == 0, "ZafDoubleOf of ZafOopOfDouble");
    }
}

// Booleans, characters and a text with 2-, 3- and 4-byte characters, written and read back.
void textsAndImmediates() {
    const OopType character = execute("$a");
    line("  ZafCharOf = %d, ZafBoolOf(true) = %d, ZafBoolOf(false) = %d", run.zaf->ZafCharOf(character),
         run.zaf->ZafBoolOf(38), run.zaf->ZafBoolOf(6));
    pollError();
    const OopType stringClass = execute("String");
    const OopType string = run.zaf->ZafNewObject(stringClass);
    // The literal is split after \x9f because the following e is a hex digit and would be read as
    // part of the escape. The text is 10 characters in 19 bytes, and every length below counts
    // bytes.
    const char* text =
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe6\x9d\xb1\xe4\xba\xac \xf0\x9d\x84\x9e";
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    run.zaf->ZafWriteBytes(kNil, string, 1, text, length);
    pollError();
    describe(string);
    // Zeroed and larger than the text, so the 19 bytes read are followed by a terminator for %s. A
    // longer text must stay below 64 bytes.
    char back[64] = {};
    const int32_t read = run.zaf->ZafReadBytes(string, 1, back, sizeof back);
    line("ZafReadBytes(string, 1, 64) = %" PRId32 " '%s'", read, back);
    pollError();
    check(read == length && std::memcmp(back, text, static_cast<size_t>(length)) == 0, "the text read back");
    line("ZafIsKindOf(string, String) = %d", run.zaf->ZafIsKindOf(string, stringClass));
    pollError();
}

void calendars() {
    const OopType calendarClass = execute("Calendar");
    const CalendarFields fields = {2024, 366, 86399999, kNil};
    const OopType calendar = run.zaf->ZafNewCalendar(calendarClass, &fields);
    line("ZafNewCalendar(2024, 366, 86399999) = %" PRIu32, calendar);
    pollError();
    const ZafObjInfo info = describe(calendar);
    // Room for eight values. The request is cut to that size, and slots that are not filled stay
    // 0.
    OopType named[8] = {};
    const int32_t read = run.zaf->ZafReadNamedOops(calendar, 1, named, info.namedSize < 8 ? info.namedSize : 8);
    line("  ZafReadNamedOops = %" PRId32 " %s, as integers %" PRId32 " %" PRId32 " %" PRId32, read,
         oopList(named, read).c_str(), run.zaf->ZafIntOf(named[0]), run.zaf->ZafIntOf(named[1]),
         run.zaf->ZafIntOf(named[2]));
    pollError();
    check(run.zaf->ZafIntOf(named[0]) == 2024 && run.zaf->ZafIntOf(named[2]) == 86399999, "the calendar's fields");
}

}  // namespace

void runValues() {
    integers32();
    integers64();
    doubles();
    textsAndImmediates();
    calendars();
}

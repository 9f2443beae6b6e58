// Client texts to modified UTF-8: NewStringUTF takes nothing else, and a malformed text can
// bring the VM down or reach Java garbled.
#include <cstring>

#include "bridge.h"

namespace {

constexpr unsigned char kReplacement[] = {0xEF, 0xBF, 0xBD};  // U+FFFD

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

// Writes one UTF-16 unit as modified UTF-8's three bytes.
void putUnit(unsigned unit, unsigned char* out) {
    out[0] = static_cast<unsigned char>(0xE0u | (unit >> 12));
    out[1] = static_cast<unsigned char>(0x80u | ((unit >> 6) & 0x3Fu));
    out[2] = static_cast<unsigned char>(0x80u | (unit & 0x3Fu));
}

// One character at `in`: its modified UTF-8 form in `out` (length in *outLength) and the
// bytes it takes in *inLength. False when the text ends inside the character.
bool nextCharacter(const unsigned char* in, unsigned char* out, size_t* outLength, size_t* inLength) {
    const unsigned char lead = in[0];
    // Bytes after the lead that the character needs, and the range of the first of them
    // (narrower where a shorter form, or a code point above U+10FFFF, would result).
    size_t tail = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
        tail = 0;
    } else if (lead == 0xC0) {
        tail = 1;  // modified UTF-8's own form of U+0000
        high = 0x80;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        tail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        tail = 2;
        if (lead == 0xE0) low = 0xA0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        tail = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        tail = SIZE_MAX;
    }
    bool valid = tail != SIZE_MAX;
    for (size_t i = 1; valid && i <= tail; ++i) {
        if (in[i] == 0) return false;
        valid = i == 1 ? in[i] >= low && in[i] <= high : isContinuation(in[i]);
    }
    if (!valid) {
        std::memcpy(out, kReplacement, sizeof kReplacement);
        *outLength = sizeof kReplacement;
        *inLength = 1;
        return true;
    }
    *inLength = tail + 1;
    if (tail < 3) {
        std::memcpy(out, in, tail + 1);
        *outLength = tail + 1;
        return true;
    }
    const unsigned codePoint =
        ((lead & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) | ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
    const unsigned above = codePoint - 0x10000u;
    putUnit(0xD800u + (above >> 10), out);
    putUnit(0xDC00u + (above & 0x3FFu), out + 3);
    *outLength = 6;
    return true;
}

// The bytes of the character that starts with `lead`, as nextCharacter reads it; 1 for a
// byte that starts none.
size_t characterLength(unsigned char lead) {
    if (lead == 0xC0 || (lead >= 0xC2 && lead <= 0xDF)) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// True when `at` begins the modified UTF-8 form of a surrogate half: ED, then `second` to
// `second` + 0x0F (high A0, low B0).
bool surrogateHalfAt(const unsigned char* at, unsigned second) {
    return at[0] == 0xEDu && (at[1] & 0xF0u) == second;
}

}  // namespace

size_t characterCut(const char* text, size_t length, const char* rest) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t kept = length;
    // The last character kept: its lead, at most three continuation bytes back.
    size_t start = length;
    while (start > 0 && length - start < 3 && isContinuation(bytes[start - 1])) --start;
    if (start > 0 && !isContinuation(bytes[start - 1])) --start;
    if (start < length && start + characterLength(bytes[start]) > length) length = start;
    // A high half at the end goes with the low half that follows it; where what followed is
    // unknown, it is taken for one.
    if (length < 3 || !surrogateHalfAt(bytes + length - 3, 0xA0u)) return length;
    if (!rest) return length - 3;
    const auto* next = length < kept ? bytes + length : reinterpret_cast<const unsigned char*>(rest);
    return surrogateHalfAt(next, 0xB0u) ? length - 3 : length;
}

size_t toModifiedUtf8(const char* text, char* out, size_t room) {
    if (room == 0) return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    size_t length = 0;
    while (*in) {
        unsigned char character[7];
        size_t outLength = 0, inLength = 0;
        if (!nextCharacter(in, character, &outLength, &inLength)) {
            length = characterCut(out, length, nullptr);  // the text ends inside a character
            break;
        }
        if (length + outLength > room - 1) {
            character[outLength] = '\0';
            length = characterCut(out, length, reinterpret_cast<const char*>(character));
            break;
        }
        std::memcpy(out + length, character, outLength);
        length += outLength;
        in += inLength;
    }
    out[length] = '\0';
    return length;
}

// How values print: the text printString answers, and what a person reads in the shell.
#include <cmath>

#include "classes.h"
#include "methods.h"
#include "objects/float_text.h"
#include "objects/values.h"

namespace zafdb {

namespace {

constexpr int kMaxPrintDepth = 8;
// Arrays that share elements, or hold themselves, print a text that grows as the product of
// their sizes on every level down to kMaxPrintDepth: a few arrays of a thousand elements would
// take longer than anyone waits and more memory than there is. The text stops at this length,
// marked with "...".
constexpr size_t kMaxPrintLength = 1 << 20;
constexpr const char* kCutMark = "...";

std::string utf8Of(uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string withArticle(const std::string& name) {
    bool vowel = !name.empty() && std::string("AEIOUaeiou").find(name[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + name;
}

std::string printOne(OopType oop);

// Appends the text of a value, arrays element by element, and cuts the whole text once it is
// long enough. Recursion is bounded by kMaxPrintDepth.
class Printer {
public:
    // Objects a printOn: of the user's own prints, each time the text shows one: collected
    // (found), or printed as their texts, in the same order.
    bool (*isPart)(OopType) = nullptr;
    std::vector<OopType>* found = nullptr;
    const std::vector<OopType>* parts = nullptr;
    const std::vector<std::string>* texts = nullptr;
    size_t next = 0;

    void print(OopType oop, int depth) {
        if (isPart && isHeapRef(oop) && isPart(oop)) {
            if (found) found->push_back(oop);
            // What the part's printOn: changed may leave others where the parts were: as usual.
            if (texts && next < parts->size() && (*parts)[next] == oop && next < texts->size())
                return append((*texts)[next++]);
            if (found) return append("?");
        }
        const Object* object = lookup(oop);
        if (!object) return append(printOne(oop));
        // An array prints as its elements in parentheses; the language's other collections with
        // their class before: an OrderedCollection(1 2), a Set(1), a Dictionary(#a->1 #b->2).
        static const OopType kDictionary = classNamed("Dictionary");
        const bool dictionary = inheritsFrom(object->cls, kDictionary);
        const bool listed = object->cls == kArrayClass || dictionary ||
                            object->cls == classNamed("OrderedCollection") || object->cls == classNamed("Set");
        if (!listed) return append(printOne(oop));
        if (object->cls != kArrayClass) append(withArticle(className(object->cls)));
        if (depth >= kMaxPrintDepth) return append("(...)");
        append("(");
        const size_t step = dictionary ? 2 : 1;
        for (size_t i = 0; i + step <= object->oops.size() && !cut_; i += step) {
            if (i) append(" ");
            print(object->oops[i], depth + 1);
            if (!dictionary) continue;
            append("->");
            print(object->oops[i + 1], depth + 1);
        }
        append(")");
    }

    std::string take() { return std::move(text_); }

private:
    void append(const std::string& part) {
        if (cut_) return;
        if (text_.size() >= kMaxPrintLength) {
            cut_ = true;
            text_ += kCutMark;
            return;
        }
        text_ += part;
    }

    std::string text_;
    bool cut_ = false;
};

// Any value but an array.
std::string printOne(OopType oop) {
    if (oop == kNil) return "nil";
    if (oop == kTrue) return "true";
    if (oop == kFalse) return "false";
    if (isCharOop(oop)) return std::string("$").append(utf8Of(charCode(oop)));
    int64_t integer;
    if (integerValue(oop, &integer)) return std::to_string(integer);
    double number;
    if (floatValue(oop, &number)) return formatFloat(number);
    const Object* object = lookup(oop);
    if (!object) return "an invalid reference " + std::to_string(oop);
    std::string bytes;
    if (object->cls == classNamed("Symbol") && stringBytes(oop, &bytes)) return "#" + bytes;
    if (object->cls != kDoubleByteStringClass && stringBytes(oop, &bytes)) return quoted(bytes);
    if (object->cls == kClassClass) return className(oop);
    if (classSideName(oop, &bytes)) return bytes;
    if (blockText(oop, &bytes)) return bytes;
    if (object->cls == classNamed("Interval") && object->named.size() == 3) {
        int64_t by = 1;
        const std::string range = "(" + printOne(object->named[0]) + " to: " + printOne(object->named[1]);
        if (integerValue(object->named[2], &by) && by == 1) return range + ")";
        return range + " by: " + printOne(object->named[2]) + ")";
    }
    return withArticle(className(object->cls));
}

}  // namespace

std::string formatFloat(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest text that reads back as the same double, always with a fraction part.
    std::string out = shortestFloatText(value);
    size_t exponent = out.find('e');
    std::string mantissa = out.substr(0, exponent);
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    if (exponent == std::string::npos) return mantissa;
    std::string power = out.substr(exponent + 1);
    std::string sign = power[0] == '-' ? "-" : "";
    size_t digits = power.find_first_not_of("+-0");
    return mantissa + "e" + sign + (digits == std::string::npos ? "0" : power.substr(digits));
}

std::string className(OopType cls) {
    const Object* object = lookup(cls);
    std::string name;
    if (!object || object->cls != kClassClass || !stringBytes(object->named[kClassSlotName - 1], &name))
        return "an unnamed class";
    return name;
}

std::vector<OopType> printedParts(OopType oop, bool (*isPart)(OopType)) {
    std::vector<OopType> found;
    Printer printer;
    printer.isPart = isPart;
    printer.found = &found;
    printer.print(oop, 0);
    return found;
}

std::string printStringWithParts(OopType oop, bool (*isPart)(OopType), const std::vector<OopType>& parts,
                                 const std::vector<std::string>& texts) {
    Printer printer;
    printer.isPart = isPart;
    printer.parts = &parts;
    printer.texts = &texts;
    printer.print(oop, 0);
    return printer.take();
}

std::string printString(OopType oop) {
    Printer printer;
    printer.print(oop, 0);
    return printer.take();
}

std::string displayString(OopType oop) {
    std::string bytes;
    const Object* object = lookup(oop);
    if (object && object->cls != kDoubleByteStringClass && stringBytes(oop, &bytes)) return bytes;
    return printString(oop);
}

}  // namespace zafdb

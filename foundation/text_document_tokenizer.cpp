#include "foundation/text_document_tokenizer.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Bytes 0..32 separate tokens; the test is on signed bytes, so 0x80..0xFF are text.
bool IsSeparator(char c) {
    const signed char s = static_cast<signed char>(c);
    return s >= 0 && s <= 32;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

SharedStringArray TokenizeLine(const SharedString& line) {
    return TokenizeText(line.CStr());
}

SharedStringArray TokenizeText(const char* text) {
    SharedStringArray tokens;
    if (text == nullptr) return tokens;
    const char* p = text;
    while (true) {
        while (*p != '\0' && IsSeparator(*p))
            ++p;
        if (*p == '\0' || *p == ';') break;
        const char* start = p;
        while (*p != '\0' && *p != ';' && !IsSeparator(*p))
            ++p;
        *tokens.AppendOne() = SharedString(start, static_cast<int>(p - start));
    }
    return tokens;
}

bool IsNumberToken(const SharedString& token, bool& isFloat) {
    return IsNumberText(token.CStr(), isFloat);
}

bool IsNumberText(const char* text, bool& isFloat) {
    isFloat = false;
    if (text == nullptr || *text == '\0') return false;
    if (*text == 'e' || *text == 'E') return false;
    bool digit = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!IsNumberChar(*p)) return false;
        if (*p >= '0' && *p <= '9') {
            digit = true;
        } else if (*p == '.' || *p == 'e' || *p == 'E') {
            isFloat = true;
        }
    }
    if (!digit) isFloat = false;
    return digit;
}

int32_t TextToInt(const char* text) {
    if (text == nullptr) return 0;
    // strtoll reads what atoi reads and saturates instead of overflowing.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float TextToFloat(const char* text) {
    if (text == nullptr) return 0.0f;
    // Only the decimal form is read: the C library would also take hexadecimal
    // floats and the words "inf" and "nan", so that an atom such as "info" would
    // read as infinity instead of 0.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (IsDigit(*p))
        ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p))
            ++p, digits = true;
    }
    if (!digits) return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (IsDigit(*exponent)) {
            p = exponent;
            while (IsDigit(*p))
                ++p;
        }
    }
    const std::string number(start, static_cast<size_t>(p - start));
    const double value = std::strtod(number.c_str(), nullptr);
    // Narrowing a double beyond the float range is undefined; such values read
    // as the infinity they round to.
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return static_cast<float>(value);
}

#include "foundation/text_document_tokenizer.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "foundation/text_document_source.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Narrowing a double beyond the float range is undefined; such values read as
// the infinity they round to.
float Narrow(double value) {
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return static_cast<float>(value);
}

}  // namespace

SharedStringArray TokenizeLine(const SharedString& line) {
    return TokenizeText(line.CStr());
}

SharedStringArray TokenizeText(const char* text) {
    SharedStringArray tokens;
    if (text == nullptr) return tokens;
    // Counted first, so the array is sized once.
    int count = 0;
    ScanTokens(text, text + std::strlen(text), [&](const char*, size_t) { ++count; });
    if (count == 0) return tokens;
    tokens.ResetSize(count);
    int i = 0;
    ScanTokens(text, text + std::strlen(text), [&](const char* start, size_t length) {
        tokens[i++] = SharedString(start, static_cast<int>(length));
    });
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
    // What atoi reads (leading blanks, a sign, decimal digits), saturating at
    // the int32 range instead of overflowing.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    constexpr int64_t kBeyond = int64_t{INT32_MAX} + 1;
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        if (value <= kBeyond) value = value * 10 + (*p - '0');
    }
    if (negative) return value >= kBeyond ? INT32_MIN : static_cast<int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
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
    // The decimal form, correctly rounded as strtod rounds it; values beyond
    // the double range take strtod's way below.
    double value = 0.0;
    const char* first = *start == '+' ? start + 1 : start;
    const std::from_chars_result read = std::from_chars(first, p, value);
    if (read.ec == std::errc() && read.ptr == p) return Narrow(value);

    // strtod on a copy of just the decimal form (on the stack when it is short).
    const size_t length = static_cast<size_t>(p - start);
    char small[64];
    std::string large;
    const char* number = small;
    if (length < sizeof small) {
        std::memcpy(small, start, length);
        small[length] = '\0';
    } else {
        large.assign(start, length);
        number = large.c_str();
    }
    return Narrow(std::strtod(number, nullptr));
}

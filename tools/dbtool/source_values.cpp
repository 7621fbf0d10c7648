/*
 * Converts a token in steps: IsNumberText judges its form, the C library converts it, and range
 * checks come before the store, so `out` changes only on kOk.
 */
#include "tools/dbtool/source_values.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "foundation/text_document_tokenizer.h"

ValueRead ReadInteger(const std::string& token, int32_t& out) {
    bool isFloat = false;
    if (!IsNumberText(token.c_str(), isFloat) || isFloat) return ValueRead::kWrongKind;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(token.c_str(), &end, 10);
    if (end == token.c_str() || *end != '\0') return ValueRead::kWrongKind;
    // 2147483648 fits a long long but is one past INT32_MAX, so it is refused here.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return ValueRead::kOutOfRange;
    out = static_cast<int32_t>(value);
    return ValueRead::kOk;
}

// A whole decimal token as a float the game can hold: finite, and not a
// non-zero value that would read as 0.
ValueRead ReadFloat(const std::string& token, float& out) {
    bool isFloat = false;
    if (!IsNumberText(token.c_str(), isFloat)) return ValueRead::kWrongKind;
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0') return ValueRead::kWrongKind;
    // Checked as a double, because converting a value beyond float's range is undefined.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return ValueRead::kOutOfRange;
    const float narrowed = static_cast<float>(value);
    // 1e-50 is non-zero as a double but narrows to 0.
    if (value != 0.0 && narrowed == 0.0f) return ValueRead::kOutOfRange;
    out = narrowed;
    return ValueRead::kOk;
}

#pragma once
// The one float-to-int conversion of the module: truncated toward zero, held at
// the ends of the int32 range beyond it, and 0 for NaN, so that a value read from
// data or computed by a formula never converts with undefined behaviour.

#include <cmath>
#include <cstdint>

inline int32_t FloatToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

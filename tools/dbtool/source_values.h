#pragma once
// Number values of the .hxm sources that the data tool's commands read, each
// token checked against what the game can hold.

#include <cstdint>
#include <string>

enum class ValueRead { kOk, kWrongKind, kOutOfRange, kTooLong };

// A whole decimal token as an int32: kWrongKind for anything that is not an
// integer, kOutOfRange for one beyond the int32 range.
ValueRead ReadInteger(const std::string& token, int32_t& out);

// A whole decimal token as a float the game can hold: finite, and not a
// non-zero value that would read as 0 (kOutOfRange otherwise).
ValueRead ReadFloat(const std::string& token, float& out);

#pragma once
// The angle constants shared by the whole module, one set for every file. The float
// values are the ones the game computes at start-up (pi from 4 * atan(1) and the
// products below, all in float), so results match to the last bit.

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kHalfPi = kPi * 0.5f;
inline constexpr float kThirdPi = kPi * 0.33333334f;
inline constexpr float kQuarterPi = kPi * 0.25f;
inline constexpr float kPiOver180 = kPi * 0.0055555557f;
inline constexpr float k180OverPi = 180.0f / kPi;

inline constexpr double kAsinOne = 1.57079632679489661923;       // asin(1)
inline constexpr double kAcosMinusOne = 3.14159265358979323846;  // acos(-1)
inline constexpr double kTwoPi = 2.0 * kAcosMinusOne;
inline constexpr double kSqrtTwo = 1.41421356237309504880;

// Literals of the angle operations: degrees to radians, and the two radians-to-degrees
// factors (the direction and Euler conversions were tuned with different last digits).
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDegDirection = 57.29579f;
inline constexpr float kRadToDegEuler = 57.29578f;

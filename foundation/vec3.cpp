/*
 * Computes a vector's length and rescales it through that length.
 */
#include "foundation/vec3.h"

#include <cmath>

float Vec3::Length() const {
    return std::sqrt(LengthSquared());
}

void Vec3::SetLength(float length) {
    const float current = Length();
    // This also keeps the division below away from zero.
    if (current < 1e-5f) return;
    *this *= length / current;
}

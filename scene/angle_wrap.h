#pragma once
// Angle wrapping of the scene layer: an angle in degrees brought into the half-open
// range -180 <= a < 180 by whole turns. The foundation's WrapAngleBy180 is the one
// implementation (it drops the whole turns at once, so huge angles cost no more than
// small ones and infinite ones end as NaN); this is the pointer form the scene code
// calls.

#include "foundation/angles.h"

// Rewrites the angle in place: 180 becomes -180, 540 becomes -180, -190 becomes 170;
// NaN stays NaN; a null pointer is left alone.
inline void WrapAngleDegrees(float* angle) {
    if (angle != nullptr) WrapAngleBy180(*angle);
}

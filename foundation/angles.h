#pragma once
// Angle helpers in degrees, the unit of every angle in the game data; radians exist only
// inside these functions.
//
// The wrapping functions give the result of moving the angle by whole turns of 360 until
// it lies in range, but drop the whole turns at once: a huge angle costs no more than a
// small one, and an infinite one comes out as NaN (no angle) instead of never ending.

#include "foundation/matrix4.h"
#include "foundation/vec3.h"

// The orientation {pitch, yaw, 0} for looking from point a toward point b, both angles in
// [0, 360]: yaw 0 faces +z and 90 faces +x; looking up gives a pitch just below 360.
// From a point to itself: {0, 0, 0}.
Vec3 DirectionToAngles(const Vec3& a, const Vec3& b);

// The rotation of the orientation {pitch, yaw, roll} in degrees: its rows are the right,
// up and forward axes.
Matrix4 AnglesToRotation(const Vec3& angles);

// One axis of the orientation {pitch, yaw, roll}: 0 right, 1 up, any other value forward.
// For {0, 0, 0}: right (1, 0, 0), up (0, 1, 0), forward (0, 0, 1).
Vec3 AnglesToAxis(const Vec3& angles, int axis);

// a - b brought into [-180, 180]; both ends are kept as they are.
float AngleDelta(float a, float b);

// The angle brought into [0, 360]: below 0 comes up to [0, 360), above 360 comes down to
// (0, 360]; 0 and 360 themselves are kept.
float NormalizeAngle(float a);

// Brings the angle, in place, into the half-open range -180 <= a < 180.
void WrapAngleBy180(float& angle);

#include "foundation/angles.h"

#include <cmath>

#include "foundation/math_constants.h"
#include "foundation/matrix4.h"

// Each wrapping function below first reduces an out-of-range angle with fmod, which is
// exact, to a value the turn-by-turn loop would also pass through, then finishes with
// the loop's own last step(s). The results are therefore the loop's results bit for bit.

Vec3 DirectionToAngles(const Vec3& a, const Vec3& b) {
    Vec3 d = b;
    d -= a;
    const float length = d.Length();
    if (length != 0.0f) d = Vec3(d.x / length, d.y / length, d.z / length);
    const float yaw = NormalizeAngle(std::atan2(d.x, d.z) * kRadToDegDirection);
    const float pitch = NormalizeAngle(-std::asin(d.y) * kRadToDegDirection);
    return Vec3(pitch, yaw, 0.0f);
}

Matrix4 AnglesToRotation(const Vec3& angles) {
    const float p = angles.x * kDegToRad;
    const float y = angles.y * kDegToRad;
    const float r = angles.z * kDegToRad;
    const float sp = std::sin(p), cp = std::cos(p);
    const float sy = std::sin(y), cy = std::cos(y);
    const float sr = std::sin(r), cr = std::cos(r);
    const Vec3 forward(cr * sy * cp + sr * sp, sr * sy * cp - cr * sp, cy * cp);
    const Vec3 up(cr * sy * sp - sr * cp, sr * sy * sp + cr * cp, cy * sp);
    Matrix4 rotation;
    rotation.FromForwardUp(forward, up);
    return rotation;
}

Vec3 AnglesToAxis(const Vec3& angles, int axis) {
    const Matrix4 rotation = AnglesToRotation(angles);
    const int row = (axis == 0 || axis == 1) ? axis : 2;
    return Vec3(rotation.At(row, 0), rotation.At(row, 1), rotation.At(row, 2));
}

float AngleDelta(float a, float b) {
    float d = a - b;
    if (d < -180.0f || d > 180.0f) {
        d = std::fmod(d, 360.0f);  // (-360, 0] from below, [0, 360) from above
        while (d < -180.0f)
            d += 360.0f;
        while (d > 180.0f)
            d -= 360.0f;
    }
    return d;
}

float NormalizeAngle(float a) {
    if (a < 0.0f) {
        a = std::fmod(a, 360.0f);  // (-360, 0]; a whole number of turns ends at +0
        a = (a < 0.0f) ? a + 360.0f : a + 0.0f;
    } else if (a > 360.0f) {
        a = std::fmod(a, 360.0f);  // [0, 360); a whole number of turns stops at 360
        if (a == 0.0f) a = 360.0f;
    }
    return a;
}

void WrapAngleBy180(float& angle) {
    if (angle <= -180.0f || angle >= 180.0f) {
        angle = std::fmod(angle, 360.0f);
        while (angle <= -180.0f)
            angle += 360.0f;
        while (angle >= 180.0f)
            angle -= 360.0f;
    }
}

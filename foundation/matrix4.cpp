/*
 * Builds rotations from axes or Euler angles, moves points and directions through a matrix or back
 * into its local frame, and reads a rotation back as a quaternion or as angles. Vectors are rows
 * multiplied from the left, so the sign patterns below belong to that layout. Setters overwrite
 * all sixteen elements, while the readers assume orthonormal axes without checking.
 */
#include "foundation/matrix4.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "foundation/angles.h"
#include "foundation/math_constants.h"

namespace {

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

void SetRow(Matrix4& matrix, int row, float a, float b, float c, float d) {
    matrix.At(row, 0) = a;
    matrix.At(row, 1) = b;
    matrix.At(row, 2) = c;
    matrix.At(row, 3) = d;
}

float RowDot(const Matrix4& matrix, int row, const Vec3& v) {
    return v.x * matrix.At(row, 0) + v.y * matrix.At(row, 1) + v.z * matrix.At(row, 2);
}

}  // namespace

// The corner element becomes s as well, but ApplyToPoint does not read the fourth column: with s =
// 2, (1, 2, 3) maps to (2, 4, 6, 1).
void Matrix4::SetScaledIdentity(float s) {
    std::fill(std::begin(m), std::end(m), 0.0f);
    for (int i = 0; i < 4; ++i)
        At(i, i) = s;
}

Vec4 Matrix4::ApplyToPoint(const Vec3& p) const {
    float out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = p.x * At(0, c) + p.y * At(1, c) + p.z * At(2, c) + At(3, c);
    }
    return Vec4(out[0], out[1], out[2], 1.0f);
}

Vec4 Matrix4::InverseTransformPoint(const Vec3& p) const {
    // The translation comes off before the axes are applied because ApplyToPoint adds it last.
    const Vec3 q(p.x - At(3, 0), p.y - At(3, 1), p.z - At(3, 2));
    return ToLocalDirection(q);
}

Vec4 Matrix4::ToLocalDirection(const Vec3& v) const {
    return Vec4(RowDot(*this, 0, v), RowDot(*this, 1, v), RowDot(*this, 2, v), 1.0f);
}

void Matrix4::FromForwardUp(const Vec3& forward, const Vec3& up) {
    // Up (0, 1, 0) and forward (0, 0, 1) give right (1, 0, 0). The inputs must not be parallel, or
    // both cross products come out zero.
    Vec3 right = Cross(up, forward);
    Vec3 newUp = Cross(forward, right);
    Vec3 newForward = forward;
    right.SetLength(1.0f);
    newUp.SetLength(1.0f);
    newForward.SetLength(1.0f);
    SetRow(*this, 0, right.x, right.y, right.z, 0.0f);
    SetRow(*this, 1, newUp.x, newUp.y, newUp.z, 0.0f);
    SetRow(*this, 2, newForward.x, newForward.y, newForward.z, 0.0f);
    SetRow(*this, 3, 0.0f, 0.0f, 0.0f, 1.0f);
}

Vec4 Matrix4::ToQuaternion() const {
    float q[3];
    float w;
    const float trace = At(0, 0) + At(1, 1) + At(2, 2);
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        w = s * 0.5f;
        s = 0.5f / s;
        q[0] = (At(2, 1) - At(1, 2)) * s;
        q[1] = (At(0, 2) - At(2, 0)) * s;
        q[2] = (At(1, 0) - At(0, 1)) * s;
    } else {
        // Starting from the largest diagonal element keeps s well above zero for the division
        // below. A half turn about x has diagonal (1, -1, -1), so i = 0, s = 2 and q[0] = 1.
        static constexpr int kNext[3] = {1, 2, 0};
        int i = 0;
        if (At(1, 1) > At(0, 0)) i = 1;
        if (At(2, 2) > At(i, i)) i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float s = std::sqrt(At(i, i) - (At(j, j) + At(k, k)) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        w = (At(k, j) - At(j, k)) * s;
        q[j] = (At(j, i) + At(i, j)) * s;
        q[k] = (At(k, i) + At(i, k)) * s;
    }
    // The differences above follow the column-vector convention; negating w turns the result into
    // the row-vector sense, up to an overall sign. Identity gives (0, 0, 0, -1).
    return Vec4(q[0], q[1], q[2], -w);
}

void Matrix4::SetEulerDegrees(const Vec3& angles) {
    const float a = angles.x * kDegToRad;
    const float b = angles.y * kDegToRad;
    const float c = angles.z * kDegToRad;
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    SetRow(*this, 0, cc * cb, -sc * cb, -sb, 0.0f);
    SetRow(*this, 1, sc * ca - sb * sa * cc, sb * sa * sc + cc * ca, -cb * sa, 0.0f);
    SetRow(*this, 2, sb * ca * cc + sc * sa, cc * sa - sb * ca * sc, cb * ca, 0.0f);
    SetRow(*this, 3, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The arc sine confines b to -90..90, so {0, 120, 0} reads back with b = 60 and the other two
// angles at 180 or -180, which is the same rotation.
Vec3 Matrix4::GetEulerDegrees() const {
    // A matrix with a little rounding or scale can hold a sine just beyond +-1, whose arc
    // sine would be NaN; clamped, it reads as the gimbal case it is.
    const float b = -std::asin(std::clamp(At(0, 2), -1.0f, 1.0f));
    const float cb = std::cos(b);
    float a;
    float c;
    if (std::fabs(cb) < 0.0005f) {
        a = 0.0f;
        // Here only the difference or sum of the outer angles can be recovered, and c takes all of
        // it: {30, 90, 50} reads back as {0, 90, 20}.
        c = std::atan2(At(1, 0), At(1, 1)) * kRadToDegEuler;
    } else {
        a = std::atan2(-At(1, 2) / cb, At(2, 2) / cb) * kRadToDegEuler;
        c = std::atan2(-At(0, 1) / cb, At(0, 0) / cb) * kRadToDegEuler;
    }
    Vec3 result(a, b * kRadToDegEuler, c);
    WrapAngleBy180(result.x);
    WrapAngleBy180(result.y);
    WrapAngleBy180(result.z);
    return result;
}

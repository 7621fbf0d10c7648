#pragma once
// A 4x4 float matrix in the engine's row layout: element (row r, column c) at 4 * r + c.
// For a rotation, rows 0, 1 and 2 hold the right, up and forward axes (fourth elements
// 0) and row 3 holds the translation, ending in 1. Points are row vectors: p * M.

#include "foundation/vec3.h"
#include "foundation/vec4.h"

struct Matrix4 {
    float m[16] = {};

    float& At(int row, int column) { return m[4 * row + column]; }
    float At(int row, int column) const { return m[4 * row + column]; }

    // All elements 0, then the four diagonal elements s.
    void SetScaledIdentity(float s);

    // p.x * row 0 + p.y * row 1 + p.z * row 2 + row 3, with w = 1.
    Vec4 ApplyToPoint(const Vec3& p) const;
    // (p - translation) dotted with rows 0, 1 and 2, w = 1: undoes ApplyToPoint when the
    // first three rows are orthonormal.
    Vec4 InverseTransformPoint(const Vec3& p) const;
    // v dotted with rows 0, 1 and 2 (no translation), w = 1.
    Vec4 ToLocalDirection(const Vec3& v) const;

    // Becomes the rotation whose forward axis is `forward`, with the up axis taken from
    // `up` made square to it; axes of usable length are scaled to 1; no translation.
    void FromForwardUp(const Vec3& forward, const Vec3& up);

    // The rotation part as a quaternion {x, y, z, w}, w negated (the engine's sense);
    // expects a rotation matrix.
    Vec4 ToQuaternion() const;

    // Becomes the rotation of the Euler angles {a, b, c} in degrees, no translation.
    void SetEulerDegrees(const Vec3& angles);
    // The Euler angles in degrees that SetEulerDegrees turns into this rotation, each
    // within -180..180; at gimbal lock (b near +-90) the first angle is 0.
    Vec3 GetEulerDegrees() const;
};

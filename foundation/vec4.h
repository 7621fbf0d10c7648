#pragma once
// Four floats: points with w = 1 and rotations as quaternions {x, y, z, w}.

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void Set(float x_, float y_, float z_, float w_) { *this = Vec4(x_, y_, z_, w_); }

    // The cross product of the first three components, with w = 1.
    static Vec4 Cross(const Vec4& a, const Vec4& b) {
        return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f);
    }
};

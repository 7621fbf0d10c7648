#pragma once
// Three floats: positions, directions, scales and orientations in degrees
// {pitch, yaw, roll}.

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Sets *v to zero; does nothing for a null pointer.
    static void ConstructZero(Vec3* v) {
        if (v != nullptr) *v = Vec3();
    }

    void Fill(float value) { x = y = z = value; }

    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    // The component-wise sum; neither operand changes.
    Vec3 Add(const Vec3& o) const { return Vec3(x + o.x, y + o.y, z + o.z); }

    float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const;

    // Scales the vector to the given length; a vector shorter than 1e-5 has no usable
    // direction and is left as it is.
    void SetLength(float length);
};

inline Vec3 MakeVec3(float x, float y, float z) {
    return Vec3(x, y, z);
}

inline constexpr Vec3 kAxisX{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kAxisY{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kAxisZ{0.0f, 0.0f, 1.0f};

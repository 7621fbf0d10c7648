/*
 * Creates engine objects and carries their position and rotation between the engine's form and
 * Matrix4, calling the engine through FrameworkServer. Reading turns the quaternion into a matrix
 * and stores its transpose; writing transposes back before extracting the quaternion, so the two
 * directions must change together.
 */
#include "shell/engine_transform.h"

#include <cmath>

#include "shell/engine_interfaces.h"

EngineHandle CreateEngineObject(EngineCreateRecord* record) {
    ILTServer* server = FrameworkServer;
    if (server == nullptr || record == nullptr) return 0;
    EngineClass baseClass = server->GetClass("BaseClass");
    EngineObject* object = server->CreateObject(baseClass, record);
    return object != nullptr ? object->Handle() : 0;
}

void GetEngineObjectTransform(EngineHandle object, Matrix4* out) {
    EngineVector p;
    EngineRotation q;  // (0, 0, 0, 1) unless the engine answers
    if (FrameworkServer != nullptr) {
        FrameworkServer->GetObjectPos(object, &p);
        FrameworkServer->GetObjectRotation(object, &q);
    }
    Matrix4 r;
    QuaternionToMatrix(Vec4(q.x, q.y, q.z, q.w), &r);
    // Row and column swap here: element (0, 1) of the rotation lands in out at (1, 0).
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            out->At(row, column) = r.At(column, row);
        out->At(row, 3) = 1.0f;
    }
    out->At(3, 0) = p.x;
    out->At(3, 1) = p.y;
    out->At(3, 2) = p.z;
    out->At(3, 3) = 1.0f;
}

void SetEngineObjectTransform(EngineHandle object, const Matrix4& m) {
    Matrix4 t;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            t.At(row, column) = m.At(column, row);
    }
    Vec4 q;
    MatrixToQuaternion(&q, t);
    // Without a server the computed rotation is dropped and the object stays as it was.
    if (FrameworkServer == nullptr) return;
    FrameworkServer->SetObjectRotation(object, EngineRotation{q.x, q.y, q.z, q.w});
    FrameworkServer->SetObjectPos(object, EngineVector{m.At(3, 0), m.At(3, 1), m.At(3, 2)});
}

void QuaternionToMatrix(const Vec4& q, Matrix4* out) {
    float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    out->SetScaledIdentity(1.0f);
    if (norm == 0.0f) return;  // no rotation to take from a zero quaternion
    // Dividing by the squared length lets quaternions of any nonzero length work. For (0, 0, 2, 2)
    // norm is 8 and s is 0.25, so zz and wz are both 1 and the top rows become (0, -1, 0) and (1,
    // 0, 0), a quarter turn about z.
    float s = 2.0f / norm;
    float xx = s * q.x * q.x, yy = s * q.y * q.y, zz = s * q.z * q.z;
    float xy = s * q.x * q.y, xz = s * q.x * q.z, yz = s * q.y * q.z;
    float wx = s * q.w * q.x, wy = s * q.w * q.y, wz = s * q.w * q.z;
    out->At(0, 0) = 1.0f - (yy + zz);
    out->At(0, 1) = xy - wz;
    out->At(0, 2) = xz + wy;
    out->At(1, 0) = xy + wz;
    out->At(1, 1) = 1.0f - (xx + zz);
    out->At(1, 2) = yz - wx;
    out->At(2, 0) = xz - wy;
    out->At(2, 1) = yz + wx;
    out->At(2, 2) = 1.0f - (xx + yy);
}

void MatrixToQuaternion(Vec4* out, const Matrix4& m) {
    float t = m.At(1, 1) + m.At(0, 0) + m.At(2, 2);
    // The trace nears -1 as w nears 0, and r would then vanish as a divisor; this bound keeps r
    // above about 0.03.
    if (t >= -0.999f) {
        float r = std::sqrt(t + 1.0f);
        float f = 0.5f / r;
        out->w = 0.5f * r;
        out->x = (m.At(2, 1) - m.At(1, 2)) * f;
        out->y = (m.At(0, 2) - m.At(2, 0)) * f;
        out->z = (m.At(1, 0) - m.At(0, 1)) * f;
        return;
    }
    // The axis of the largest diagonal element (ties keep the lower index).
    static constexpr int kNext[3] = {1, 2, 0};
    int i = m.At(1, 1) > m.At(0, 0) ? 1 : 0;
    if (m.At(2, 2) > m.At(i, i)) i = 2;
    int j = kNext[i];
    int k = kNext[j];
    // For a half turn about z the diagonal is (-1, -1, 1), so i is 2, r is 2, z becomes 1 and w 0.
    float r = std::sqrt(m.At(i, i) - (m.At(k, k) + m.At(j, j)) + 1.0f);
    float f = 0.5f / r;
    float v[3];
    v[i] = 0.5f * r;
    v[j] = (m.At(j, i) + m.At(i, j)) * f;
    v[k] = (m.At(k, i) + m.At(i, k)) * f;
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    out->w = (m.At(k, j) - m.At(j, k)) * f;
}

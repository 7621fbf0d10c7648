/*
 * Runs vector operations for scripts, with the host's default list serving as both first operand
 * and result, so that calls can be chained. RunVectorFunction tries the one-operand functions
 * first and looks up a second list only when the name is not one of them. Scalar results travel in
 * x, with y and z zero. Two functions depend on callbacks in the shared VectorServices and have
 * fallback results without them.
 */
#include "script/script_vectors.h"

#include "foundation/angles.h"
#include "script/script_host.h"

VectorServices& GetVectorServices() {
    // Made at the first call and returned by reference, so callbacks set through it are the ones
    // OneOperand sees.
    static VectorServices services;
    return services;
}

namespace {

// The first three values of the list as floats; missing values are 0.
Vec3 ReadVector(ScriptValueList& list) {
    float components[3] = {0.0f, 0.0f, 0.0f};
    const int32_t count = list.Count() < 3 ? list.Count() : 3;
    for (int32_t i = 0; i < count; ++i)
        components[i] = list[i].View().ToFloat();
    return Vec3(components[0], components[1], components[2]);
}

ScriptValueList VectorList(const Vec3& v) {
    ScriptValueList list(3);
    list[0] = ScriptValue::Float(v.x);
    list[1] = ScriptValue::Float(v.y);
    list[2] = ScriptValue::Float(v.z);
    return list;
}

Vec3 Scaled(const Vec3& v, float s) {
    return Vec3(v.x * s, v.y * s, v.z * s);
}

// Answers false, with `r` untouched, only for a name it does not know; the caller takes that as
// the sign to try two operands.
bool OneOperand(Atom name, const Vec3& a, ScriptHost& host, Vec3& r) {
    if (name == AtomOf<"ZOri">()) {
        r = DirectionToAngles(Vec3(), a);
    } else if (name == AtomOf<"OriX">()) {
        r = AnglesToAxis(a, 0);
    } else if (name == AtomOf<"OriY">()) {
        r = AnglesToAxis(a, 1);
    } else if (name == AtomOf<"OriZ">()) {
        r = AnglesToAxis(a, 2);
    } else if (name == AtomOf<"Length">()) {
        r = Vec3(a.Length(), 0.0f, 0.0f);
    } else if (name == AtomOf<"Normalize">()) {
        const float length = a.Length();
        // A zero vector is returned as it is, avoiding a division by zero; (3, 0, 4) has length 5
        // and gives (0.6, 0, 0.8).
        r = length != 0.0f ? Vec3(a.x / length, a.y / length, a.z / length) : a;
    } else if (name == AtomOf<"Illumination">()) {
        VectorServices& services = GetVectorServices();
        r = Vec3(1.0f, 1.0f, 1.0f);
        if (host.Location() && services.illumination.IsFilled())
            r = services.illumination(host.Location(), a);
    } else if (name == AtomOf<"Spot">()) {
        VectorServices& services = GetVectorServices();
        // The point itself is the answer when the host has no location or no callback is set.
        r = a;
        if (host.Location() && services.freePoint.IsFilled())
            r = services.freePoint(host.Location(), a);
    } else {
        return false;
    }
    return true;
}

// An unknown name leaves `r` as the caller set it.
void TwoOperands(Atom name, const Vec3& a, const Vec3& b, Vec3& r) {
    if (name == AtomOf<"+">()) {
        r = a.Add(b);
    } else if (name == AtomOf<"-">()) {
        r = Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
    } else if (name == AtomOf<"*">()) {
        r = Vec3(a.x * b.x, a.y * b.y, a.z * b.z);
    } else if (name == AtomOf<"Cross">()) {
        // The order of operands matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapped
        // gives (0, 0, -1).
        r = Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    } else if (name == AtomOf<"Dot">()) {
        r = Vec3(a.Dot(b), 0.0f, 0.0f);
    } else if (name == AtomOf<"Rotate">()) {
        // A turned from the frame of the angles B into world space.
        r = Scaled(AnglesToAxis(b, 0), a.x);
        r += Scaled(AnglesToAxis(b, 1), a.y);
        r += Scaled(AnglesToAxis(b, 2), a.z);
    }
}

}  // namespace

void RunVectorFunction(const TypedValueArray& arguments, ScriptHost& host) {
    Vec3 r;
    if (arguments.Count() > 0) {
        const Atom name = arguments[0].ToAtom();
        const Vec3 a = ReadVector(host.DefaultList());
        if (!OneOperand(name, a, host, r) && arguments.Count() > 1) {
            const Atom second = arguments[1].ToAtom();
            // A negative atom is never looked up, and a list that is not found skips the
            // operation.
            ScriptValueList* list = second >= 0 ? host.FindList(second) : nullptr;
            if (list) TwoOperands(name, a, ReadVector(*list), r);
        }
    }
    // Written even when no operation ran, so a call without arguments or with an unknown name
    // still replaces the list.
    host.DefaultList() = VectorList(r);
}

/*
 * Fills a VisualInstance from the entries of a TextDocument and folds its flag words into one bit
 * mask. ReadDefinition reads in an order that matters: the axes are in place before Orientation
 * turns them, and the duration is known before EffectFlagBits derives the permanent bit from it.
 * Rotate works on whatever axes the instance holds at that moment, so a second call adds a further
 * turn.
 */
#include "world/effect_definition.h"

#include <cmath>

#include "foundation/angles.h"
#include "foundation/matrix4.h"
#include "foundation/text_document.h"

namespace {

// Treats v as a row vector times the upper 3x3 part, so (1, 0, 0) comes out as At(0, 0), At(0, 1),
// At(0, 2).
Vec3 TurnedBy(const Matrix4& rotation, const Vec3& v) {
    return Vec3(v.x * rotation.At(0, 0) + v.y * rotation.At(1, 0) + v.z * rotation.At(2, 0),
                v.x * rotation.At(0, 1) + v.y * rotation.At(1, 1) + v.z * rotation.At(2, 1),
                v.x * rotation.At(0, 2) + v.y * rotation.At(1, 2) + v.z * rotation.At(2, 2));
}

}  // namespace

int32_t EffectFlagBits(const AtomArray& flags, float duration) {
    int32_t bits = duration < 0.0f ? kEffectPermanent : 0;
    bool freeAxis = false;
    int32_t freeAxes = 0;
    for (const Atom word : flags) {
        if (word.IsText("permanent")) {
            bits |= kEffectPermanent;
        } else if (word.IsText("server")) {
            bits |= kEffectServer;
        } else if (word.IsText("freePos")) {
            bits |= kEffectFreePosition;
        } else if (word.IsText("freeAxis")) {
            freeAxis = true;
        } else if (word.IsText("freeX")) {
            freeAxes |= kEffectFreeX;
        } else if (word.IsText("freeY")) {
            freeAxes |= kEffectFreeY;
        } else if (word.IsText("freeZ")) {
            freeAxes |= kEffectFreeZ;
        } else if (word.IsText("ui")) {
            bits |= kEffectInterface;
        }
    }
    // The single word wins over the separate ones: "server" and "freeX" with duration 5 give 2 +
    // 32 = 34, "freeAxis" with duration -1 gives 1 + 224 = 225.
    return bits | (freeAxis ? kEffectFreeX | kEffectFreeY | kEffectFreeZ : freeAxes);
}

void VisualInstance::ReadDefinition(const TextDocument& document) {
    auto entry = [&document](const char* key) {
        return document.FindEntry(AtomTable::Intern(key));
    };
    const AtomArray flagWords = document.GetAtomList(entry("Flags"));
    name = document.GetAtom(entry("Name"), Atom());
    spot = document.GetText(entry("Spot"), "");
    duration = document.GetFloat(entry("Duration"), 0.0f);
    position = document.GetVector3(entry("Position"), 0.0f, 0.0f, 0.0f);
    // The instance's own axes are the defaults, so reading again into the same instance starts
    // from axes already turned.
    axisX = document.GetVector3(entry("X"), axisX.x, axisX.y, axisX.z);
    axisY = document.GetVector3(entry("Y"), axisY.x, axisY.y, axisY.z);
    axisZ = document.GetVector3(entry("Z"), axisZ.x, axisZ.y, axisZ.z);
    scale = document.GetFloat(entry("scale"), 1.0f);
    intensity = document.GetFloat(entry("intensity"), 1.0f);
    density = document.GetFloat(entry("density"), 1.0f);
    const int32_t orientation = entry("Orientation");
    if (document.GetValueKinds(orientation).Count() > 0)
        Rotate(document.GetVector3(orientation, 0.0f, 0.0f, 0.0f));
    flags = EffectFlagBits(flagWords, duration);
}

void VisualInstance::Rotate(const Vec3& degrees) {
    const Matrix4 rotation = AnglesToRotation(degrees);
    axisX = TurnedBy(rotation, axisX);
    axisY = TurnedBy(rotation, axisY);
    axisZ = TurnedBy(rotation, axisZ);
}

/*
 * Holds the settings of a vegetation area and shows or hides its node depending on the current
 * camera. Initialize lays the node's properties over the present values and passes any given size
 * to SetBounds, which derives the visibility radius. UpdateVisibility uses that radius for the
 * view test and the distance limit. The radius is worked out only in SetBounds, so code that
 * changes the size must go through it.
 */
#include "scene/vegi_area.h"

#include <cmath>

#include "scene/camera.h"
#include "shell/distribution_mng.h"
#include "shell/field_watch.h"
#include "shell/wnode.h"

namespace {

float Length3(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void ReadFloat(const WObject& object, const char* name, float* value) {
    // The present value doubles as the fallback, so a missing property changes nothing. ReadInt
    // and ReadVector work the same way.
    if (const PropertyValue* property = object.FindProperty(name))
        *value = property->GetFloat(*value);
}

void ReadInt(const WObject& object, const char* name, int32_t* value) {
    if (const PropertyValue* property = object.FindProperty(name))
        *value = property->GetInt(*value);
}

void ReadVector(const WObject& object, const char* name, Vec4* value) {
    if (const PropertyValue* property = object.FindProperty(name))
        *value = property->GetVector4(*value);
}

}  // namespace

AVegiAreaFX::AVegiAreaFX() {
    SetKind(kVegetationKind);
    // The visibility radius and the camera distance are not registered; SetBounds and
    // UpdateVisibility compute them.
    RegisterField(kFieldVector, &min_, kDefaultRate);
    RegisterField(kFieldVector, &size_, kDefaultRate);
    RegisterField(kFieldFloat, &distance_, kDefaultRate);
    RegisterField(kFieldFloat, &density_, kDefaultRate);
    RegisterField(kFieldSymbol, &texture_, kDefaultRate);
    RegisterField(kFieldByte, &mode_, kDefaultRate);
    RegisterField(kFieldVector, &minSize_, kDefaultRate);
    RegisterField(kFieldVector, &maxSize_, kDefaultRate);
    RegisterField(kFieldFloat, &minRotate_, kDefaultRate);
    RegisterField(kFieldFloat, &maxRotate_, kDefaultRate);
    RegisterField(kFieldFloat, &minRotateY_, kDefaultRate);
    RegisterField(kFieldFloat, &maxRotateY_, kDefaultRate);
    RegisterField(kFieldInt, &seed_, kDefaultRate);
    RegisterField(kFieldByte, &aspectRatio_, kDefaultRate);
    RegisterField(kFieldByte, &flow_, kDefaultRate);
}

int AVegiAreaFX::Initialize() {
    WEffect::Initialize();
    // Starts from the current size, so an axis without a property keeps its value when another one
    // is given.
    Vec4 size = size_;
    const char* const names[3] = {"sizex", "sizey", "sizez"};
    float* const values[3] = {&size.x, &size.y, &size.z};
    bool sized = false;
    for (int i = 0; i < 3; ++i) {
        if (const PropertyValue* property = FindProperty(names[i])) {
            *values[i] = property->GetFloat(1.0f);
            sized = true;
        }
    }
    // The properties are half extents around the node: 10, 2, 10 give a minimum of (-10, -2, -10)
    // and a radius of about 14.3. With none of the three given, bounds and radius stay as they
    // were.
    if (sized) SetBounds(Vec4(-size.x, -size.y, -size.z, 1.0f), Vec4(size.x, size.y, size.z, 1.0f));
    if (const PropertyValue* texture = FindProperty("texture")) texture_ = texture->GetString("");
    ReadFloat(*this, "density", &density_);
    ReadFloat(*this, "distance", &distance_);
    ReadVector(*this, "minsize", &minSize_);
    ReadVector(*this, "maxsize", &maxSize_);
    ReadInt(*this, "seed", &seed_);
    ReadInt(*this, "flow", &flow_);
    ReadInt(*this, "aspectratio", &aspectRatio_);
    ReadFloat(*this, "minrotate", &minRotate_);
    ReadFloat(*this, "maxrotate", &maxRotate_);
    ReadFloat(*this, "minrotatey", &minRotateY_);
    ReadFloat(*this, "maxrotatey", &maxRotateY_);
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

void AVegiAreaFX::UpdateVisibility(float /*unused*/) {
    ACamera* camera = TheCameraMng != nullptr ? TheCameraMng->GetCurrent() : nullptr;
    WNode* node = dynamic_cast<WNode*>(Node());
    // Without a camera or a node the last shown state and camera distance remain.
    if (camera == nullptr || node == nullptr) return;
    const Matrix4& world = node->WorldMatrix();
    const Vec3 position(world.At(3, 0), world.At(3, 1), world.At(3, 2));
    // The view test comes first; when it fails, the stored camera distance is not updated.
    if (camera->IsSphereVisible(position, visibilityRadius_) == 0) {
        node->Hide();
        return;
    }
    const Vec3 eye = camera->NodePosition();
    const float dx = eye.x - position.x;
    const float dy = eye.y - position.y;
    const float dz = eye.z - position.z;
    // Measured to the sphere's surface, not the centre: an eye 50 away from a radius of 14 gives
    // 36, and the node is hidden when that exceeds the distance limit.
    cameraDistance_ = std::sqrt(dx * dx + dy * dy + dz * dz) - visibilityRadius_;
    if (cameraDistance_ > distance_) {
        node->Hide();
        return;
    }
    // Negative means the camera is inside the sphere, which counts as distance 0.
    if (cameraDistance_ < 0.0f) cameraDistance_ = 0.0f;
    node->Show();
}

void AVegiAreaFX::SetBounds(const Vec4& min, const Vec4& size) {
    min_ = min;
    size_ = size;
    // The length of the half extents reaches the box corners, so a sphere around the node encloses
    // an area centred on it. The w component is left out.
    visibilityRadius_ = Length3(size);
}

void AVegiAreaFX::GetBounds(Vec4* min, Vec4* size) const {
    // Either pointer may be null when the caller wants only the other value.
    if (min != nullptr) *min = min_;
    if (size != nullptr) *size = size_;
}

/*
 * Implements cameras that carry a distance band and clipping planes, and the manager that lists
 * them. A camera creates its engine object when constructed, joins the manager in Initialize and
 * follows its node through OnNodeMoved. Both visibility tests end in Visible, which works in the
 * node's frame. Save and Load walk the same fields in the same order, base part first, so a change
 * to one needs the same change in the other. Destruction can start from the camera or from the
 * manager, and Remove is written to cope with both.
 */
#include "scene/camera.h"

#include "foundation/plugin_mng.h"
#include "foundation/wfile_base.h"
#include "scene/scene_classes.h"
#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/field_watch.h"
#include "shell/wnode.h"

namespace {

// Writes the values one after the other; false when the file took fewer bytes.
bool WriteFloats(WFileBase& file, const float* values, int count) {
    const int32_t bytes = static_cast<int32_t>(sizeof(float)) * count;
    return file.Write(values, bytes) == bytes;
}

// Reads count floats into a scratch copy first, so that a short read leaves the
// values as they were.
bool ReadFloats(WFileBase& file, float* values, int count) {
    float scratch[16];
    const int32_t bytes = static_cast<int32_t>(sizeof(float)) * count;
    // The count is checked before the read, since a larger one would overrun the scratch array; a
    // matrix with its 16 floats just fits.
    if (count > 16 || file.Read(scratch, bytes) != bytes) return false;
    for (int i = 0; i < count; ++i)
        values[i] = scratch[i];
    return true;
}

}  // namespace

// ---- WCamera ----

WCamera::~WCamera() {
    delete[] parameters_;
    parameters_ = nullptr;
}

int WCamera::Save(WFileBase& file) {
    WNodeObject::Save(file);
    // Slot 0 of the block is not saved, so slots 1 to 5 land in saved[0] to saved[4], 20 bytes in
    // all.
    int32_t saved[kParameterCount - 1] = {};
    if (parameters_ != nullptr) {
        for (int i = 1; i < kParameterCount; ++i)
            saved[i - 1] = parameters_[i];
    }
    file.Write(saved, static_cast<int32_t>(sizeof(saved)));
    return 0;
}

int WCamera::Load(WFileBase& file) {
    WNodeObject::Load(file);
    int32_t loaded[kParameterCount - 1] = {};
    // The five values are read even without a block, so that the file stands at the right place
    // for the derived camera's data.
    if (file.Read(loaded, static_cast<int32_t>(sizeof(loaded))) != sizeof(loaded)) return 1;
    if (parameters_ != nullptr) {
        for (int i = 1; i < kParameterCount; ++i)
            parameters_[i] = loaded[i - 1];
    }
    return 0;
}

// ---- ACamera ----

int ACamera::FirstFieldIndex = -1;

ACamera::ACamera() {
    EngineCreateRecord record;
    record.objectType = kEngineObjectType;
    record.flags = kEngineObjectFlags;
    engineObject_ = CreateEngineObject(&record);
    record.ReleaseBuffers();
    // The three fields must be registered one after the other in this order: OnFieldChanged takes
    // FirstFieldIndex and the next two indices as the camera's own. With a first index of 7 these
    // are 7, 8 and 9.
    FirstFieldIndex = RegisterField(kFieldFloat, &first_, kDefaultRate);
    RegisterField(kFieldFloat, &near_, kDefaultRate);
    RegisterField(kFieldFloat, &far_, kDefaultRate);
}

ACamera::~ACamera() {
    if (engineObject_ != 0 && FrameworkServer != nullptr)
        FrameworkServer->RemoveObject(engineObject_);
    engineObject_ = 0;
    // Passes false because this object is already being destroyed. When the manager itself started
    // the deletion, the camera is off the list by now and the call does nothing.
    if (TheCameraMng != nullptr) TheCameraMng->Remove(this, false);
}

int ACamera::Save(WFileBase& file) {
    WCamera::Save(file);
    const float params[3] = {first_, near_, far_};
    WriteFloats(file, params, 3);
    for (const Matrix4& matrix : matrices_)
        WriteFloats(file, matrix.m, 16);
    for (const Vec4& plane : planes_) {
        const float values[4] = {plane.x, plane.y, plane.z, plane.w};
        WriteFloats(file, values, 4);
    }
    return 0;
}

int ACamera::Load(WFileBase& file) {
    if (WCamera::Load(file) != 0) return 1;
    float params[3] = {first_, near_, far_};
    // The three parameters change together or not at all. Each matrix and plane below is likewise
    // replaced whole, so a file that ends early leaves new values up to that point and old ones
    // after it.
    if (!ReadFloats(file, params, 3)) return 1;
    first_ = params[0];
    near_ = params[1];
    far_ = params[2];
    for (Matrix4& matrix : matrices_) {
        if (!ReadFloats(file, matrix.m, 16)) return 1;
    }
    for (Vec4& plane : planes_) {
        float values[4];
        if (!ReadFloats(file, values, 4)) return 1;
        plane = Vec4(values[0], values[1], values[2], values[3]);
    }
    return 0;
}

int ACamera::Initialize() {
    if (TheCameraMng != nullptr) TheCameraMng->Add(this);
    started_ = true;
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

int ACamera::OnFieldChanged(int index) {
    const int result = WCamera::OnFieldChanged(index);
    // SetParams is virtual; here it only stores the values back into themselves, but an override
    // is told of the change this way.
    if (FirstFieldIndex >= 0 && index >= FirstFieldIndex && index < FirstFieldIndex + 3)
        SetParams(first_, near_, far_);
    return result;
}

void ACamera::OnNodeMoved(int kind) {
    (void)kind;
    if (Node() == nullptr) return;
    SetEngineObjectTransform(engineObject_, NodeWorldMatrix());
}

ACamera* ACamera::Clone() {
    if (TheCameraMng == nullptr) return nullptr;
    ACamera* camera = TheCameraMng->CreateCamera(nullptr, nullptr);
    // Only the three parameters are carried over; the matrices and planes of the new camera stay
    // as constructed.
    if (camera != nullptr) camera->SetParams(first_, near_, far_);
    return camera;
}

void ACamera::SetParams(float first, float nearDistance, float farDistance) {
    first_ = first;
    near_ = nearDistance;
    far_ = farDistance;
}

void ACamera::MakeCurrent() {
    if (TheCameraMng != nullptr) TheCameraMng->SetCurrent(this);
}

int32_t ACamera::IsPointVisible(const Vec3& point) const {
    return Visible(point, 0.0f);
}

int32_t ACamera::IsSphereVisible(const Vec3& centre, float radius) const {
    return Visible(centre, radius);
}

// Compares squared distances, which spares the root: a point at (3, 4, 0) in the node's frame
// gives 25 and fails a near distance of 6, whose square is 36. The slack widens the planes only,
// not the band: with plane (0, 0, 1) and z = 2, a point is rejected but a sphere of radius 3
// passes. The plane's w plays no part.
int32_t ACamera::Visible(const Vec3& point, float planeSlack) const {
    const Vec4 q = NodeWorldMatrix().InverseTransformPoint(point);
    const float d2 = q.x * q.x + q.y * q.y + q.z * q.z;
    if (d2 < near_ * near_ || d2 > far_ * far_) return 0;
    for (const Vec4& plane : planes_) {
        if (q.x * plane.x + q.y * plane.y + q.z * plane.z > planeSlack) return 0;
    }
    return 1;
}

Matrix4 ACamera::NodeWorldMatrix() const {
    if (const WNode* node = dynamic_cast<const WNode*>(Node())) return node->WorldMatrix();
    Matrix4 identity;
    identity.SetScaledIdentity(1.0f);
    return identity;
}

Vec3 ACamera::NodePosition() const {
    const Matrix4 world = NodeWorldMatrix();
    // Row 3 of the world matrix holds the translation.
    return Vec3(world.At(3, 0), world.At(3, 1), world.At(3, 2));
}

// ---- WCameraMng ----

WCameraMng::~WCameraMng() {
    cameras_.Release();
}

int WCameraMng::Add(ACamera* camera) {
    if (camera == nullptr) return -1;
    // Together with Remove this keeps the default camera non-null for as long as the list holds a
    // camera.
    if (default_ == nullptr) default_ = camera;
    const int index = cameras_.IndexOf(camera);
    if (index >= 0) return index;
    cameras_.Add(camera);
    return cameras_.Count() - 1;
}

ACamera* WCameraMng::FindByName(const Symbol& name) const {
    for (ACamera* camera : cameras_) {
        // A camera without a node casts to null and is passed over.
        const WNode* node = dynamic_cast<const WNode*>(camera->Node());
        if (node != nullptr && node->Name() == name) return camera;
    }
    return nullptr;
}

int WCameraMng::IndexOf(const ACamera* camera) const {
    for (int i = 0; i < cameras_.Count(); ++i) {
        if (cameras_[i] == camera) return i;
    }
    return -1;
}

void WCameraMng::RemoveAll() {
    // Each pass takes off the camera in slot 0, so the list shrinks by one every time and the loop
    // ends.
    while (!cameras_.IsEmpty())
        Remove(cameras_[0], true);
}

void WCameraMng::Remove(ACamera* camera, bool deleteCamera) {
    const int index = IndexOf(camera);
    if (index < 0) return;
    cameras_.RemoveSwapLast(index);
    // The default is settled before the current camera, which may fall back on it. With A, B, C
    // listed and A both default and current, removing A leaves C, B, and C takes over both roles.
    if (camera == default_) default_ = cameras_.IsEmpty() ? nullptr : cameras_[0];
    if (camera == current_) current_ = default_;
    // Deleting comes last, because the camera's destructor calls Remove again and must find itself
    // no longer listed.
    if (deleteCamera) delete camera;
}

ACamera* WCameraMng::GetAt(int index) const {
    return index >= 0 && index < cameras_.Count() ? cameras_[index] : nullptr;
}

// ---- ACameraMng ----

ACameraMng::~ACameraMng() {
    // Has to happen here, while the list is still filled: the base destructor releases the list
    // without deleting the cameras one by one.
    RemoveAll();
}

ACamera* ACameraMng::CreateCamera(WNodeBase* owner, const char* className) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin(
        className != nullptr ? className : kDefaultClass, kPluginName);
    if (object == nullptr) return nullptr;
    ACamera* camera = dynamic_cast<ACamera*>(object);
    // The registry can make an object that is not a camera; nobody else has received it yet, so it
    // is deleted here.
    if (camera == nullptr) {
        delete object;
        return nullptr;
    }
    // The camera is attached before Initialize, so an override of Initialize can already work with
    // the node.
    if (owner != nullptr) owner->AttachObject(camera);
    camera->Initialize();
    return camera;
}

#pragma once
// Cameras and the camera manager.
//
// A camera (ACamera over the engine-independent WCamera) is a placed object with an
// engine object of its own, a distance band (near 0 to far 10000 at first), three
// stored matrices and four planes (all zero: nothing computes them, so they let
// every point pass), and two visibility tests that other placed objects run against
// the current camera. It is made through the class registry as "ACamera" with the
// plug-in name "CameraPlugin".
//
// The camera manager (ACameraMng over WCameraMng, the global TheCameraMng of
// scene_classes.h) lists the cameras, keeps a default and a current camera, makes
// cameras by class name and finds them by their node's name.
//
// Readers of the current camera (model instance fades, the sky cube, visibility
// objects, vegetation areas): TheCameraMng->GetCurrent() answers it (null when there
// is none or no manager); ACamera::NodePosition() answers where its node is in the
// world, and IsPointVisible / IsSphereVisible test against it.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/matrix4.h"
#include "foundation/symbol.h"
#include "foundation/vec3.h"
#include "foundation/vec4.h"
#include "platform/engine/api/engine_types.h"
#include "shell/wnode_object.h"

// The type code of cameras (GetTypeCode), shared with start positions.
inline constexpr int kTypeCamera = 4;

// The engine-independent camera: a node object with an optional parameter block of
// six 32-bit values (owned; absent in every ACamera), of which the last five are
// saved and restored.
class WCamera : public WNodeObject {
public:
    static constexpr int kParameterCount = 6;

    WCamera() = default;
    // Frees the parameter block.
    ~WCamera() override;

    // The node object's part, then five 32-bit values: the block's last five, or
    // zeros without a block (so that every camera's base part has the same size).
    int Save(WFileBase& file) override;
    // Reads the same; the five values go into the block when there is one. 1 when
    // the file ends early (what was read is kept), else 0.
    int Load(WFileBase& file) override;

    bool HasParameterBlock() const { return parameters_ != nullptr; }

private:
    int32_t* parameters_ = nullptr;
};

class ACamera : public WCamera {
public:
    // The engine object's creation record: object type and flags.
    static constexpr uint16_t kEngineObjectType = 5;
    static constexpr uint32_t kEngineObjectFlags = 0x10200001;
    static constexpr float kDefaultFar = 10000.0f;

    // The field index of the first parameter; near and far follow it. The same for
    // every camera (-1 until a camera is made).
    static int FirstFieldIndex;

    // Creates the engine object (at the origin, unscaled, unturned) and registers
    // the first parameter, near and far as replicated floats.
    ACamera();
    // Removes the engine object, leaves the camera manager (without being deleted
    // there), then the base destruction.
    ~ACamera() override;

    // The base part, then the first parameter, near and far (4 bytes each), the three
    // matrices (64 bytes each) and the four planes (16 bytes each).
    int Save(WFileBase& file) override;
    // Reads the same in the same order; 1 when the file ends early (the values read
    // so far are kept), else 0.
    int Load(WFileBase& file) override;
    // Reads no property: joins the camera manager, marks itself started and registers
    // with the distribution manager. 0.
    int Initialize() override;
    // The node object's handling, then, for the three camera fields, SetParams with
    // the current values.
    int OnFieldChanged(int index) override;
    int GetTypeCode() const override { return kTypeCamera; }
    // Moves and turns the engine object to the node's world matrix.
    void OnNodeMoved(int kind) override;

    // A new camera made by the camera manager (no node, default class) with this
    // camera's three values; it is listed but hangs on no node. Null without a
    // manager or when none can be made.
    virtual ACamera* Clone();
    // The placed family's engine object query: a camera answers none (0); its own
    // engine object is CameraObject().
    virtual EngineHandle GetEngineObject() const { return 0; }
    virtual void SetParams(float first, float nearDistance, float farDistance);
    // Becomes the camera manager's current camera.
    virtual void MakeCurrent();
    virtual Matrix4 GetThirdMatrix() const { return matrices_[2]; }
    virtual Matrix4 GetFirstMatrix() const { return matrices_[0]; }
    // 1 when the point, taken into the node's frame, lies within the distance band
    // (bounds included) and on the inner side (dot <= 0) of every plane; else 0.
    virtual int32_t IsPointVisible(const Vec3& point) const;
    // The same with the distance test on the centre alone and a plane letting the
    // sphere pass up to its radius (dot <= radius).
    virtual int32_t IsSphereVisible(const Vec3& centre, float radius) const;

    float FirstParam() const { return first_; }
    float NearDistance() const { return near_; }
    float FarDistance() const { return far_; }
    EngineHandle CameraObject() const { return engineObject_; }
    bool IsStarted() const { return started_; }
    // The node's world matrix; the identity while the camera hangs on no node.
    Matrix4 NodeWorldMatrix() const;
    // The node's world position; the origin while the camera hangs on no node.
    Vec3 NodePosition() const;

private:
    int32_t Visible(const Vec3& point, float planeSlack) const;

    float first_ = 0.0f;
    float near_ = 0.0f;
    float far_ = kDefaultFar;
    Matrix4 matrices_[3];
    Vec4 planes_[4];
    EngineHandle engineObject_ = 0;
    bool started_ = false;
};

// The list of cameras (growth 2n + 1, last-into-slot removal), the default camera
// (the first one added while there was none, until it is removed) and the current
// one (set by ACamera::MakeCurrent; the default after the current one is removed).
class WCameraMng {
public:
    WCameraMng() = default;
    virtual ~WCameraMng();
    WCameraMng(const WCameraMng&) = delete;
    WCameraMng& operator=(const WCameraMng&) = delete;

    // Lists the camera (it becomes the default when there is none); a camera already
    // listed keeps its index. Its index; -1 for null.
    int Add(ACamera* camera);
    // The first camera whose node's name is the name (same symbol table and id);
    // null when none.
    ACamera* FindByName(const Symbol& name) const;
    // The camera's index; -1 when it is not listed.
    int IndexOf(const ACamera* camera) const;
    // Removes (and deletes) the first camera until none is left.
    void RemoveAll();
    // Takes the camera off the list (the last one moves into its place); a removed
    // default becomes the first listed camera (or null) and a removed current camera
    // becomes the default after that; deletes it when asked. Nothing for a camera
    // that is not listed.
    void Remove(ACamera* camera, bool deleteCamera);

    ACamera* GetCurrent() const { return current_; }
    ACamera* GetDefault() const { return default_; }
    void SetCurrent(ACamera* camera) { current_ = camera; }
    int GetCount() const { return cameras_.Count(); }
    ACamera* GetAt(int index) const;

private:
    DynArray<ACamera*> cameras_;
    ACamera* current_ = nullptr;
    ACamera* default_ = nullptr;
};

class ACameraMng : public WCameraMng {
public:
    // Name of the class made when CreateCamera is given none, and the plug-in name.
    static constexpr const char* kDefaultClass = "ACamera";
    static constexpr const char* kPluginName = "CameraPlugin";

    ACameraMng() = default;
    // Removes and deletes every camera.
    ~ACameraMng() override;

    // Makes a camera of the class (the default class for null) through the class
    // registry; hangs it on the owner node when one is given, then initialises it,
    // which lists it in the camera manager. Null when the registry makes no camera.
    virtual ACamera* CreateCamera(WNodeBase* owner, const char* className);
};

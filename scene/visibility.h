#pragma once
// Visibility volumes and decals, both kept in world lists that the world reset
// empties (TheVisibilityList, TheDecalList of scene_classes.h).
//
// A visibility volume (AVisibility) is a placed sphere at its node that shows the
// node's subtree while the current camera can see it and hides it otherwise; its
// frame step is AVisibility::Update, which nothing in the module calls. A decal
// (ADecal) is a placed projected texture whose engine object follows its node
// through a local transform. Placed, both only join their lists; the radius, the
// local transform and the engine objects are handed to them by whoever sets them up.
// Registered as "AVisibility"/"VisibilityPlugin" and "ADecal"/"DecalPlugin"; neither
// replicates fields.

#include <cstdint>

#include "foundation/matrix4.h"
#include "foundation/symbol.h"
#include "platform/engine/api/engine_types.h"
#include "scene/scene_classes.h"
#include "shell/wnode_object.h"

class ACamera;

class WVisibility : public WNodeObject {
public:
    WVisibility() = default;
    // Leaves the visibility list (without being deleted there).
    ~WVisibility() override;

    // Joins the visibility list (once). 0.
    int Initialize() override;
    int GetTypeCode() const override { return kTypeVisibility; }
};

class AVisibility : public WVisibility {
public:
    AVisibility() = default;
    ~AVisibility() override = default;

    // Moves and turns the engine object (when there is one) to the node's world
    // matrix.
    void OnNodeMoved(int kind) override;
    // 1 when the second id (the state word) is not 0 and the camera sees the sphere
    // of this radius at the node's world position; else 0.
    virtual int32_t IsVisibleFrom(const ACamera& camera) const;
    virtual int32_t Query() const { return 1; }
    // The frame step: with a shown parent node and a current camera, shows the
    // node's subtree when the volume came into view and hides it when it went out of
    // view; then keeps the result and clears the state word.
    virtual void Update();
    virtual void OnEntered() {}
    virtual void OnLeft() {}
    virtual void Notify(int32_t value) { (void)value; }
    virtual float GetRadius() const { return radius_; }

    void SetRadius(float radius) { radius_ = radius; }
    int32_t LastResult() const { return lastResult_; }
    EngineHandle EngineObject() const { return engineObject_; }
    void SetEngineObject(EngineHandle object) { engineObject_ = object; }

private:
    int32_t lastResult_ = 0;
    float radius_ = 0.0f;
    EngineHandle engineObject_ = 0;
};

class WDecal : public WNodeObject {
public:
    WDecal() = default;
    // Leaves the decal list (without being deleted there).
    ~WDecal() override;

    // Joins the decal list (once). 0.
    int Initialize() override;
    int GetTypeCode() const override { return kTypeEffect; }

private:
    Symbol name_;
};

class ADecal : public WDecal {
public:
    ADecal();
    // Removes its engine object first, when it has one.
    ~ADecal() override;

    // Without an engine object nothing; else the engine object's transform becomes
    // the local transform carried into the node's world frame.
    void OnNodeMoved(int kind) override;
    virtual int32_t Query() const { return 0; }

    // The decal's engine object, owned from now on (removed when the decal goes).
    void SetEngineObject(EngineHandle object) { engineObject_ = object; }
    EngineHandle EngineObject() const { return engineObject_; }
    void SetLocalTransform(const Matrix4& local) { local_ = local; }
    const Matrix4& LocalTransform() const { return local_; }
    // The local transform's rows turned by the world rotation, the last one as a
    // point moved by the world translation.
    static Matrix4 Compose(const Matrix4& local, const Matrix4& world);

private:
    Matrix4 local_;
    int32_t words_[4] = {0, 0, 0, 0};
    int32_t indices_[2] = {-1, -1};
    EngineHandle engineObject_ = 0;
};

#pragma once
// Colliders and the collider manager.
//
// A collider (WCollider; the shapes AColliderSphere, AColliderBox and
// AColliderCylinder) is an invisible engine physics object that follows its scene
// node and stands for it in the engine's moves and segment queries. Colliders belong
// to groups (an int32 group id): moves and queries can be limited to some groups
// (the include list of a ColliderHit) or skip others (its exclude list). Engine
// objects that are no collider, and the world's static geometry, count as the group
// "wrld".
//
// The collider manager (AColliderMng over WColliderMng, the global TheColliderMng of
// scene_classes.h) owns the list of colliders, maps engine object handles back to
// colliders and brushes, runs segment queries through the engine with the group
// filter and finds the colliders within a sphere. The shapes are made through the
// class registry with the plug-in name "ColliderPlugin".

#include <cstdint>
#include <map>

#include "foundation/dynarray.h"
#include "foundation/vec4.h"
#include "platform/engine/api/engine_types.h"
#include "scene/list_removal.h"
#include "shell/wnode_object.h"

class WCollider;

// The type code of colliders (GetTypeCode).
inline constexpr int kTypeCollider = 6;
// The group of the world's geometry and of engine objects that are no collider: the
// characters "wrld" packed with the first one in the highest byte.
inline constexpr int32_t kWorldGroup = 0x77726C64;

// A group id from its text: a text starting with a decimal digit whose leading
// number is below 100000 gives that number ("7up" gives 7); otherwise a text of at
// most 4 characters gives them packed with the first in the highest byte and unused
// low bytes 0 ("ab" gives 0x61620000); anything else (and null) gives 0.
int32_t ColliderGroupFromText(const char* text);

// What a collider move or a segment query found. The caller sets kind (usually 0),
// the group lists and the polygon request before the call.
struct ColliderHit {
    // Kinds.
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kCollider = 1;
    // World geometry, an object that is no collider, or a blocked move.
    static constexpr int32_t kBlocked = 2;

    ColliderHit() = default;
    ~ColliderHit();
    ColliderHit(const ColliderHit&) = delete;
    ColliderHit& operator=(const ColliderHit&) = delete;

    // Whether a group passes the lists: the include list is empty or holds it, and
    // the exclude list does not.
    bool PassesGroup(int32_t group) const;
    // Every field back to its default, as a new hit has it; the group lists keep
    // their storage, so that a hit reused for many queries allocates nothing.
    void Reset();

    int32_t kind = kNothing;
    float distance = 0.0f;
    Vec4 point;
    // Normal x, y, z and the plane's distance.
    Vec4 plane;
    // Where a blocked move stopped.
    Vec4 stop;
    WNodeBase* node = nullptr;
    WCollider* collider = nullptr;
    DynArray<int32_t> include;
    DynArray<int32_t> exclude;
    // A request below 0 asks for no polygon.
    int32_t polygonRequest = -1;
    uint32_t polygon = 0;
    // The engine object that was hit (0 for the world's geometry).
    EngineHandle hitObject = 0;
    uint32_t surface = 0;
    uint32_t surface2 = 0;
    int32_t extra = -1;
};

// The base of the three shapes. Bit 0 of the node object's state word (its second
// id) switches collision off.
class WCollider : public WNodeObject {
public:
    // Shape kinds (GetShapeKind, AColliderMng::CreateCollider).
    static constexpr int kShapeBox = 0;
    static constexpr int kShapeSphere = 1;
    static constexpr int kShapeCylinder = 2;
    // The engine object's creation record: object type and flags.
    static constexpr uint16_t kEngineObjectType = 0;
    static constexpr uint32_t kEngineObjectFlags = 0x12001;
    // Engine flags (flag set 0) of an active collider and of a positive step height.
    static constexpr uint32_t kActiveFlagA = 0x2000;
    static constexpr uint32_t kActiveFlagB = 0x1000;
    static constexpr uint32_t kStepFlags = 0x60000;

    // The field index of each shape's first dimension, the same for the three shapes
    // (-1 until a collider is made).
    static int DimensionFieldIndex;

    // What the engine reports about the collision that stopped a move: copied into the
    // current move's hit when the mover is the moving collider's engine object.
    using CollisionReport = void (*)(EngineHandle mover, const CollisionInfo& collision,
                                     void* userData);
    static void SharedCollisionReport(EngineHandle mover, const CollisionInfo& collision,
                                      void* userData);

    WCollider() = default;
    // Leaves the handle map, removes its engine object, leaves the manager's list
    // (without being deleted there).
    ~WCollider() override;

    // The property reading every shape shares: joins the manager's list and sets the
    // flag word to 1. The shapes go on from there.
    int Initialize() override;
    int GetTypeCode() const override { return kTypeCollider; }
    // The engine object takes the node's world matrix.
    void OnNodeMoved(int kind) override;

    // A new collider of the same shape and size (made through the class registry);
    // null when none can be made.
    virtual WCollider* CreateShape() const = 0;
    virtual EngineHandle GetEngineObject() const { return engineObject_; }
    // MoveBy(position - the node's world position, hit).
    virtual ColliderHit& MoveTo(const Vec4& position, ColliderHit& hit);
    // Moves the engine object by delta through the engine with the group filter. A
    // move that stops short (any coordinate 1e-5 or more off the target) makes hit
    // kind 2 with the stop position and the distance moved; an exact move leaves hit
    // as it was.
    virtual ColliderHit& MoveBy(const Vec4& delta, ColliderHit& hit);
    virtual int GetShapeKind() const = 0;
    // On clears state bit 0 and sets the engine's active flags; off does the reverse.
    virtual void SetActive(bool on);
    virtual bool IsActive() const { return (SecondId() & 1) == 0; }
    // A new value is stored and sets (value > 0) or clears the engine's step flags.
    virtual void SetStepHeight(float value);
    virtual float GetStepHeight() const { return stepHeight_; }

    int32_t GroupId() const { return groupId_; }
    void SetGroupId(int32_t group) { groupId_ = group; }
    // The game object that made the collider for itself (a world object's model
    // part), so that a segment hit leads back to it; not owned, null by default.
    void* Owner() const { return owner_; }
    void SetOwner(void* owner) { owner_ = owner; }
    int32_t OtherId() const { return otherId_; }
    CollisionReport Report() const { return report_; }

protected:
    // Registers the group id and the second id (after the shape's dimensions).
    void RegisterIds();
    // Creates an engine object (type 0, the collider flags and the second flag word),
    // sets its friction to 0 and enters it into the manager's handle map. The handle,
    // 0 when the engine refuses.
    EngineHandle CreateBody(uint32_t flags2);
    // Takes the engine object out of the handle map and removes it from the engine.
    void DropBody();
    // Sets the engine object's half extents; nothing without an engine object.
    void SetDims(float x, float y, float z);
    // Reads "groupid" (a string) into the group id when present.
    void ReadGroupId();
    // The node's world position (the origin without a node).
    Vec4 NodePosition() const;
    // The node tells its objects that it moved (kind 1).
    void NotifyNodeMoved();

    EngineHandle engineObject_ = 0;

private:
    int32_t groupId_ = 0;
    int32_t otherId_ = 0;
    void* owner_ = nullptr;
    CollisionReport report_ = &SharedCollisionReport;
    float stepHeight_ = 0.0f;
};

class AColliderSphere : public WCollider {
public:
    AColliderSphere();
    // The shared part; in game mode "radius" (default 10) and "groupid"; registers
    // with the distribution manager.
    int Initialize() override;
    int OnFieldChanged(int index) override;
    void Start() override { SetRadius(radius_); }
    void SetNode(WNodeBase* node) override;
    WCollider* CreateShape() const override;
    int GetShapeKind() const override { return kShapeSphere; }

    // Stores the radius; the engine dimensions become (r, r, r).
    virtual void SetRadius(float r);
    virtual float GetRadius() const { return radius_; }

private:
    float radius_ = 1.0f;
};

class AColliderBox : public WCollider {
public:
    AColliderBox();
    // The shared part; in game mode the size from "sizex", "sizey", "sizez" when
    // "sizex" is there (applied by Start) and "groupid"; registers with the
    // distribution manager.
    int Initialize() override;
    int OnFieldChanged(int index) override;
    void Start() override { SetSize(size_); }
    void SetNode(WNodeBase* node) override;
    WCollider* CreateShape() const override;
    int GetShapeKind() const override { return kShapeBox; }

    // Stores the half extents; they become the engine dimensions.
    virtual void SetSize(const Vec4& size);
    virtual Vec4 GetSize() const { return size_; }

private:
    Vec4 size_{1.0f, 1.0f, 1.0f, 1.0f};
};

class AColliderCylinder : public WCollider {
public:
    static constexpr uint32_t kEngineObjectFlags2 = 8;

    AColliderCylinder();
    // The shared part, then the distribution manager; no property of its own.
    int Initialize() override;
    int OnFieldChanged(int index) override;
    void Start() override;
    // Hangs on the node and replaces its engine object by a new one (the first one
    // leaves the handle map and the engine), sized and active, placed at the node.
    void SetNode(WNodeBase* node) override;
    WCollider* CreateShape() const override;
    int GetShapeKind() const override { return kShapeCylinder; }

    // The engine dimensions become (r, height, r), or (radius, h, radius).
    virtual void SetRadius(float r);
    virtual float GetRadius() const { return radius_; }
    virtual void SetHeight(float h);
    virtual float GetHeight() const { return height_; }

private:
    float radius_ = 1.0f;
    float height_ = 1.0f;
};

// The list of colliders, owned: RemoveAll deletes them.
class WColliderMng {
public:
    WColliderMng() = default;
    // Deletes every collider.
    virtual ~WColliderMng();
    WColliderMng(const WColliderMng&) = delete;
    WColliderMng& operator=(const WColliderMng&) = delete;

    // Appends the collider unless it is listed.
    virtual void Add(WCollider* collider);
    // Takes the collider off the list (the last one takes its place), not deleting it.
    virtual void Remove(WCollider* collider);
    // The first collider whose node carries the name; null when none.
    virtual WCollider* FindByName(const char* name) const;
    // Deletes the first collider until none is left.
    virtual void RemoveAll();
    // The per-frame step: nothing.
    virtual void Update() {}

    int GetCount() const { return colliders_.Count(); }
    WCollider* GetAt(int index) const;

protected:
    PositionedList<WCollider> colliders_;
};

class AColliderMng : public WColliderMng {
public:
    static constexpr const char* kPluginName = "ColliderPlugin";

    AColliderMng() = default;
    ~AColliderMng() override;

    // Makes the shape of the kind (0 box, 1 sphere, 2 cylinder) through the class
    // registry, hangs it on the node when one is given and reads its properties; null
    // for another kind or when none can be made.
    virtual WCollider* CreateCollider(int kind, WNodeBase* node);
    // Casts the segment through the engine with the group filter of hit's lists. A
    // hit fills point, plane, distance, the hit object and kind (1 for a collider,
    // with its node; 2 for world geometry or another object, with a brush's node when
    // a brush owns that object), and for kind 2 the polygon and surface when asked.
    // Without a hit kind stays as it was and node becomes null.
    virtual ColliderHit& TestSegment(const Vec4& from, const Vec4& to, ColliderHit& hit);
    // Appends every listed collider whose node lies within the radius of the centre
    // (boundary included); answers out's count.
    virtual int FindInSphere(const Vec4& centre, float radius, DynArray<WCollider*>& out) const;
    void SetFlag() { flag_ = 1; }
    // The game shell clears the manager's flag when a world has started.
    void ClearFlag() { flag_ = 0; }
    int32_t Flag() const { return flag_; }
    // The collider whose engine object this is; null when none.
    virtual WCollider* FindByEngineObject(EngineHandle handle) const;
    // Brushes: their engine object maps to the brush; a handle listed already stays.
    virtual void AddBrush(WNodeObject* brush, EngineHandle handle);
    virtual void RemoveBrush(EngineHandle handle);
    // The node of the brush with that engine object; null when none.
    virtual WNodeBase* FindBrushNode(EngineHandle handle) const;

    // The handle map: a collider's engine object (handle 0 is never entered).
    void AddCollider(WCollider* collider, EngineHandle handle);
    void RemoveCollider(EngineHandle handle);
    // Every handle that maps to the collider (for checks).
    int CountHandlesOf(const WCollider* collider) const;

private:
    std::map<EngineHandle, WCollider*> handles_;
    std::map<EngineHandle, WNodeObject*> brushes_;
    int32_t flag_ = 0;
};

#pragma once
// ModelPart: the engine side of a world object's model part (TLTOModel,
// script/script_model_part.h). Shown, it makes the object's scene node (named
// after the object's visual name) with the child node "Pivot", which carries a
// model instance of the definition's model file and the definition's
// collider; once per frame it brings the node to the stored placement, turns
// and moves it, keeps a "grounded" object on the floor with a downward probe
// ray, and places the pivot at the definition's pivot or the selected anchor.
// It also owns the object's effects: per effect an EffectSlot (what the model
// keeps) and a VisualInstance (what the clients are told), run and changed by
// the "FX" command; "VISUAL" shows and hides definition layers and styles.
//
// Hidden (Release), the node goes with everything hung on it: the pivot, the
// instance, the colliders and the socket nodes; the model resource, which the
// part owns alone, is deleted; the published effects are withdrawn from the
// clients. Position, rotation, scale and the effect slots stay, so the object
// shows again where it was.
//
// A grounded move that finds no floor within the probe, a floor steeper than
// surfLimit, or (with headroomTest) no room above the floor is refused and
// sets worldCollision (ScriptModelPart), which the script host's next logic
// pass clears and turns into the event "ON" with the value of the script
// variable "cbCollisionWorld".

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/matrix4.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "script/script_model_part.h"
#include "world/model_definition.h"
#include "world/resource_paths.h"
#include "world/visual_instance.h"

class AColliderBox;
class AColliderSphere;
class AModel;
class AModelInstance;
class ANode;
class WNode;

// What TLTOModel::Create receives: the visual name (the rest is not read).
struct ModelCreateArgs {
    SharedString name;
    AtomArray atoms;
    int32_t first = -1;
    int32_t second = -1;
};

// The model's own state of one effect.
struct EffectSlot {
    // Scale mask bits: the three axes and the position follow the model scale.
    static constexpr int32_t kScaleAxisX = 1;
    static constexpr int32_t kScaleAxisY = 2;
    static constexpr int32_t kScaleAxisZ = 4;
    static constexpr int32_t kScalePosition = 8;

    // The effect's name in the variant's "Effects", or the "FX" key that made it.
    Atom key;
    // The spot text as written: an object path with a socket, resolved at "run".
    SharedString spot;
    Vec3 position;
    Vec3 axisX;
    Vec3 axisY;
    Vec3 axisZ;
    AtomArray flagWords;
    int32_t scaleMask = 0;
};

class ModelPart : public TLTOModel {
public:
    ModelPart();
    // Release, then the effect slots and instances go.
    ~ModelPart() override;
    ModelPart(const ModelPart&) = delete;
    ModelPart& operator=(const ModelPart&) = delete;

    // ---- ScriptModelPart
    bool HasEngineObject() const override { return node_ != nullptr; }
    void CreateEngineObject(const SharedString& name) override;
    void ReleaseEngineObject() override { Release(); }
    void StartAutorunEffects() override;
    void SelectAnchor(Atom anchor) override;

    // ---- the engine side
    // Builds the nodes, the collider and (Init) the model; nothing when the
    // object is shown already.
    virtual void Create(const ModelCreateArgs& args);
    // Binds the model resource and instance of the description.
    virtual void Init(const SharedString& name, const ResolvedModel& description);
    virtual void Release();
    int32_t Update() override;
    void SetScale(const Vec3& scale) override;
    // Hangs the object's node under the node (null: back under the scene
    // root). Refused, with a line in the main log, for the object's own node
    // or a node below it, which would make the node its own ancestor.
    void SetParentNode(WNode* node) override;
    // The scene node of the definition's socket of that name; null without
    // instance or pivot, for an unknown socket or when no node has its name.
    WNode* FindNode(Atom socket) const override;
    // The world matrix of the node applied to the scaled access spot; the
    // scaled spot itself without node.
    Vec3 GetAccessPoint() const override;
    // Hands the list to the owner's command list (WorldProxy::RunCommandList);
    // nothing without owner.
    void RunOwnerCommands(const AtomArray& list);

    // ---- visual commands, sockets and effects
    bool RunVisualCommand(Atom word, Atom subWord, const TypedValueArray& arguments) override;
    void ShowLayer(Atom layer, bool show);
    void ShowStyle(Atom style, bool show);
    void InitEffectSlot(VisualInstance& instance, EffectSlot& slot);
    void StartEffect(VisualInstance& instance, EffectSlot& slot);
    // The slot's axes and position into the instance, each scaled unless the
    // slot's scale mask leaves it out.
    void PlaceFromSlot(VisualInstance& instance, const EffectSlot& slot);
    // The socket address of a spot text (an object path with a socket).
    SharedString ResolveSpot(const SharedString& text);
    // The node's name, with "@" and the socket's scene node name for kind
    // "socket" (also when the kind is -1 and a name is given).
    SharedString GetSocketAddress(Atom kind, Atom name, int32_t number) const override;

    // ---- state
    ANode* Node() const { return node_; }
    ANode* Pivot() const { return pivot_; }
    AModel* Model() const { return model_; }
    AModelInstance* Instance() const { return instance_; }
    AColliderSphere* SphereCollider() const { return sphere_; }
    AColliderBox* BoxCollider() const { return box_; }
    WNode* ParentNode() const { return parentNode_; }
    Atom VisualName() const { return visualName_; }
    Atom Anchor() const { return anchor_; }
    float FloorOffset() const { return floorOffset_; }
    const Vec3& Dims() const { return dims; }
    const SharedArray<EffectSlot, 1>& EffectSlots() const { return effectSlots_; }
    SharedArray<VisualInstance, 1>& VisualInstances() { return visualInstances_; }
    const AtomArray& SocketNames() const { return socketNames_; }

protected:
    // True while the node manager lists the node (a reset or the manager's end
    // takes the tree and its nodes with it).
    static bool IsListedNode(const ANode* node);

private:
    void RunEffectCommand(Atom key, const TypedValueArray& arguments);
    // The slot of the key, made from the variant's effect libraries when no
    // slot has it yet; -1 when neither knows the key.
    int32_t FindOrMakeEffectSlot(Atom key);
    // The grounded part of a move to target from the node's position; true
    // when the move is taken (target then holds the landing point).
    bool GroundMove(const Vec3& from, Vec3& target);
    // Forgets (and, while their managers still hold them, deletes) the nodes
    // and the model resource. Objects hung on the node or its sockets go back
    // under the scene root first: only what the part made goes with it.
    void DropEngineObjects();
    // Sets the node the part hangs on, keeping the list of hung parts: a part
    // is on it while it hangs on a node.
    void HangOn(WNode* node);
    void SetTextureSlot(int32_t slot, const SharedString& path);
    void SetRenderStyleSlot(int32_t slot, const SharedString& path);

    ANode* node_ = nullptr;
    ANode* pivot_ = nullptr;
    AModel* model_ = nullptr;
    AModelInstance* instance_ = nullptr;
    AColliderSphere* sphere_ = nullptr;
    AColliderBox* box_ = nullptr;
    Atom visualName_;
    SharedString modelName_;
    float floorOffset_ = 0.0f;
    Vec3 pivotOffset_{0.0f, 50.0f, 0.0f};
    Vec3 accessSpot_{0.0f, 0.0f, -50.0f};
    SharedArray<EffectSlot, 1> effectSlots_;
    SharedArray<VisualInstance, 1> visualInstances_;
    AtomArray socketNames_;
    AtomArray socketNodes_;
    SharedArray<ModelAnchor, 1> anchors_;
    WNode* parentNode_ = nullptr;
    Atom anchor_;
    Vec3 anchorOffset_;
    Vec3 anchorAngles_;
    // The pivot's matrix under the node as last worked out, from its offset,
    // angles and scale; `set` once the pivot was given it.
    struct PivotPlacement {
        Vec3 offset;
        Vec3 angles;
        Vec3 scale;
        Matrix4 transform;
        bool known = false;
        bool set = false;
    };
    PivotPlacement pivotPlacement_;
    // The last placement word Update read, and whether it is "grounded".
    Atom placementRead_;
    bool placementKnown_ = false;
    bool placementGrounded_ = false;
    // Where the part stands in the list of hung parts (-1: it hangs on no
    // node).
    int32_t hungAt_ = -1;
    // The order the parts were made in (later parts have larger serials).
    uint64_t serial_ = 0;
};

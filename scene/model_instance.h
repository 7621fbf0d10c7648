#pragma once
// Model instances: one placed model in the world, an engine model object made from a
// model resource (model.h) and hung on a scene node, with the state its clients need
// replicated to them. WModelInstance holds the engine-independent state and tables
// (attachments, node controls, hit boxes, fades, the motion controller it holds);
// AModelInstance, registered as ("AModelInstance", "ModelPlugin"), binds them to the
// engine. Instances are made through WModelMng::CreateInstance.
//
// Replicated fields, in this order after those of WNodeObject (all due at every send
// pass): engine object, scale (x, y, z), flags, model name, far fade begin, end and
// factor, near fade begin, end and factor, colour (r, g, b), alpha. The receiving
// side knows the model name and far fade begin by their offsets from the engine
// object's index (ModelEngineObjectField).
//
// Packets (after the packet header; a packet that ends early is ignored):
//   0  uint32 model point value, rotation (4 raw floats)   a node control's rotation
//   1  uint32 piece index, uint8 visible                     a piece shown or hidden
//   2  uint8 shown                                           Show (1) or Hide (0)

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/matrix4.h"
#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "platform/engine/api/engine_types.h"
#include "scene/model.h"
#include "shell/wnode_object.h"

class ANetMessage;
class WController;
class WNode;

// The field index of the engine object field (the same for every instance).
extern int ModelEngineObjectField;

// A scene node bound to a model point of the instance's model.
struct ModelAttachment {
    ModelPoint* point = nullptr;
    WNodeBase* node = nullptr;
};

// A per-node transform set from outside. The name is the point's, or the name asked
// for when the model has no such point (point null).
struct NodeControl {
    Matrix4 transform;
    ModelPoint* point = nullptr;
    Symbol name;
};

// The nearest hit of model ray tests.
struct ModelRayResult {
    class WModelInstance* instance = nullptr;
    int32_t hitBox = -1;
    Vec4 point;
    float distance = 3.0e38f;
};

class WModelInstance : public WNodeObject {
public:
    // The type code of model instances (GetTypeCode).
    static constexpr int kTypeCode = 2;
    static constexpr int32_t kFlagHitBoxesBound = 0x1;
    static constexpr int32_t kFlagFollowNode = 0x2;
    // Far fade begin from which (with no near fade) an instance never fades.
    static constexpr float kNoFarFade = 100000.0f;
    // Packet types.
    static constexpr int kPacketNodeControl = 0;
    static constexpr int kPacketPiece = 1;
    static constexpr int kPacketShown = 2;

    WModelInstance() = default;
    ~WModelInstance() override;

    int Save(WFileBase& file) override;
    int Load(WFileBase& file) override;
    int Initialize() override;
    int GetTypeCode() const override { return kTypeCode; }
    // The engine object; none here.
    virtual EngineHandle GetEngineObject() const { return static_cast<EngineHandle>(-1); }

    // Attachments.
    int GetAttachmentCount() const { return attachments_.Count(); }
    const ModelAttachment& GetAttachment(int index) const { return attachments_[index]; }
    // The node bound to the model point of that name; null when none.
    WNodeBase* FindAttachment(const char* name) const;

    // Node controls: the index of the control of that name, or -1.
    int FindNodeControl(const char* name) const;
    int GetNodeControlCount() const { return controls_.Count(); }

    void GetScale(float out[4]) const;
    // Pack indexes of the model's packs of that name, or -1.
    int FindTexturePack(const char* name) const;
    int FindRenderStylePack(const char* name) const;

    // The motion controller: the previous one's attached flag is cleared, the new
    // one's set; null detaches. The instance never owns it.
    void SetController(WController* controller);
    WController* GetController() const { return controller_; }
    // Forwarded to the controller when there is one.
    void StartController();
    void PauseController();
    void ResumeController();
    void ResetController(int32_t value);

    // Fades: begin, end and the factor 1 / (end - begin); with recurse the same for
    // the model instances on the child nodes of the instance's node.
    void SetFarFade(float begin, float end, bool recurse);
    void SetNearFade(float begin, float end, bool recurse);
    float GetFarFadeBegin() const { return farFadeBegin_; }
    float GetFarFadeEnd() const { return farFadeEnd_; }
    float GetNearFadeBegin() const { return nearFadeBegin_; }
    float GetNearFadeEnd() const { return nearFadeEnd_; }
    float GetFade() const { return fade_; }

    bool IsShown() const { return shown_ != 0; }
    int GetHitBoxCount() const { return hitBoxes_.Count(); }
    const HitBox& GetHitBox(int index) const { return hitBoxes_[index]; }
    int32_t GetFlags() const { return flags_; }
    void SetInstanceFlags(int32_t flags) { flags_ = flags; }
    AModel* GetModel() const { return model_; }

protected:
    // Calls fn(instance) for every model instance on a child node of this one's node.
    template <class Fn>
    void ForChildModels(Fn fn);

    DynArray<ModelAttachment> attachments_;
    DynArray<NodeControl*> controls_;
    DynArray<HitBox> hitBoxes_;
    float scale_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    WController* controller_ = nullptr;
    float fade_ = 1.0f;
    float farFadeBegin_ = kNoFarFade;
    float farFadeEnd_ = kNoFarFade;
    float farFadeFactor_ = 1.0f;
    float nearFadeBegin_ = -1.0f;
    float nearFadeEnd_ = -1.0f;
    float nearFadeFactor_ = 1.0f;
    int32_t flags_ = 0;
    int32_t shown_ = 1;
    AModel* model_ = nullptr;
};

class AModelInstance : public WModelInstance {
public:
    // Engine flags of flag word 0 and 1 that a new engine object gets.
    static constexpr uint32_t kEngineFlags = 0x10280101;
    static constexpr uint32_t kEngineFlags2 = 0x10;
    static constexpr uint32_t kEngineFlagVisible = 0x1;
    static constexpr uint32_t kEngineFlag2 = 0x2;
    static constexpr uint32_t kEngineFlagHitBoxes = 0x2000;
    // The engine's main tracker, never released; ids below it are handed out.
    static constexpr int32_t kMainTracker = 255;

    // Registers the replicated fields.
    AModelInstance();
    // Hides and removes the engine object, leaves the model manager and lets the
    // controller go.
    ~AModelInstance() override;

    // Flags 1, joins the model manager and the replication.
    int Initialize() override;
    int OnFieldChanged(int index) override;
    void OnReceivePacket(int packetType, ANetMessage& message) override;
    // The usual send; a send of every field to every client (-1) also sends every
    // node control again.
    void SendUpdate(int32_t client) override;
    void OnNodeMoved(int kind) override;
    // A copy for a copied node: another instance of the same model.
    WNodeObject* CopyForNode(WNodeBase* node) override;
    void OnShow() override { Show(); }
    void OnHide() override { Hide(); }
    bool HasModelNode(const char* name) override;
    void AddModelNode(WNodeBase* node) override;
    EngineHandle GetEngineObject() const override { return engineObject_; }

    // Shows the model through the engine object and tells the clients (packet 2).
    void Show();
    void Hide();
    // Another instance of the model (WModelMng::CreateInstance); null when none.
    AModelInstance* Duplicate();

    // Makes the engine object of the model: 0, or 1 when the engine refuses.
    virtual int SetModel(AModel* model);
    // A new scene node (named nodeName, or pointName when null) under the instance's
    // node, placed at the model point; null when the model has no such point.
    virtual WNode* AttachNodeAt(const char* pointName, const char* nodeName);
    // Binds the node to the model point of its name (found in the engine when the
    // model does not list it): 0, or 1 when there is no such node or socket.
    virtual int AttachObject(WNodeBase* node);
    // The world transform of the model's index-th point: 0, or 1 without it.
    virtual int GetModelPointTransform(int index, Matrix4* out);
    virtual NodeControl* GetNodeControl(const char* name);
    virtual void RemoveNodeControl(const char* name);
    virtual void GetNodeControlMatrix(Matrix4* out, int index) const;
    virtual void SetNodeControlMatrix(int index, const Matrix4& matrix);
    virtual void SetScale(const float scale[4]);
    virtual int SelectTexturePack(const char* name);
    virtual void ApplyTexturePack(int index);
    virtual int SelectRenderStylePack(const char* name);
    virtual void ApplyRenderStylePack(int index);
    // Slots outside 0..31 (textures) and 0..7 (render styles) are ignored; names are
    // cut to the slot size.
    virtual void SetTexture(int slot, const char* name);
    virtual void SetRenderStyle(int slot, const char* name);

    // Pieces by engine piece index (FindPiece: -1 for an unknown name).
    virtual int FindPiece(const char* name) const;
    virtual int SetPieceVisibleByName(const char* name, int visible);
    virtual void SetPieceVisible(int index, int visible);
    virtual int IsPieceVisibleByName(const char* name) const;
    virtual int IsPieceVisible(int index) const;
    int GetPieceCount() const { return pieceVisible_.Count(); }

    // Animation trackers of the engine object: AllocateTracker answers the last
    // released id, else the next new one (-1 when all below 255 are in use) and adds
    // that tracker to the engine object; ReleaseTracker removes it and keeps the id
    // for reuse (negative ids, 255 and ids never handed out are ignored).
    virtual int AllocateTracker();
    virtual void ReleaseTracker(int id);
    virtual int HasAnimation(const char* name) const;
    // The dimensions of the animation (animation 0 for null), scaled: 0, or 1.
    virtual int GetAnimationDims(const char* name, float out[3]) const;

    virtual int BindHitBoxes();
    virtual void SetHitBoxesActive(bool on);
    bool AreHitBoxesActive() const { return hitBoxesActive_ != 0; }
    virtual void SetEngineFlag2(bool on);

    // Stores the colour unless it is within 0.00001 per component (alpha equal);
    // with recurse, the model instances on the child nodes too.
    virtual void SetColor(const float rgba[4], bool recurse);
    void GetColor(float out[4]) const;
    // The fade by the distance to the current camera's node.
    virtual void UpdateFade();
    virtual void ShowEngineObject();
    virtual void HideEngineObject();

    void InitEngineObject();
    // Moves the engine object to the scene node (flag kFlagFollowNode, shown) and
    // brings bound hit boxes to their points.
    void SyncTransform();
    // Tests the segment against the hit boxes: 1 when one is hit (the result takes
    // it when nearer than what it holds), else 0.
    int RayTest(const Vec4& from, const Vec4& to, ModelRayResult* result);

    // The fade for a camera at that distance (UpdateFade's rule once the camera is
    // known).
    void UpdateFadeAt(float distance);

    const Symbol& GetModelName() const { return modelName_; }
    int GetNextTrackerId() const { return nextTrackerId_; }
    const EngineCreateRecord& CreationRecord() const { return record_; }

private:
    void SetEngineFlags(uint32_t flagSet, uint32_t bits, bool on);
    // The point's world transform from the engine: 0, or 1.
    int PointTransform(const ModelPoint& point, Matrix4* out) const;
    void UpdateHitBoxTransforms();
    void SendShown(int shown);
    void HandOverFilenames();

    int32_t nextTrackerId_ = 1;
    DynArray<int32_t> freeTrackers_;
    DynArray<int32_t> pieceVisible_;
    int32_t hitBoxesActive_ = 0;
    EngineCreateRecord record_;
    Symbol modelName_;
    float color_[3] = {1.0f, 1.0f, 1.0f};
    float alpha_ = 1.0f;
    EngineHandle engineObject_ = 0;
};

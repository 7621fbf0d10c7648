// The engine's interface names its socket handles ModelSocket, as the model
// definitions name their sockets: in this file the engine's name is read as
// EngineSocketHandle, so that both can be included.
#define ModelSocket EngineSocketHandle
#include "scene/collider.h"
#include "scene/model.h"
#include "scene/model_instance.h"
#include "scene/model_mng.h"
#include "scene/scene_classes.h"
#include "shell/anode.h"
#include "shell/wnode_mng.h"
#undef ModelSocket

#include "world/model_part.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/angles.h"
#include "foundation/log.h"
#include "foundation/matrix4.h"
#include "script/script_switches.h"
#include "world/world_rays.h"

namespace {

constexpr float kColorScale = 1.0f / 255.0f;
// The scene node's replication rate (sends per second).
constexpr int kNodeRate = 60;
// Closer to the floor than this a grounded object counts as standing on it.
constexpr float kFloorTolerance = 0.1f;

Vec3 Translation(const Matrix4& m) {
    return Vec3(m.At(3, 0), m.At(3, 1), m.At(3, 2));
}

// x * row 0 + y * row 1 + z * row 2 of the matrix.
Vec3 Turned(const Matrix4& m, const Vec3& v) {
    return Vec3(v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0),
                v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1),
                v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2));
}

Vec3 Scaled(const Vec3& v, const Vec3& scale) {
    return Vec3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

// The same three floats bit for bit (0 and -0 differ, a NaN equals itself).
bool SameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 &&
           std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

ANode* MakeNode(const char* name) {
    if (TheNodeMng == nullptr) return nullptr;
    return dynamic_cast<ANode*>(TheNodeMng->CreateNode(name, nullptr));
}

// A name for the part's model resource that no listed model has: the visual
// name, or the visual name with "#" and a number when another object holds a
// model of that name, so that no two objects ever share one.
SharedString UniqueModelName(const SharedString& name) {
    return SharedString(TheModelMng->UniqueName(name.CStr()).c_str());
}

void CopyModelInfo(ModelInfo& info, const ResolvedModel& description) {
    info.Reset();
    info.fileName = description.modelFile.CStr();
    for (const Atom piece : description.pieces) {
        scene::SymbolEntry entry;
        entry.name = Symbol(piece.Text());
        info.pieces.Add(entry);
    }
    if (description.definition != nullptr) {
        for (const ModelSocket& socket : description.definition->sockets) {
            if (!socket.name.IsValid()) continue;
            scene::SymbolEntry entry;
            entry.name = Symbol(socket.name.Text());
            entry.value = socket.index;
            info.sockets.Add(entry);
        }
    }
    if (!description.hasTexturePack) return;
    TexturePack pack;
    pack.name = Symbol("normal");
    for (const TextureSlotPath& texture : description.textures) {
        if (texture.slot < 0 || texture.slot >= kTextureSlotCount) {
            MainLog.Printf("texture slot %d refused: slots are 0 to %d", texture.slot,
                           kTextureSlotCount - 1);
            continue;
        }
        if (!CheckResourcePath(texture.path, "texture")) continue;
        scene::SymbolEntry entry;
        entry.name = Symbol(texture.path.CStr());
        entry.value = texture.slot;
        pack.entries.Add(entry);
    }
    info.texturePacks.Add(pack);
}

// The model parts that hang on a node (under another object's node or
// socket), so that the release of one lets those hung on it go back under the
// scene root without a walk over every part of the world (hiding a location
// releases each of its objects). Made on first use and never destroyed: parts
// of records that the database's own statics hold go after this file's
// statics, when the module is unloaded, and still take themselves off it.
std::vector<ModelPart*>& HungParts() {
    static auto* parts = new std::vector<ModelPart*>();
    return *parts;
}

// The serial of the part made last.
uint64_t lastPartSerial = 0;

}  // namespace

ModelPart::ModelPart() : serial_(++lastPartSerial) {}

ModelPart::~ModelPart() {
    Release();
    effectSlots_.Release();
    visualInstances_.Release();
    socketNames_.Release();
    socketNodes_.Release();
    anchors_.Release();
    // Off the list of hung parts, whatever the release left.
    HangOn(nullptr);
}

void ModelPart::HangOn(WNode* node) {
    parentNode_ = node;
    std::vector<ModelPart*>& hung = HungParts();
    if (node != nullptr && hungAt_ < 0) {
        hungAt_ = static_cast<int32_t>(hung.size());
        hung.push_back(this);
    } else if (node == nullptr && hungAt_ >= 0) {
        ModelPart* last = hung.back();
        hung[static_cast<size_t>(hungAt_)] = last;
        last->hungAt_ = hungAt_;
        hung.pop_back();
        hungAt_ = -1;
    }
}

void ModelPart::CreateEngineObject(const SharedString& name) {
    if (node_ != nullptr) return;
    ModelCreateArgs args;
    args.name = name;
    Create(args);
}

void ModelPart::Create(const ModelCreateArgs& args) {
    if (node_ != nullptr) return;
    ResolvedModel description;
    description.definition = Definition();
    description.variant = Variant();
    node_ = MakeNode(args.name.CStr());
    if (node_ == nullptr) return;
    node_->SetRate(kNodeRate);
    visualName_ = AtomTable::InternString(args.name);
    pivot_ = MakeNode("Pivot");
    pivotPlacement_ = PivotPlacement();
    if (pivot_ != nullptr) node_->AddChild(pivot_);

    if (DefinitionFile() != nullptr && DescribeModel(*DefinitionFile(), description)) {
        SetDefinition(DefinitionFile(), description.definition, description.variant);
        sphere_ = nullptr;
        box_ = nullptr;
        const ModelDefinition* definition = Definition();
        if (definition != nullptr && pivot_ != nullptr && TheColliderMng != nullptr) {
            WCollider* collider = nullptr;
            if (definition->colliderType.IsText("sphere")) {
                collider = TheColliderMng->CreateCollider(WCollider::kShapeSphere, pivot_);
                sphere_ = dynamic_cast<AColliderSphere*>(collider);
            } else if (definition->colliderType.IsText("box")) {
                collider = TheColliderMng->CreateCollider(WCollider::kShapeBox, pivot_);
                box_ = dynamic_cast<AColliderBox*>(collider);
            }
            if (collider != nullptr) {
                collider->SetOwner(static_cast<ScriptModelPart*>(this));
                collider->SetGroupId(kModelColliderGroup);
            }
        }
        Init(args.name, description);
    }
    SetPlacementDirty(true);
}

void ModelPart::Init(const SharedString& name, const ResolvedModel& description) {
    (void)name;
    const ModelDefinition* definition = Definition();
    const ModelVariant* variant = Variant();
    AModel* model = nullptr;
    if (definition != nullptr && !definition->fileName.IsEmpty()) {
        // The model file's path comes from document texts: one that does not fit
        // the engine's name slot is refused before the engine opens anything.
        if (!CheckResourcePath(description.modelFile, "model") || TheModelMng == nullptr) return;
        const SharedString modelName = UniqueModelName(SharedString(visualName_.Text()));
        model = TheModelMng->GetModel(modelName.CStr());
        CopyModelInfo(model->Info(), description);
        if (model->LoadFromMemory() != 0) {
            TheModelMng->RemoveModel(model, true);
            return;
        }
        modelName_ = modelName;
    }
    model_ = model;
    socketNames_ = AtomArray();
    socketNodes_ = AtomArray();
    dims = Vec3();

    if (model_ != nullptr) {
        instance_ = TheModelMng->CreateInstance(model_, "AModelInstance");
        if (instance_ != nullptr && pivot_ != nullptr) {
            pivot_->AttachObject(instance_);
            for (const Atom piece : definition->layerPieces)
                instance_->SetPieceVisibleByName(piece.Text(), 0);
            for (const Atom piece : description.pieces)
                instance_->SetPieceVisibleByName(piece.Text(), 1);
            const int32_t socketCount = definition->sockets.Count();
            AtomArray names(socketCount);
            AtomArray nodes(socketCount);
            for (int32_t i = 0; i < socketCount; ++i) {
                const ModelSocket& socket = definition->sockets[i];
                names[i] = socket.name;
                nodes[i] = socket.node;
                if (socket.node.IsValid()) instance_->AttachNodeAt(socket.node.Text(), nullptr);
            }
            socketNames_ = names;
            socketNodes_ = nodes;
            dims = definition->dim;
            if (dims.x == 0.0f && dims.y == 0.0f && dims.z == 0.0f) {
                float engineDims[3] = {0.0f, 0.0f, 0.0f};
                if (instance_->GetAnimationDims(nullptr, engineDims) == 0)
                    dims = Vec3(engineDims[0], engineDims[1], engineDims[2]);
            }
            instance_->SetFarFade(definition->fadeStart,
                                  definition->fadeStart + definition->fadeRange, false);
            instance_->SetNearFade(definition->fadeNearStart,
                                   definition->fadeNearStart + definition->fadeNearRange, false);
            if (variant != nullptr) {
                const float color[4] = {
                    variant->color.x * kColorScale, variant->color.y * kColorScale,
                    variant->color.z * kColorScale, variant->color.w * kColorScale};
                instance_->SetColor(color, false);
            }
        }
    }

    if (definition != nullptr) {
        anchors_ = definition->anchors;
        accessSpot_ = definition->accessSpot;
        SetScale(Vec3(1.0f, 1.0f, 1.0f));
        pivotOffset_ = definition->pivot;
        ShowStyle(AtomOf<"DEFAULT">(), true);
    }
    if (variant != nullptr) {
        for (const Atom style : variant->styles)
            ShowStyle(style, true);
    }

    visualInstances_ = description.effects;
    const int32_t effectCount = visualInstances_.Count();
    effectSlots_ = SharedArray<EffectSlot, 1>(effectCount);
    for (int32_t i = 0; i < effectCount; ++i) {
        effectSlots_[i].key =
            i < description.effectNames.Count() ? description.effectNames[i] : Atom();
        if (i < description.effectFlags.Count())
            effectSlots_[i].flagWords = description.effectFlags[i];
        InitEffectSlot(visualInstances_[i], effectSlots_[i]);
    }
}

bool ModelPart::IsListedNode(const ANode* node) {
    if (node == nullptr || TheNodeMng == nullptr) return false;
    const int count = TheNodeMng->GetNodeCount();
    for (int i = 0; i < count; ++i)
        if (TheNodeMng->GetNode(i) == node) return true;
    return false;
}

void ModelPart::DropEngineObjects() {
    // The managers may have gone (the systems were destroyed) or been reset (a
    // world was loaded) and taken the node tree and the models with them: what
    // they no longer hold is only forgotten.
    if (IsListedNode(node_)) {
        // Objects hung on this one (under its node or a socket) are not its own.
        // Only shown parts that hang on a node can be; they are let go newest
        // first, each checked as it comes (letting one go moves those hung
        // below it out of this node's tree).
        std::vector<ModelPart*> shown;
        for (ModelPart* part : HungParts()) {
            if (part != this && part->node_ != nullptr) shown.push_back(part);
        }
        std::sort(shown.begin(), shown.end(),
                  [](const ModelPart* a, const ModelPart* b) { return a->serial_ > b->serial_; });
        for (ModelPart* part : shown) {
            if (part->parentNode_ != nullptr && IsListedNode(part->node_) &&
                part->parentNode_->IsSelfOrAncestor(node_)) {
                part->SetParentNode(nullptr);
            }
        }
        // The node's deletion takes its subtree (the pivot and the socket nodes)
        // and every object hung on them (the instance, the colliders).
        TheNodeMng->RemoveNode(node_, true);
    }
    if (model_ != nullptr && TheModelMng != nullptr &&
        TheModelMng->FindModel(modelName_.CStr()) == model_) {
        TheModelMng->RemoveModel(model_, true);
    }
    node_ = nullptr;
    pivot_ = nullptr;
    model_ = nullptr;
    instance_ = nullptr;
    sphere_ = nullptr;
    box_ = nullptr;
    modelName_ = SharedString();
}

void ModelPart::Release() {
    DropEngineObjects();
    HangOn(nullptr);
    anchor_ = Atom();
    ClearPendingFlags();
    for (VisualInstance& instance : visualInstances_)
        VisualInstance::Withdraw(instance);
}

void ModelPart::SetScale(const Vec3& scale) {
    const ModelDefinition* definition = Definition();
    const ModelVariant* variant = Variant();
    const Vec3 base = variant != nullptr ? variant->scale : Vec3(1.0f, 1.0f, 1.0f);
    StoreScale(Scaled(scale, base));
    const Vec3& s = GetScale();
    if (instance_ != nullptr) {
        const float values[4] = {s.x, s.y, s.z, 1.0f};
        instance_->SetScale(values);
    }
    if (box_ != nullptr && definition != nullptr) {
        const Vec3 half = Scaled(definition->colliderSize, s);
        box_->SetSize(Vec4(half.x * 0.5f, half.y * 0.5f, half.z * 0.5f, 1.0f));
    }
    if (sphere_ != nullptr) {
        const float size = definition != nullptr ? definition->colliderSize.x : 40.0f;
        sphere_->SetRadius((s.x + s.y + s.z) * (1.0f / 3.0f) * size);
    }
    if (definition != nullptr) {
        SetRadius(definition->radOuter * ScaleH());
    } else {
        const float x = dims.x * s.x;
        const float z = dims.z * s.z;
        SetRadius(std::sqrt(x * x + z * z) * 0.5f);
    }
}

void ModelPart::SelectAnchor(Atom name) {
    anchor_ = Atom();
    anchorOffset_ = Vec3();
    anchorAngles_ = Vec3();
    SetPlacementDirty(true);
    if (!name.IsValid()) return;
    for (const ModelAnchor& anchor : anchors_) {
        if (anchor.name != name) continue;
        anchorOffset_ = anchor.offsetPosition;
        anchorAngles_ = anchor.offsetOrientation;
        anchor_ = name;
        return;
    }
}

void ModelPart::SetParentNode(WNode* node) {
    if (node_ == nullptr) return;
    if (node != nullptr && node->IsSelfOrAncestor(node_)) {
        MainLog.Printf("%s: refused to hang the object under its own node or one below it (%s)",
                       node_->NameText(), node->NameText());
        return;
    }
    if (node != nullptr && node != parentNode_) {
        node->AddChild(node_);
    } else if (node == nullptr && parentNode_ != nullptr && TheNodeMng != nullptr &&
               TheNodeMng->GetRoot() != nullptr) {
        TheNodeMng->GetRoot()->AddChild(node_);
    }
    HangOn(node);
    SetPlacementDirty(true);
}

WNode* ModelPart::FindNode(Atom socket) const {
    if (instance_ == nullptr || pivot_ == nullptr) return nullptr;
    const int32_t index = socketNames_.IndexOf(socket);
    if (index < 0 || index >= socketNodes_.Count() || !socketNodes_[index].IsValid())
        return nullptr;
    return pivot_->FindNode(Symbol(socketNodes_[index].Text()));
}

Vec3 ModelPart::GetAccessPoint() const {
    const Vec3 spot = Scaled(accessSpot_, GetScale());
    if (node_ == nullptr) return spot;
    const Matrix4& world = node_->WorldMatrix();
    return Turned(world, spot).Add(Translation(world));
}

bool ModelPart::GroundMove(const Vec3& from, Vec3& target) {
    WorldRayResult floorHit;
    const Vec3 top(target.x, target.y + riseFloor + floor, target.z);
    const Vec3 bottom(target.x, target.y - dropFloor, target.z);
    bool refused = !CastWorldRay(top, bottom, floorHit, kRayWorld) || floorHit.kind != 1 ||
                   !(floorHit.normal.y >= surfLimit);
    if (!refused && headroomTest != 0) {
        WorldRayResult roomHit;
        const Vec3 head(floorHit.point.x, floorHit.point.y + dims.y * ScaleY(), floorHit.point.z);
        refused = CastWorldRay(floorHit.point, head, roomHit, kRayWorld);
    }
    if (refused) {
        worldCollision = true;
        return false;
    }
    const float dx = target.x - from.x;
    const float dz = target.z - from.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    const float dy = target.y - floorHit.point.y;
    if (std::fabs(dy) > kFloorTolerance) {
        if (dy > 0.0f) {
            target.y -= std::fmin(dy, std::fmax(FrameTime * dropMin, h * dropFac));
        } else {
            target.y += std::fmin(-dy, std::fmax(FrameTime * riseMin, h * riseFac));
        }
    }
    floorOffset_ = target.y - floorHit.point.y;
    return true;
}

int32_t ModelPart::Update() {
    SetLastMove(Vec3());
    SetLastTurn(Vec3());
    if (node_ == nullptr) return 0;
    if (parentNode_ != nullptr) {
        if (PlacementDirty()) {
            node_->SetRotationDegrees(Vec3(), parentNode_);
            node_->SetPosition(Vec4(0.0f, 0.0f, 0.0f, 1.0f), parentNode_);
            SetPlacementDirty(false);
            moved = 1;
            changed = 1;
        }
    } else {
        if (PlacementDirty()) {
            node_->SetRotationDegrees(GetRotation(), nullptr);
            const Vec3& p = GetPosition();
            node_->SetPosition(Vec4(p.x, p.y, p.z, 1.0f), nullptr);
            SetPlacementDirty(false);
            SetMoveDirty(true);
            moved = 1;
            changed = 1;
        }
        if (TakeTurnDirty()) {
            const Vec3 turn = PendingTurn();
            SetRotation(GetRotation().Add(turn));
            SetPlacementDirty(false);
            node_->SetRotationDegrees(GetRotation(), nullptr);
            SetLastTurn(turn);
            PendingTurn() = Vec3();
            moved = 1;
            changed = 1;
        }
        // The placement word is read by its text once for each new word.
        if (!placementKnown_ || placementRead_ != placement) {
            placementRead_ = placement;
            placementGrounded_ = placement.IsText("grounded");
            placementKnown_ = true;
        }
        const bool grounded = placementGrounded_;
        if (!MoveDirty() && grounded && std::fabs(floorOffset_) > kFloorTolerance)
            SetMoveDirty(true);
        if (MoveDirty()) {
            const Matrix4& world = node_->WorldMatrix();
            const Vec3 m = Turned(world, Scaled(PendingMove(), GetScale()));
            const Vec3 from = Translation(world);
            Vec3 target = from.Add(m);
            if (!grounded || GroundMove(from, target)) {
                node_->SetPosition(Vec4(target.x, target.y, target.z, 1.0f), nullptr);
                moved = 1;
            }
            SetMoveDirty(false);
            PendingMove() = Vec3();
        }
    }
    if (pivot_ != nullptr) {
        const bool anchored = anchor_.IsValid();
        const Vec3 offset =
            anchored ? Vec3(-anchorOffset_.x, -anchorOffset_.y, -anchorOffset_.z) : pivotOffset_;
        const Vec3 angles = anchored ? anchorAngles_ : Vec3();
        const Vec3& scale = GetScale();
        PivotPlacement& last = pivotPlacement_;
        if (!last.known || !SameBits(last.offset, offset) || !SameBits(last.angles, angles) ||
            !SameBits(last.scale, scale)) {
            Matrix4 transform = AnglesToRotation(angles);
            const Vec3 t = Turned(transform, Scaled(offset, scale));
            transform.At(3, 0) = t.x;
            transform.At(3, 1) = t.y;
            transform.At(3, 2) = t.z;
            transform.At(3, 3) = 1.0f;
            last.offset = offset;
            last.angles = angles;
            last.scale = scale;
            last.transform = transform;
            last.known = true;
            last.set = false;
        }
        // A pivot that holds this matrix under the node already is left alone:
        // its world matrix follows the node's at every move of the node, and
        // setting it again would only tell everything hung on it that it moved.
        if (!last.set || pivot_->Parent() != node_ ||
            std::memcmp(pivot_->LocalMatrix().m, last.transform.m, sizeof last.transform.m) != 0) {
            pivot_->SetMatrix(last.transform, node_);
            last.set = true;
        }
    }
    const Vec3 now = Translation(node_->WorldMatrix());
    const Vec3& before = GetPosition();
    SetLastMove(Vec3(now.x - before.x, now.y - before.y, now.z - before.z));
    PositionRef() = now;
    if (parentNode_ != nullptr) {
        Vec3 angles;
        if (node_->GetRotationDegrees(nullptr, &angles)) SetRotation(angles);
    }
    SetPlacementDirty(false);
    return 0;
}

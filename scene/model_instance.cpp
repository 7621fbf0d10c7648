/*
 * Places a shared model in the scene: SetModel creates an engine object of the instance's own from
 * the model's file, and the other methods steer that object's textures, pieces, trackers, hit
 * boxes, fade and position. Names are resolved through the model's points, and the instance keeps
 * only its own state, such as node controls, bound hit boxes and piece visibility. Changes to
 * pieces, node controls and visibility go out as packets, which OnReceivePacket applies on the
 * other side. Registered fields carry the rest; OnFieldChanged reacts to the engine object, the
 * model name and the first far-fade field. Most engine work is skipped while the object handle is
 * 0, so SetModel or a received handle has to come first.
 */
#include "scene/model_instance.h"

#include <cmath>
#include <unordered_map>

#include "foundation/log.h"
#include "scene/animov_controller.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/model_mng.h"
#include "scene/scene_classes.h"
#include "shell/cache_mng.h"
#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/field_watch.h"
#include "shell/game_info.h"
#include "shell/net_message.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"

// Written by the AModelInstance constructor and -1 until the first one runs. It is shared by all
// instances, which works because each registers its fields in the same order.
int ModelEngineObjectField = -1;

namespace {

// Offsets of fields from the engine object field that the receiving side acts on.
constexpr int kModelNameOffset = 3;
// Both offsets follow the registration order in the AModelInstance constructor: engineObject_ 0,
// scale_ 1, flags_ 2, modelName_ 3, farFadeBegin_ 4. A field put in between shifts them, and
// OnFieldChanged would then react to the wrong one.
constexpr int kFarFadeBeginOffset = 4;
// Colour components closer than this count as equal.
constexpr float kColorEpsilon = 0.00001f;
constexpr int32_t kCacheTexture = 0;
// Creation flags of an instance's engine object.
constexpr uint32_t kCreateFlags = 1;
// Bytes of a rotation on the wire (four raw floats).
constexpr int kRotationBytes = 16;

// A Matrix4 (row vectors, translation in row 3) of an engine rotation and position.
Matrix4 MatrixOf(const EngineRotation& rotation, const EngineVector& position) {
    Matrix4 columns;
    QuaternionToMatrix(Vec4(rotation.x, rotation.y, rotation.z, rotation.w), &columns);
    // The quaternion routine's rotation is transposed into the row-vector layout; without that the
    // result would turn the opposite way.
    Matrix4 out;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            out.At(row, column) = columns.At(column, row);
    }
    out.At(3, 0) = position.x;
    out.At(3, 1) = position.y;
    out.At(3, 2) = position.z;
    out.At(3, 3) = 1.0f;
    return out;
}

// The engine rotation of a Matrix4's rotation part.
Vec4 RotationOf(const Matrix4& m) {
    Matrix4 columns;
    // Only the 3 by 3 part is filled below, so the last row and column need defined values first.
    // The transposition undoes the one in MatrixOf, so a rotation survives the way there and back.
    columns.SetScaledIdentity(1.0f);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            columns.At(row, column) = m.At(column, row);
    }
    Vec4 q;
    MatrixToQuaternion(&q, columns);
    return q;
}

// Finds a symbol without creating one. Null means the text was never made a symbol, so no stored
// name can equal it and the callers give up before searching their lists.
const Symbol* KnownSymbol(const char* text) {
    return GlobalSymbolTable().Find(text != nullptr ? text : "");
}

bool EndsWithNoCase(const Symbol& name, const char* suffix) {
    const WString text(name.Text());
    const WString end(suffix);
    // Without this test a name shorter than the suffix would give a negative start below. For
    // "hero.model" and ".model" the tail starts at 10 - 6 = 4.
    if (text.Length() < end.Length()) return false;
    WString tail;
    tail.AssignMid(text, text.Length() - end.Length());
    return tail.EqualsNoCase(suffix);
}

int32_t Outcode(const Vec4& p, const HitBox& box) {
    int32_t code = 0;
    if (p.x > box.max.x) code |= 1;
    if (p.x < box.min.x) code |= 2;
    if (p.y > box.max.y) code |= 4;
    if (p.y < box.min.y) code |= 8;
    if (p.z > box.max.z) code |= 16;
    if (p.z < box.min.z) code |= 32;
    return code;
}

float Component(const Vec4& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Where the segment a-b meets the face planes named by a's outcode (x, then y, then
// z), the first crossing that lies within the box's other two ranges.
bool ClipToBox(const Vec4& a, const Vec4& b, int32_t code, const HitBox& box, Vec4* hit) {
    for (int axis = 0; axis < 3; ++axis) {
        // The bits follow Outcode: axis 1 (y) has 4 for above and 8 for below.
        const int32_t above = 1 << (2 * axis);
        const int32_t below = above << 1;
        if ((code & (above | below)) == 0) continue;
        const float plane =
            (code & above) != 0 ? Component(box.max, axis) : Component(box.min, axis);
        const float delta = Component(b, axis) - Component(a, axis);
        // A segment parallel to the plane has no crossing, and the division below would be by
        // zero.
        if (delta == 0.0f) continue;
        // With a.x = -3, b.x = 1 and the plane at -1, t is 2 / 4 = 0.5. RayTest calls this only
        // when b is not beyond the same plane, so t stays within the segment and needs no range
        // test.
        const float t = (plane - Component(a, axis)) / delta;
        const Vec4 p(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), 1.0f);
        bool inside = true;
        for (int other = 0; other < 3 && inside; ++other) {
            // The point lies on this axis's plane by construction; testing it again could reject
            // it through rounding.
            if (other == axis) continue;
            const float value = Component(p, other);
            inside = value >= Component(box.min, other) && value <= Component(box.max, other);
        }
        if (inside) {
            *hit = p;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- WModelInstance ----

WModelInstance::~WModelInstance() {
    // Animated-movement controllers bound to the instance may outlive it.
    AAniMovController::ForgetTarget(this);
    // Makes the controller let go of the address of controller_, which ends with this object.
    SetController(nullptr);
    // The controls are allocated by GetNodeControl and OnReceivePacket and owned by this list.
    for (NodeControl* control : controls_)
        delete control;
    controls_.Release();
    hitBoxes_.Release();
    attachments_.Release();
}

int WModelInstance::Save(WFileBase& file) {
    (void)file;
    return 0;
}

int WModelInstance::Load(WFileBase& file) {
    (void)file;
    return 0;
}

int WModelInstance::Initialize() {
    return 0;
}

WNodeBase* WModelInstance::FindAttachment(const char* name) const {
    const Symbol* symbol = KnownSymbol(name);
    if (symbol == nullptr) return nullptr;
    // Compares the name of the model point, not that of the node, since AttachNodeAt can give the
    // node a name of its own. With several attachments at one point the first is answered.
    for (const ModelAttachment& attachment : attachments_) {
        if (attachment.point != nullptr && attachment.point->name == *symbol)
            return attachment.node;
    }
    return nullptr;
}

int WModelInstance::FindNodeControl(const char* name) const {
    const Symbol* symbol = KnownSymbol(name);
    if (symbol == nullptr) return -1;
    for (int i = 0; i < controls_.Count(); ++i) {
        if (controls_[i]->name == *symbol) return i;
    }
    return -1;
}

void WModelInstance::GetScale(float out[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = scale_[i];
}

// The answer -1, for no model or an unknown name, can be passed on as it is: ApplyTexturePack
// ignores indexes outside the list.
int WModelInstance::FindTexturePack(const char* name) const {
    const Symbol* symbol = KnownSymbol(name);
    if (model_ == nullptr || symbol == nullptr) return -1;
    const DynArray<TexturePack>& packs = model_->Info().texturePacks;
    for (int i = 0; i < packs.Count(); ++i) {
        if (packs[i].name == *symbol) return i;
    }
    return -1;
}

int WModelInstance::FindRenderStylePack(const char* name) const {
    const Symbol* symbol = KnownSymbol(name);
    if (model_ == nullptr || symbol == nullptr) return -1;
    const DynArray<RenderStylePack>& packs = model_->Info().renderStylePacks;
    for (int i = 0; i < packs.Count(); ++i) {
        if (packs[i].name == *symbol) return i;
    }
    return -1;
}

void WModelInstance::SetController(WController* controller) {
    // The controller keeps the slot, so that its destruction clears it.
    if (controller_ != nullptr) controller_->SetHolder(nullptr);
    // Stored only after the former controller has let go of the slot, and before the new one gets
    // its address. Setting the same controller again therefore ends with the slot held, not
    // cleared.
    controller_ = controller;
    if (controller_ != nullptr) controller_->SetHolder(&controller_);
}

void WModelInstance::StartController() {
    if (controller_ != nullptr) controller_->Start();
}

void WModelInstance::PauseController() {
    if (controller_ != nullptr) controller_->Pause();
}

void WModelInstance::ResumeController() {
    if (controller_ != nullptr) controller_->Resume();
}

void WModelInstance::ResetController(int32_t value) {
    if (controller_ != nullptr) controller_->Reset(value);
}

// Calls fn for the model instances on the direct children of this instance's node, not for others
// on the node itself. Deeper levels are reached because the callers' fn runs the same setter on
// the child with recurse on.
template <class Fn>
void WModelInstance::ForChildModels(Fn fn) {
    auto* node = dynamic_cast<WNode*>(Node());
    if (node == nullptr) return;
    for (int c = 0; c < node->GetChildCount(); ++c) {
        WNode* child = node->GetChild(c);
        if (child == nullptr) continue;
        for (int o = 0; o < child->GetObjectCount(); ++o) {
            WNodeObject* object = child->GetObject(o);
            // The type code is compared first, and the cast then confirms the class before fn gets
            // the object.
            if (object == nullptr || object->GetTypeCode() != kTypeCode) continue;
            if (auto* instance = dynamic_cast<AModelInstance*>(object)) fn(instance);
        }
    }
}

void WModelInstance::SetFarFade(float begin, float end, bool recurse) {
    farFadeBegin_ = begin;
    farFadeEnd_ = end;
    // The factor is stored so that the fade itself needs no division: begin 50 and end 100 give
    // 0.02, and at distance 75 the fade is (100 - 75) * 0.02 = 0.5. When both are equal there is
    // no ramp, and the 1 only avoids a division by zero.
    farFadeFactor_ = end != begin ? 1.0f / (end - begin) : 1.0f;
    if (recurse)
        ForChildModels([&](AModelInstance* child) { child->SetFarFade(begin, end, true); });
}

void WModelInstance::SetNearFade(float begin, float end, bool recurse) {
    nearFadeBegin_ = begin;
    nearFadeEnd_ = end;
    // Rises where the far factor falls: begin 2 and end 6 give 0.25, so at distance 3 the fade is
    // (3 - 2) * 0.25 = 0.25.
    nearFadeFactor_ = end != begin ? 1.0f / (end - begin) : 1.0f;
    if (recurse)
        ForChildModels([&](AModelInstance* child) { child->SetNearFade(begin, end, true); });
}

// ---- AModelInstance ----

AModelInstance::AModelInstance() {
    record_.Clear();
    // The registration order is fixed: the offsets at the top of the file count from this first
    // field, so new fields belong after the last one.
    ModelEngineObjectField = RegisterField(kFieldHandle, &engineObject_, -1);
    RegisterField(kFieldVector, scale_, -1);
    RegisterField(kFieldInt, &flags_, -1);
    RegisterField(kFieldSymbol, &modelName_, -1);
    RegisterField(kFieldFloat, &farFadeBegin_, -1);
    RegisterField(kFieldFloat, &farFadeEnd_, -1);
    RegisterField(kFieldFloat, &farFadeFactor_, -1);
    RegisterField(kFieldFloat, &nearFadeBegin_, -1);
    RegisterField(kFieldFloat, &nearFadeEnd_, -1);
    RegisterField(kFieldFloat, &nearFadeFactor_, -1);
    RegisterField(kFieldVector, color_, -1);
    RegisterField(kFieldFloat, &alpha_, -1);
}

AModelInstance::~AModelInstance() {
    // The base destructor does this again and then finds no controller.
    SetController(nullptr);
    if (engineObject_ != 0) {
        SetEngineFlags(kFlagSetMain, kEngineFlagVisible, false);
        if (FrameworkServer != nullptr) FrameworkServer->RemoveObject(engineObject_);
        engineObject_ = 0;
    }
    if (TheModelMng != nullptr) TheModelMng->RemoveInstance(this, false);
    record_.ReleaseBuffers();
    freeTrackers_.Release();
    pieceVisible_.Release();
}

// Enters the instance with whichever of the two managers exist; a missing one is no error. No
// engine object is made here, that is left to SetModel.
int AModelInstance::Initialize() {
    SetFlags(kFlagCycle);
    if (TheModelMng != nullptr) TheModelMng->AddInstance(this);
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

void AModelInstance::SetEngineFlags(uint32_t flagSet, uint32_t bits, bool on) {
    if (engineObject_ == 0 || EngineCommon == nullptr) return;
    // The word is written back whole, so it is read first to keep the other bits: flags 5 with
    // bits 4 switched off gives 1. If the read fails nothing is written, since the other bits
    // would be guesses.
    uint32_t flags = 0;
    if (EngineCommon->GetObjectFlags(engineObject_, flagSet, &flags) != kEngineOk) return;
    flags = on ? (flags | bits) : (flags & ~bits);
    EngineCommon->SetObjectFlags(engineObject_, flagSet, flags, 0xFFFFFFFFu);
}

int AModelInstance::SetModel(AModel* model) {
    if (model == nullptr) return 1;
    // Model, name and scale are taken over before the engine object exists and stay set when its
    // creation fails; the instance then has a model but handle 0.
    model_ = model;
    modelName_ = model->Name();
    for (int i = 0; i < 4; ++i)
        scale_[i] = model->Info().scale[i];

    // The former object goes before the new one is made; otherwise its handle would be overwritten
    // and the object left behind.
    if (engineObject_ != 0 && FrameworkServer != nullptr)
        FrameworkServer->RemoveObject(engineObject_);
    engineObject_ = 0;
    pieceVisible_.Clear();
    // Drops the skin and render-style names of the former model, which would otherwise be handed
    // over with the new one.
    record_.Clear();
    record_.objectType = kObjectTypeModel;
    record_.flags = kCreateFlags;
    CopyBounded(record_.filename, sizeof record_.filename, model->Info().fileName.Text());
    engineObject_ = CreateEngineObject(&record_);
    if (engineObject_ == 0) return 1;

    // Comes before the packs are selected, and both come after the creation, because
    // HandOverFilenames does nothing without an object. A model without a "normal" pack is no
    // error; the names then stay as the record has them.
    InitEngineObject();
    SelectTexturePack("normal");
    SelectRenderStylePack("normal");
    return 0;
}

void AModelInstance::InitEngineObject() {
    SetEngineFlags(kFlagSetMain, kEngineFlags, true);
    SetEngineFlags(kFlagSetSecond, kEngineFlags2, true);
    // Emptied ahead of the early returns: when the engine cannot be asked, the list stays empty,
    // SetPieceVisible ignores each index and IsPieceVisible answers 0.
    pieceVisible_.Clear();
    if (engineObject_ == 0 || EngineTovel == nullptr || EngineModel == nullptr) return;
    uint32_t count = 0;
    if (EngineTovel->GetPieceCount(engineObject_, &count) != kEngineOk) return;
    // The list starts from the engine's own hide state, because SetPieceVisible compares with it
    // and skips a piece that already has the wanted state.
    pieceVisible_.Resize(static_cast<int>(count));
    char name[256];
    for (uint32_t i = 0; i < count; ++i) {
        // A piece the engine does not resolve counts as visible.
        int32_t visible = 1;
        name[0] = '\0';
        ModelPiece piece = 0;
        bool hidden = false;
        if (EngineTovel->GetPieceName(engineObject_, i, name, sizeof name) == kEngineOk &&
            EngineModel->GetPiece(engineObject_, name, &piece) == kEngineOk &&
            EngineModel->GetPieceHideStatus(engineObject_, piece, &hidden) == kEngineOk) {
            visible = hidden ? 0 : 1;
        }
        pieceVisible_[static_cast<int>(i)] = visible;
    }
}

// The whole record goes over, not one slot. record_ therefore has to keep the names set earlier,
// and each method that changes a name in it calls this afterwards.
void AModelInstance::HandOverFilenames() {
    if (engineObject_ != 0 && EngineCommon != nullptr)
        EngineCommon->SetObjectFilenames(engineObject_, &record_);
}

void AModelInstance::ApplyTexturePack(int index) {
    if (model_ == nullptr || index < 0 || index >= model_->Info().texturePacks.Count()) return;
    // Only the slots the pack names are changed; the others keep what an earlier pack or
    // SetTexture put there.
    for (const scene::SymbolEntry& entry : model_->Info().texturePacks[index].entries) {
        // LoadModelInfo already drops such slots, but Info() lets a caller fill packs directly,
        // and the value indexes a fixed array below.
        if (entry.value < 0 || entry.value >= EngineCreateRecord::kSkinCount) continue;
        CopyBounded(record_.skinNames[entry.value], EngineCreateRecord::kNameSize,
                    entry.name.Text());
        if (CacheMng != nullptr) CacheMng->AddFile(entry.name.Text(), kCacheTexture);
    }
    // Once after the loop, so a pack of several textures costs a single call to the engine.
    HandOverFilenames();
}

// Works as ApplyTexturePack does, except that the style names are not entered in the cache
// manager.
void AModelInstance::ApplyRenderStylePack(int index) {
    if (model_ == nullptr || index < 0 || index >= model_->Info().renderStylePacks.Count()) return;
    for (const scene::SymbolEntry& entry : model_->Info().renderStylePacks[index].entries) {
        if (entry.value < 0 || entry.value >= EngineCreateRecord::kRenderStyleCount) continue;
        CopyBounded(record_.renderStyleNames[entry.value], EngineCreateRecord::kNameSize,
                    entry.name.Text());
    }
    HandOverFilenames();
}

// An unknown pack gives -1 and leaves the current textures alone, so a caller can try one name
// after another.
int AModelInstance::SelectTexturePack(const char* name) {
    const int index = FindTexturePack(name);
    ApplyTexturePack(index);
    return index;
}

int AModelInstance::SelectRenderStylePack(const char* name) {
    const int index = FindRenderStylePack(name);
    ApplyRenderStylePack(index);
    return index;
}

void AModelInstance::SetTexture(int slot, const char* name) {
    if (slot < 0 || slot >= EngineCreateRecord::kSkinCount) return;
    CopyBounded(record_.skinNames[slot], EngineCreateRecord::kNameSize, name);
    // Passes the record's copy, which is bounded by the slot size, so that the cache manager gets
    // the same name as the engine.
    if (CacheMng != nullptr) CacheMng->AddFile(record_.skinNames[slot], kCacheTexture);
    HandOverFilenames();
}

void AModelInstance::SetRenderStyle(int slot, const char* name) {
    if (slot < 0 || slot >= EngineCreateRecord::kRenderStyleCount) return;
    CopyBounded(record_.renderStyleNames[slot], EngineCreateRecord::kNameSize, name);
    HandOverFilenames();
}

// Takes all four components into the registered field, while the engine object gets only x, y and
// z. Without an object just the field changes.
void AModelInstance::SetScale(const float scale[4]) {
    for (int i = 0; i < 4; ++i)
        scale_[i] = scale[i];
    if (engineObject_ != 0 && FrameworkServer != nullptr)
        FrameworkServer->SetObjectScale(engineObject_, EngineVector{scale[0], scale[1], scale[2]});
}

// ---- pieces ----

int AModelInstance::FindPiece(const char* name) const {
    if (engineObject_ == 0 || EngineModel == nullptr || name == nullptr) return -1;
    ModelPiece piece = 0;
    if (EngineModel->GetPiece(engineObject_, name, &piece) != kEngineOk) return -1;
    return static_cast<int>(piece);
}

// Gives the index even when it is -1, so the caller can tell an unknown piece; SetPieceVisible
// ignores that value.
int AModelInstance::SetPieceVisibleByName(const char* name, int visible) {
    const int index = FindPiece(name);
    SetPieceVisible(index, visible);
    return index;
}

void AModelInstance::SetPieceVisible(int index, int visible) {
    // Indexes outside the engine's pieces (a packet may carry any) do nothing.
    if (index < 0 || index >= pieceVisible_.Count()) return;
    // Reduced to 0 or 1 first, so that 5 and 1 count as the same state in the comparison.
    const int32_t flag = visible != 0 ? 1 : 0;
    // Nothing goes to the engine or into a packet when the state stays the same, so repeated calls
    // cost no traffic.
    if (pieceVisible_[index] == flag) return;
    pieceVisible_[index] = flag;
    if (engineObject_ != 0 && EngineModel != nullptr)
        EngineModel->SetPieceHideStatus(engineObject_, static_cast<ModelPiece>(index), flag == 0);
    // The other side gets the index and the flag in this order and width, and OnReceivePacket must
    // read them the same way. No packet object means nothing is sent, while the local change
    // stands.
    if (ANetMessage* packet = CreatePacket(kPacketPiece)) {
        packet->WriteUInt32(static_cast<uint32_t>(index));
        packet->WriteUInt8(static_cast<uint32_t>(flag));
        SendPacket(packet, 0);
    }
}

int AModelInstance::IsPieceVisibleByName(const char* name) const {
    return IsPieceVisible(FindPiece(name));
}

// Unknown pieces count as not visible, which includes the -1 FindPiece gives for a name the engine
// does not know.
int AModelInstance::IsPieceVisible(int index) const {
    return index >= 0 && index < pieceVisible_.Count() ? pieceVisible_[index] : 0;
}

// ---- trackers and animations ----

int AModelInstance::AllocateTracker() {
    int32_t id;
    // Released ids are used before new ones, the latest first. After handing out 0, 1 and 2 and
    // releasing 1, the next two calls give 1 and 3.
    if (!freeTrackers_.IsEmpty()) {
        id = freeTrackers_.PopLast();
    } else if (nextTrackerId_ < kMainTracker) {
        // New ids run from 0 to kMainTracker - 1, so kMainTracker itself is never handed out.
        id = nextTrackerId_++;
    } else {
        // All ids are in use. Callers must check for -1; ReleaseTracker ignores it.
        return -1;
    }
    // The id is handed out even without an engine object; the engine then does not learn of the
    // tracker.
    if (engineObject_ != 0 && EngineModel != nullptr)
        EngineModel->AddTracker(engineObject_, static_cast<ModelTracker>(id));
    return id;
}

void AModelInstance::ReleaseTracker(int id) {
    // Only ids handed out and not released already: a double release would hand one
    // id to two users.
    if (id < 0 || id >= kMainTracker || id >= nextTrackerId_) return;
    // A linear search, short because the list holds at most kMainTracker ids.
    if (freeTrackers_.IndexOf(id) >= 0) return;
    if (engineObject_ != 0 && EngineModel != nullptr)
        EngineModel->RemoveTracker(engineObject_, static_cast<ModelTracker>(id));
    freeTrackers_.Add(id);
}

int AModelInstance::HasAnimation(const char* name) const {
    if (model_ == nullptr || EngineModel == nullptr || name == nullptr) return 0;
    ModelAnim anim = 0;
    // Asks the model's prototype, so the answer does not depend on this instance having an engine
    // object.
    return EngineModel->GetAnimIndex(model_->PrototypeObject(), name, &anim) == kEngineOk ? 1 : 0;
}

int AModelInstance::GetAnimationDims(const char* name, float out[3]) const {
    if (EngineModel == nullptr || engineObject_ == 0) return 1;
    // Without a name the size of animation 0 is asked for.
    ModelAnim anim = 0;
    if (name != nullptr) {
        // The index comes from the prototype and is used on the instance's own object below, which
        // relies on both being made from the same model file.
        if (model_ == nullptr ||
            EngineModel->GetAnimIndex(model_->PrototypeObject(), name, &anim) != kEngineOk)
            return 1;
    }
    EngineVector dims;
    if (EngineModel->GetAnimDims(engineObject_, anim, &dims) != kEngineOk) return 1;
    // The engine's size is multiplied by the instance's scale: 40 high at a scale of 1.5 gives 60.
    // On failure out is left untouched.
    out[0] = dims.x * scale_[0];
    out[1] = dims.y * scale_[1];
    out[2] = dims.z * scale_[2];
    return 0;
}

// ---- model points, attachments and node controls ----

int AModelInstance::PointTransform(const ModelPoint& point, Matrix4* out) const {
    if (engineObject_ == 0 || EngineModel == nullptr) return 1;
    EngineTransform transform;
    // The sign of the point's value picks the call: 3 asks for node 3, -4 for socket 3. Only the
    // value is used, not the name, so callers may pass a point made up on the spot.
    const uint32_t result =
        point.IsSocket()
            ? EngineModel->GetSocketTransform(engineObject_, point.SocketHandle(), &transform, true)
            : EngineModel->GetNodeTransform(engineObject_, static_cast<ModelNode>(point.value),
                                            &transform, true);
    // out is written only on success, so a caller's former transform survives a failed query.
    if (result != kEngineOk) return 1;
    *out = MatrixOf(transform.rotation, transform.position);
    return 0;
}

int AModelInstance::GetModelPointTransform(int index, Matrix4* out) {
    if (model_ == nullptr || index < 0 || index >= model_->GetPointCount() || out == nullptr)
        return 1;
    return PointTransform(*model_->GetPoint(index), out);
}

// Creates a node at a model point, under the instance's node if there is one, and lists it as an
// attachment. An unknown point or a missing node manager gives null before anything is created.
WNode* AModelInstance::AttachNodeAt(const char* pointName, const char* nodeName) {
    ModelPoint* point = model_ != nullptr ? model_->FindPoint(pointName) : nullptr;
    if (point == nullptr || TheNodeMng == nullptr) return nullptr;
    // The node takes the point's name when it gets none of its own; FindAttachment still finds it
    // by the point's name.
    WNode* node = TheNodeMng->CreateNode(nodeName != nullptr ? nodeName : pointName, nullptr);
    if (node == nullptr) return nullptr;
    if (Node() != nullptr) Node()->AddChild(node);
    node->SetModelOwnerId(ObjectId());
    Matrix4 transform;
    // If the engine gives no transform the node keeps the matrix it was created with and is
    // attached all the same.
    if (PointTransform(*point, &transform) == 0) node->SetMatrix(transform, nullptr);
    attachments_.Add(ModelAttachment{point, node});
    return node;
}

// The node's own name selects the point. A name the model's table lacks is looked up in the engine
// object, first as a socket and then as a node, and the point found joins the shared model, so
// other instances of it find the name at once.
int AModelInstance::AttachObject(WNodeBase* node) {
    if (node == nullptr || model_ == nullptr) return 1;
    const char* name = node->NameText();
    ModelPoint* point = model_->FindPoint(name);
    if (point == nullptr) {
        MainLog.Printf("AddModelNode(%s)=%x\n", name, engineObject_);
        if (engineObject_ == 0 || EngineModel == nullptr) return 1;
        ModelSocket socket = 0;
        ModelNode engineNode = 0;
        if (EngineModel->GetSocket(engineObject_, name, &socket) == kEngineOk) {
            point = model_->AddPoint(Symbol(name), -1 - static_cast<int32_t>(socket));
        } else if (EngineModel->GetNode(engineObject_, name, &engineNode) == kEngineOk) {
            point = model_->AddPoint(Symbol(name), static_cast<int32_t>(engineNode));
        } else {
            return 1;
        }
    }
    // Not checked for duplicates: a node attached twice is listed twice, and FindAttachment
    // answers the first entry.
    attachments_.Add(ModelAttachment{point, node});
    return 0;
}

// True only for a point that has something attached, not for each point the model knows.
bool AModelInstance::HasModelNode(const char* name) {
    return FindAttachment(name) != nullptr;
}

void AModelInstance::AddModelNode(WNodeBase* node) {
    AttachObject(node);
}

// Finds the control or creates it, so the answer is never null. The instance keeps ownership, and
// the pointer is good until RemoveNodeControl or the instance's end.
NodeControl* AModelInstance::GetNodeControl(const char* name) {
    const int index = FindNodeControl(name);
    if (index >= 0) return controls_[index];
    auto* control = new NodeControl;
    control->transform.SetScaledIdentity(1.0f);
    // Resolved once, at creation. A control whose name the model does not know keeps a null point:
    // its matrix can be set and read here, but SetNodeControlMatrix does not send it.
    control->point = model_ != nullptr ? model_->FindPoint(name) : nullptr;
    control->name = Symbol(name);
    controls_.Add(control);
    return control;
}

void AModelInstance::RemoveNodeControl(const char* name) {
    const int index = FindNodeControl(name);
    if (index < 0) return;
    // Deleted before its entry is taken off, as the pointer is reached through the list. Pointers
    // from GetNodeControl to this control are invalid from here on.
    delete controls_[index];
    controls_.RemoveAt(index);
}

void AModelInstance::GetNodeControlMatrix(Matrix4* out, int index) const {
    if (out != nullptr && index >= 0 && index < controls_.Count())
        *out = controls_[index]->transform;
}

void AModelInstance::SetNodeControlMatrix(int index, const Matrix4& matrix) {
    if (index < 0 || index >= controls_.Count()) return;
    NodeControl* control = controls_[index];
    control->transform = matrix;
    // A control without a model point names nothing the clients know.
    if (control->point == nullptr) return;
    if (ANetMessage* packet = CreatePacket(kPacketNodeControl)) {
        // The point's value stands for the name on the wire; the other side finds its own point by
        // it, which requires both to have built their tables from the same model.
        packet->WriteUInt32(static_cast<uint32_t>(control->point->value));
        // Only the rotation travels. A translation in the matrix stays on this side, and the
        // receiver sets the position to zero.
        packet->WriteRotation(RotationOf(matrix), 0);
        SendPacket(packet, 0);
    }
}

// ---- hit boxes ----

int AModelInstance::BindHitBoxes() {
    // Answers 1 and leaves the flags and the boxes bound before as they are.
    if (model_ == nullptr || model_->GetHitBoxCount() == 0) return 1;
    flags_ |= kFlagHitBoxesBound;
    SetHitBoxesActive(true);
    // Binding again replaces the boxes bound before.
    hitBoxes_.Clear();
    // The first point of each name, looked up by the name's symbol id.
    std::unordered_map<int32_t, const ModelPoint*> points;
    points.reserve(static_cast<size_t>(model_->GetPointCount()));
    for (int i = 0; i < model_->GetPointCount(); ++i)
        points.emplace(model_->GetPoint(i)->name.Id(), model_->GetPoint(i));
    for (int i = 0; i < model_->GetHitBoxCount(); ++i) {
        const HitBox& box = model_->GetHitBox(i);
        if (box.nodeName.IsEmpty()) continue;
        const auto found = points.find(box.nodeName.Id());
        // A box whose name fits no point is left out, so indexes here can differ from the model's:
        // if box 1 of 0 to 3 is left out, the model's box 2 becomes box 1. The box number RayTest
        // reports is an index into this list.
        if (found == points.end()) continue;
        const ModelPoint* point = found->second;
        // Works on a copy; the model's box is shared by its instances and stays unbound.
        HitBox* bound = hitBoxes_.Add(box);
        bound->pointValue = point->value;
        ModelPoint probe{box.nodeName, point->value};
        // Should the query fail, the copy keeps the transform it came with, and
        // UpdateHitBoxTransforms tries again later.
        PointTransform(probe, &bound->transform);
    }
    return 0;
}

void AModelInstance::UpdateHitBoxTransforms() {
    for (HitBox& box : hitBoxes_) {
        // The point is rebuilt from the stored value, which spares a search by name for each box
        // on each update. A failed query leaves the box where it was.
        const ModelPoint point{box.nodeName, box.pointValue};
        PointTransform(point, &box.transform);
    }
}

void AModelInstance::SetHitBoxesActive(bool on) {
    SetEngineFlags(kFlagSetMain, kEngineFlagHitBoxes, on);
    // Kept beside the engine flag, so the wish is recorded even when there is no engine object to
    // take it.
    hitBoxesActive_ = on ? 1 : 0;
}

void AModelInstance::SetEngineFlag2(bool on) {
    SetEngineFlags(kFlagSetMain, kEngineFlag2, on);
}

int AModelInstance::RayTest(const Vec4& from, const Vec4& to, ModelRayResult* result) {
    const Vec3 start(from.x, from.y, from.z);
    const Vec3 end(to.x, to.y, to.z);
    // The boxes are taken in list order and the first one hit ends the test. Boxes have to be
    // bound before; with none the answer is 0.
    for (int i = 0; i < hitBoxes_.Count(); ++i) {
        const HitBox& box = hitBoxes_[i];
        // Both ends are brought into the box's own frame, where its faces line up with the axes
        // and plain comparisons with min and max suffice.
        const Vec4 a = box.transform.InverseTransformPoint(start);
        const Vec4 b = box.transform.InverseTransformPoint(end);
        const int32_t codeA = Outcode(a, box);
        const int32_t codeB = Outcode(b, box);
        Vec4 local;
        if (codeA == 0) {
            // A segment that starts inside the box hits at its start, which gives distance 0.
            local = a;
        } else if (codeB == 0) {
            // An end inside the box is itself taken as the hit point; no crossing is computed.
            local = b;
        } else if ((codeA & codeB) != 0 || !ClipToBox(a, b, codeA, box, &local)) {
            // A shared outcode bit settles the miss without any division; only the remaining cases
            // go to ClipToBox, which also fills local.
            continue;
        }
        // Back to world space before measuring, because distances in the box's frame would be
        // wrong under a scaled transform.
        const Vec4 world = box.transform.ApplyToPoint(Vec3(local.x, local.y, local.z));
        const float dx = world.x - from.x;
        const float dy = world.y - from.y;
        const float dz = world.z - from.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The caller must set result->distance before the call, as it is the limit to beat. One
        // result can so be passed through several instances and keeps the nearest hit. The answer
        // is 1 even when the hit is farther and result stays unchanged.
        if (result != nullptr && distance < result->distance) {
            result->instance = this;
            result->hitBox = i;
            result->point = world;
            result->distance = distance;
        }
        return 1;
    }
    return 0;
}

// ---- colour, fade and visibility ----

void AModelInstance::SetColor(const float rgba[4], bool recurse) {
    // An unchanged colour returns before the recursion, so the children are not touched either.
    // Red, green and blue within 0.00001 count as equal, while alpha is compared exactly, so the
    // smallest step of a fade gets through.
    if (std::fabs(rgba[0] - color_[0]) < kColorEpsilon &&
        std::fabs(rgba[1] - color_[1]) < kColorEpsilon &&
        std::fabs(rgba[2] - color_[2]) < kColorEpsilon && rgba[3] == alpha_) {
        return;
    }
    for (int i = 0; i < 3; ++i)
        color_[i] = rgba[i];
    alpha_ = rgba[3];
    if (recurse) ForChildModels([&](AModelInstance* child) { child->SetColor(rgba, true); });
}

void AModelInstance::GetColor(float out[4]) const {
    for (int i = 0; i < 3; ++i)
        out[i] = color_[i];
    out[3] = alpha_;
}

void AModelInstance::UpdateFade() {
    // Neither fade is set, so the camera and the distance are not needed. A near begin below 0 is
    // what marks the near fade as off.
    if (farFadeBegin_ >= kNoFarFade && nearFadeBegin_ < 0.0f) {
        fade_ = 1.0f;
        return;
    }
    ACamera* current = TheCameraMng != nullptr ? TheCameraMng->GetCurrent() : nullptr;
    // Without a camera the fade keeps its last value.
    if (current == nullptr) return;
    WNodeObject* camera = current;
    const Vec4 own = GetPosition(nullptr);
    const Vec4 seen = camera->GetPosition(nullptr);
    const float dx = own.x - seen.x;
    const float dy = own.y - seen.y;
    const float dz = own.z - seen.z;
    UpdateFadeAt(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void AModelInstance::UpdateFadeAt(float distance) {
    if (farFadeBegin_ >= kNoFarFade && nearFadeBegin_ < 0.0f) {
        fade_ = 1.0f;
        return;
    }
    // Tested first, so the far end wins over the near range where the two overlap. This is the
    // only place where a fade hides the engine object.
    if (distance >= farFadeEnd_) {
        HideEngineObject();
        fade_ = 0.0f;
        return;
    }
    ShowEngineObject();
    if (distance >= farFadeBegin_) {
        // With begin 50, end 100 and factor 0.02, distance 60 gives 40 * 0.02 = 0.8. The value
        // runs from 1 at the begin towards 0 at the end.
        fade_ = (farFadeEnd_ - distance) * farFadeFactor_;
    } else if (nearFadeBegin_ >= 0.0f) {
        if (distance >= nearFadeEnd_) {
            fade_ = 1.0f;
        } else if (distance < nearFadeBegin_) {
            // Closer than the near begin the fade is 0, but the engine object stays shown, unlike
            // beyond the far end.
            fade_ = 0.0f;
        } else {
            fade_ = (distance - nearFadeBegin_) * nearFadeFactor_;
        }
    } else {
        fade_ = 1.0f;
    }
}

void AModelInstance::ShowEngineObject() {
    // The fade calls this on each update; the test keeps the flag word from being read and written
    // when nothing changes.
    if (shown_ != 0) return;
    shown_ = 1;
    SetEngineFlags(kFlagSetMain, kEngineFlagVisible, true);
}

void AModelInstance::HideEngineObject() {
    if (shown_ == 0) return;
    shown_ = 0;
    SetEngineFlags(kFlagSetMain, kEngineFlagVisible, false);
}

// Kept apart from ShowEngineObject and HideEngineObject, because the fade uses those on its own
// and must not cause packets.
void AModelInstance::SendShown(int shown) {
    if (ANetMessage* packet = CreatePacket(kPacketShown)) {
        packet->WriteUInt8(static_cast<uint32_t>(shown));
        SendPacket(packet, 0);
    }
}

// Sends the packet even if the instance is shown already, so the other side is told in any case.
void AModelInstance::Show() {
    ShowEngineObject();
    SendShown(1);
}

void AModelInstance::Hide() {
    HideEngineObject();
    SendShown(0);
}

// ---- transforms ----

void AModelInstance::SyncTransform() {
    // A hidden instance is not moved, and its hit boxes stay where they were until a sync after it
    // is shown again.
    if (engineObject_ == 0 || Node() == nullptr || shown_ == 0) return;
    if ((flags_ & kFlagFollowNode) == 0) return;
    // The object has to move before the hit boxes are updated, since their transforms are read
    // back from it.
    SetEngineObjectTransform(engineObject_, Node()->GetMatrix(nullptr));
    if ((flags_ & kFlagHitBoxesBound) != 0) UpdateHitBoxTransforms();
}

void AModelInstance::OnNodeMoved(int kind) {
    (void)kind;
    // On the server the object follows each move of the node at once. Unlike SyncTransform this
    // does so for hidden instances too and leaves the hit boxes alone.
    if (!GlobalGameInfo().IsServer() || (flags_ & kFlagFollowNode) == 0) return;
    if (engineObject_ == 0 || Node() == nullptr) return;
    SetEngineObjectTransform(engineObject_, Node()->GetMatrix(nullptr));
}

// The new instance shares the model but gets nothing else from this one here: textures, piece
// states, controls and attachments are not passed on.
AModelInstance* AModelInstance::Duplicate() {
    if (TheModelMng == nullptr || model_ == nullptr) return nullptr;
    return TheModelMng->CreateInstance(model_, "AModelInstance");
}

WNodeObject* AModelInstance::CopyForNode(WNodeBase* node) {
    (void)node;
    return Duplicate();
}

// ---- replication ----

void AModelInstance::SendUpdate(int32_t client) {
    WNodeObject::SendUpdate(client);
    // The controls are sent again only with an update for client -1; one for a single client ends
    // with the base class's part.
    if (client != -1) return;
    for (int i = 0; i < controls_.Count(); ++i)
        SetNodeControlMatrix(i, controls_[i]->transform);
}

int AModelInstance::OnFieldChanged(int index) {
    // The node field belongs to the base class, so its change is handled there.
    if (index == WNodeObject::NodeFieldIndex) return WNodeObject::OnFieldChanged(index);
    if (index == ModelEngineObjectField) {
        // Acts only once model_ is set, which the branch for the model name does. The received
        // object then becomes the model's prototype, and the rebuild reads nodes, sockets and
        // pieces from it.
        if (!modelName_.IsEmpty() && model_ != nullptr && engineObject_ != 0) {
            model_->SetOutsideObject(engineObject_);
            model_->BuildEngineTables();
        }
    } else if (index == ModelEngineObjectField + kModelNameOffset) {
        AModel* model = nullptr;
        if (TheModelMng != nullptr && !modelName_.IsEmpty()) {
            // A name ending in ".model", in any letter case, is loaded as a model info file; any
            // other is asked for by its name.
            model = EndsWithNoCase(modelName_, ".model") ? TheModelMng->LoadModel(modelName_.Text())
                                                         : TheModelMng->GetModel(modelName_.Text());
        }
        // A null result is stored too, so the instance does not go on with a model that no longer
        // matches its name.
        model_ = model;
        if (model == nullptr) MainLog.Printf("[mdl %d] pModel invalid!\n", ObjectId());
    } else if (index == ModelEngineObjectField + kFarFadeBeginOffset) {
        // farFadeBegin_ is registered after flags_ and modelName_, the two fields this step
        // depends on: the flag asks for the binding and the model supplies the boxes.
        if ((flags_ & kFlagHitBoxesBound) != 0) BindHitBoxes();
    }
    return 0;
}

void AModelInstance::OnReceivePacket(int packetType, ANetMessage& message) {
    NetReader reader(message);
    switch (packetType) {
        case kPacketNodeControl: {
            const int32_t value = static_cast<int32_t>(reader.UInt32());
            // ReadRotation takes its bytes from the message directly, so the reader is asked first
            // whether 16 are left. A short packet changes nothing.
            if (reader.Failed() || !reader.Expect(kRotationBytes)) return;
            const Vec4 q = message.ReadRotation(0);
            NodeControl* control = nullptr;
            // Controls are matched by their point's value, the only identification the packet
            // carries; those without a point cannot match.
            for (NodeControl* candidate : controls_) {
                if (candidate->point != nullptr && candidate->point->value == value) {
                    control = candidate;
                    break;
                }
            }
            if (control == nullptr) {
                ModelPoint* point = model_ != nullptr ? model_->FindPointByValue(value) : nullptr;
                // A value the model does not know is dropped, so a packet cannot create a control
                // without a point.
                if (point == nullptr) return;
                control = new NodeControl;
                control->point = point;
                control->name = point->name;
                // Created on demand, because the first packet for a point may arrive before anyone
                // here has asked for its control. The destructor deletes it with the others.
                controls_.Add(control);
            }
            // Only a rotation was sent, so the position is zero. The matrix is stored directly and
            // not through SetNodeControlMatrix, which would send a packet in turn.
            control->transform =
                MatrixOf(EngineRotation{q.x, q.y, q.z, q.w}, EngineVector{0.0f, 0.0f, 0.0f});
            break;
        }
        case kPacketPiece: {
            const uint32_t index = reader.UInt32();
            const uint32_t visible = reader.UInt8();
            if (reader.Failed() || index > static_cast<uint32_t>(pieceVisible_.Count())) return;
            SetPieceVisible(static_cast<int>(index), static_cast<int>(visible));
            break;
        }
        case kPacketShown: {
            const uint32_t shown = reader.UInt8();
            // A packet without its byte leaves the visibility as it is.
            if (reader.Failed()) return;
            if (shown != 0) {
                Show();
            } else {
                Hide();
            }
            break;
        }
        default:
            break;
    }
}

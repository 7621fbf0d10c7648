/*
 * Gives each shape an engine body and uses it for moves, segment queries and sphere searches. A
 * shape's constructor creates the body and enters its handle into the manager's map; the engine
 * callbacks use that map to turn a handle back into a collider and its group. MoveBy publishes the
 * mover and its hit in two file-level pointers, lets the engine move the body under a group
 * filter, then compares the position reached with the target. TestSegment filters by the same
 * group lists but passes the hit directly as user data. The file-level pointers and the cached
 * step height are shared by all colliders, so one move must end before another begins.
 */
#include "scene/collider.h"

#include <cmath>

#include "foundation/log.h"
#include "foundation/plugin_mng.h"
#include "scene/scene_classes.h"
#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/field_watch.h"
#include "shell/game_info.h"
#include "shell/wnode.h"

namespace {

// Texts of this many leading digits or more are never below the limit.
constexpr int32_t kGroupNumberLimit = 100000;
// Compared with each axis on its own, not with the length of the difference.
constexpr float kMoveTolerance = 1e-5f;
// TestSegment writes this distance before it casts, so a query that meets nothing leaves it in the
// hit.
constexpr float kNoSegmentHit = 100000.0f;

// The move in progress: the collision report fills its hit.
WCollider* CurrentMover = nullptr;
// Neither pointer owns anything. MoveBy sets both and clears both, and SharedCollisionReport does
// nothing while either is null.
ColliderHit* CurrentHit = nullptr;
// The step height last given to the engine.
float EngineStepHeight = -1.0f;

// Lives on MoveBy's stack and reaches MoveAccepts as user data, so it is valid for the length of
// one move.
struct MoveFilterData {
    ColliderHit* hit;
    WCollider* collider;
};

// Handle 0 and a handle missing from the map both fall back to kWorldGroup, so excluding that
// group also skips objects that are not colliders.
int32_t GroupOf(EngineHandle object) {
    WCollider* collider = TheColliderMng != nullptr && object != 0
                              ? TheColliderMng->FindByEngineObject(object)
                              : nullptr;
    return collider != nullptr ? collider->GroupId() : kWorldGroup;
}

// The user data is the ColliderHit given to TestSegment. Unlike MoveAccepts, this looks at the
// group alone, not at the object type or the active state.
bool SegmentGroupFilter(EngineHandle object, void* userData) {
    const auto* hit = static_cast<const ColliderHit*>(userData);
    return hit == nullptr || hit->PassesGroup(GroupOf(object));
}

// Whether an object blocks the move: not of object type 1, not an inactive collider,
// and of a group the hit's lists let pass.
bool MoveAccepts(EngineHandle object, uint16_t objectType, void* userData) {
    const auto* data = static_cast<const MoveFilterData*>(userData);
    if (objectType == 1) return false;
    WCollider* collider = TheColliderMng != nullptr && object != 0
                              ? TheColliderMng->FindByEngineObject(object)
                              : nullptr;
    // IsActive reads the bit that SetActive writes, so a collider switched off stops blocking
    // moves whatever its group is.
    if (collider != nullptr && !collider->IsActive()) return false;
    const int32_t group = collider != nullptr ? collider->GroupId() : kWorldGroup;
    return data == nullptr || data->hit == nullptr || data->hit->PassesGroup(group);
}

Vec4 Point(const EngineVector& v) {
    return Vec4(v.x, v.y, v.z, 1.0f);
}

float Distance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Makes a collider of the class through the registry; null when it is no collider.
WCollider* MakeCollider(const char* className) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin(className, AColliderMng::kPluginName);
    WCollider* collider = dynamic_cast<WCollider*>(object);
    // The registry may hand back an object of another class; it is deleted here because the caller
    // sees only null. Deleting null is harmless.
    if (collider == nullptr) delete object;
    return collider;
}

bool InGameMode() {
    return GlobalGameInfo().IsServer();
}

void RegisterForDistribution(WDistributable* object) {
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(object);
}

}  // namespace

int32_t ColliderGroupFromText(const char* text) {
    if (text == nullptr) return 0;
    if (text[0] >= '0' && text[0] <= '9') {
        // The leading number, read only as far as it can stay below the limit.
        int32_t value = 0;
        // The limit is tested before each step, so value never exceeds 99999 * 10 + 9 = 999999 and
        // cannot overflow. "123456" reaches 123456, fails the test below and, being longer than 4
        // characters, ends as 0. "000123" gives 123.
        for (const char* c = text; *c >= '0' && *c <= '9' && value < kGroupNumberLimit; ++c)
            value = value * 10 + (*c - '0');
        if (value < kGroupNumberLimit) return value;
    }
    int length = 0;
    // Counting stops at 5, which is enough to tell that a text is too long without walking all of
    // it.
    while (length <= 4 && text[length] != '\0')
        ++length;
    if (length > 4) return 0;
    uint32_t packed = 0;
    // Going through unsigned char keeps a byte of 0x80 or more from spreading its sign over the
    // higher bytes. The shifts are 24, 16, 8 and 0, so "wrld" packs to 0x77726C64, the same value
    // as kWorldGroup.
    for (int i = 0; i < length; ++i)
        packed |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (24 - 8 * i);
    return static_cast<int32_t>(packed);
}

// ---- ColliderHit ----

ColliderHit::~ColliderHit() {
    include.Release();
    exclude.Release();
}

// Neither MoveBy nor TestSegment calls this. A caller that reuses a hit must reset it first and
// then fill the lists and polygonRequest again, since they are cleared too.
void ColliderHit::Reset() {
    kind = kNothing;
    distance = 0.0f;
    point = Vec4();
    plane = Vec4();
    stop = Vec4();
    node = nullptr;
    collider = nullptr;
    include.Clear();
    exclude.Clear();
    polygonRequest = -1;
    polygon = 0;
    hitObject = 0;
    surface = 0;
    surface2 = 0;
    extra = -1;
}

bool ColliderHit::PassesGroup(int32_t group) const {
    // Exclusion wins: with 5 in both lists, group 5 passes this line and is refused by the next.
    if (!include.IsEmpty() && include.IndexOf(group) < 0) return false;
    return exclude.IndexOf(group) < 0;
}

// ---- WCollider ----

int WCollider::DimensionFieldIndex = -1;

// Being static, it finds its collider and hit through CurrentMover and CurrentHit rather than
// through the user data. Each accepted report overwrites plane, collider and node, so the last one
// of a move stands.
void WCollider::SharedCollisionReport(EngineHandle mover, const CollisionInfo& collision,
                                      void* /*userData*/) {
    if (CurrentMover == nullptr || CurrentHit == nullptr) return;
    // A report about another object, or one without a mover, must not write into this move's hit.
    if (mover == 0 || mover != CurrentMover->GetEngineObject()) return;
    CurrentHit->plane = Vec4(collision.planeNormal.x, collision.planeNormal.y,
                             collision.planeNormal.z, collision.planeDistance);
    WCollider* other = TheColliderMng != nullptr && collision.object != 0
                           ? TheColliderMng->FindByEngineObject(collision.object)
                           : nullptr;
    CurrentHit->collider = other;
    if (other != nullptr) {
        CurrentHit->node = other->Node();
    } else {
        // An object that is no collider may still belong to a brush; its node is then given while
        // collider stays null.
        CurrentHit->node = TheColliderMng != nullptr && collision.object != 0
                               ? TheColliderMng->FindBrushNode(collision.object)
                               : nullptr;
    }
}

// The body goes first, which also takes the handle out of the map, so that no lookup can answer a
// collider being destroyed.
WCollider::~WCollider() {
    DropBody();
    if (TheColliderMng != nullptr) TheColliderMng->Remove(this);
    // A collider deleted during its own move must not be reached by a later collision report.
    if (CurrentMover == this) {
        CurrentMover = nullptr;
        CurrentHit = nullptr;
    }
}

// The shapes call this after registering their dimensions. That keeps the first dimension at the
// same index in every shape, which the one static DimensionFieldIndex depends on.
void WCollider::RegisterIds() {
    RegisterField(kFieldInt, &groupId_, kDefaultRate);
    RegisterField(kFieldInt, &otherId_, kDefaultRate);
}

EngineHandle WCollider::CreateBody(uint32_t flags2) {
    EngineCreateRecord record;
    record.objectType = kEngineObjectType;
    record.flags = kEngineObjectFlags;
    record.flags2 = flags2;
    const EngineHandle handle = CreateEngineObject(&record);
    record.ReleaseBuffers();
    if (handle != 0 && EnginePhysics != nullptr)
        EnginePhysics->SetFrictionCoefficient(handle, 0.0f);
    // AddCollider ignores handle 0, so a refused creation leaves no map entry. The 0 stored below
    // then makes SetDims, DropBody and OnNodeMoved do nothing.
    if (TheColliderMng != nullptr) TheColliderMng->AddCollider(this, handle);
    engineObject_ = handle;
    report_ = &SharedCollisionReport;
    return handle;
}

void WCollider::DropBody() {
    if (engineObject_ == 0) return;
    // The map entry is erased before the engine removes the object, so a lookup made during the
    // removal no longer finds this collider. Zeroing the handle afterwards makes a second call
    // harmless.
    if (TheColliderMng != nullptr) TheColliderMng->RemoveCollider(engineObject_);
    if (FrameworkServer != nullptr) FrameworkServer->RemoveObject(engineObject_);
    engineObject_ = 0;
}

void WCollider::SetDims(float x, float y, float z) {
    // The shapes store a size before they call this, so a size set without a body is kept and can
    // be applied later, as Start does.
    if (engineObject_ == 0 || EnginePhysics == nullptr) return;
    EnginePhysics->SetObjectDims(engineObject_, EngineVector{x, y, z}, 0);
}

void WCollider::ReadGroupId() {
    if (const PropertyValue* group = FindProperty("groupid"))
        groupId_ = ColliderGroupFromText(group->GetString(""));
}

Vec4 WCollider::NodePosition() const {
    if (const WNode* node = dynamic_cast<const WNode*>(Node())) {
        // Row 3 of the world matrix holds the translation.
        const Matrix4& world = node->WorldMatrix();
        return Vec4(world.At(3, 0), world.At(3, 1), world.At(3, 2), 1.0f);
    }
    return Vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void WCollider::NotifyNodeMoved() {
    // The body is not placed here directly: the node passes the notice to its objects, and
    // OnNodeMoved then copies the world matrix to the engine.
    if (WNode* node = dynamic_cast<WNode*>(Node())) node->NotifyMoved(WNode::kMovedMatrix);
}

int WCollider::Initialize() {
    // The list is joined here, but the handle map already in CreateBody during construction.
    // FindByEngineObject can therefore answer a collider that FindByName does not see yet.
    if (TheColliderMng != nullptr) TheColliderMng->Add(this);
    SetFlags(kFlagCycle);
    return 0;
}

void WCollider::OnNodeMoved(int /*kind*/) {
    const WNode* node = dynamic_cast<const WNode*>(Node());
    if (node == nullptr || engineObject_ == 0) return;
    SetEngineObjectTransform(engineObject_, node->WorldMatrix());
}

ColliderHit& WCollider::MoveTo(const Vec4& position, ColliderHit& hit) {
    const Vec4 start = NodePosition();
    // With the node at (1, 2, 3) and a position of (4, 2, 3) the delta is (3, 0, 0). MoveBy adds
    // it to the same node position again.
    return MoveBy(Vec4(position.x - start.x, position.y - start.y, position.z - start.z, 0.0f),
                  hit);
}

// The start is the node's position, while the thing moved is the engine body. The node is not
// written here, so a caller that wants it to follow must move it, using the stop position after a
// blocked move.
ColliderHit& WCollider::MoveBy(const Vec4& delta, ColliderHit& hit) {
    CurrentMover = this;
    CurrentHit = &hit;
    const Vec4 start = NodePosition();
    const Vec4 target(start.x + delta.x, start.y + delta.y, start.z + delta.z, 1.0f);
    // The stair height is one engine setting for all colliders, so it is sent only when it differs
    // from the last one sent. The initial -1 can equal no positive height, which lets the first
    // one through.
    if (stepHeight_ > 0.0f && stepHeight_ != EngineStepHeight && EnginePhysics != nullptr) {
        EnginePhysics->SetStairHeight(stepHeight_);
        EngineStepHeight = stepHeight_;
    }
    // The engine receives the address of the filter, and through it of this data. Both are locals
    // and must not be used after MoveBy returns, hence the null filter pushed after the move.
    MoveFilterData data{&hit, this};
    CollisionFilter filter;
    filter.accept = &MoveAccepts;
    filter.report = report_;
    filter.userData = &data;
    if (EngineTovel != nullptr) {
        EngineTovel->ResetCollisionFilters();
        EngineTovel->PushCollisionFilter(&filter);
    }
    if (EnginePhysics != nullptr && FrameworkServer != nullptr && engineObject_ != 0) {
        EnginePhysics->MoveObject(engineObject_, EngineVector{target.x, target.y, target.z}, 0);
        // Preset to the target, so if the position query writes nothing the move counts as
        // complete.
        EngineVector reached{target.x, target.y, target.z};
        FrameworkServer->GetObjectPos(engineObject_, &reached);
        // From (4, 0, 0) towards (10, 0, 0) with a stop at (7, 0, 0), x is off by 3, so kind
        // becomes 2, stop is (7, 0, 0) and distance is 3. A report may have filled plane and node
        // even when this test fails, so kind is what tells a blocked move.
        if (std::fabs(reached.x - target.x) >= kMoveTolerance ||
            std::fabs(reached.y - target.y) >= kMoveTolerance ||
            std::fabs(reached.z - target.z) >= kMoveTolerance) {
            hit.kind = ColliderHit::kBlocked;
            hit.stop = Point(reached);
            hit.distance = Distance(hit.stop, start);
        }
    }
    if (EngineTovel != nullptr) EngineTovel->PushCollisionFilter(nullptr);
    CurrentMover = nullptr;
    CurrentHit = nullptr;
    return hit;
}

// The state bit is inverted: set means off. It is written before the engine checks, so IsActive is
// right even without a body, and the other bits of the second id are kept.
void WCollider::SetActive(bool on) {
    if (on) {
        SetSecondId(SecondId() & ~1);
    } else {
        SetSecondId(SecondId() | 1);
    }
    if (EngineCommon == nullptr || engineObject_ == 0) return;
    EngineCommon->SetObjectFlags(engineObject_, 0, on ? kActiveFlagA : 0, kActiveFlagA);
    EngineCommon->SetObjectFlags(engineObject_, 0, on ? kActiveFlagB : 0, kActiveFlagB);
}

// Only the flags change here; the height itself reaches the engine with the next MoveBy. The
// stored height starts at 0, so setting 0 first does nothing.
void WCollider::SetStepHeight(float value) {
    if (value == stepHeight_) return;
    stepHeight_ = value;
    if (EngineCommon == nullptr || engineObject_ == 0) return;
    EngineCommon->SetObjectFlags(engineObject_, 0, value > 0.0f ? kStepFlags : 0, kStepFlags);
}

// ---- AColliderSphere ----

AColliderSphere::AColliderSphere() {
    // Each constructor writes this shared index again. The body made below gets no dimensions yet;
    // SetRadius supplies them later.
    DimensionFieldIndex = RegisterField(kFieldFloat, &radius_, kDefaultRate);
    RegisterIds();
    CreateBody(0);
}

int AColliderSphere::Initialize() {
    WCollider::Initialize();
    // Off the server the properties are not read and the distribution manager is not joined,
    // though the collider is already listed by the shared part.
    if (!InGameMode()) return 0;
    // Without the property the radius stays at its initial 1; the 10 is only the fallback given to
    // GetFloat.
    if (const PropertyValue* radius = FindProperty("radius")) SetRadius(radius->GetFloat(10.0f));
    ReadGroupId();
    RegisterForDistribution(this);
    return 0;
}

int AColliderSphere::OnFieldChanged(int index) {
    const int result = WCollider::OnFieldChanged(index);
    // The registered field is radius_ itself, so it already holds the new value; calling the
    // setter passes it on to the engine.
    if (index == DimensionFieldIndex) SetRadius(radius_);
    return result;
}

void AColliderSphere::SetNode(WNodeBase* node) {
    WCollider::SetNode(node);
    // Must follow the base call, because the notice goes to the node that is current by then. With
    // a null node nothing is sent.
    NotifyNodeMoved();
}

WCollider* AColliderSphere::CreateShape() const {
    auto* sphere = dynamic_cast<AColliderSphere*>(MakeCollider("AColliderSphere"));
    // Only the size is carried over; the group id, the node and the active state are not copied.
    if (sphere != nullptr) sphere->SetRadius(radius_);
    return sphere;
}

void AColliderSphere::SetRadius(float r) {
    radius_ = r;
    SetDims(r, r, r);
}

// ---- AColliderBox ----

AColliderBox::AColliderBox() {
    DimensionFieldIndex = RegisterField(kFieldVector, &size_, kDefaultRate);
    RegisterIds();
    CreateBody(0);
}

int AColliderBox::Initialize() {
    WCollider::Initialize();
    if (!InGameMode()) return 0;
    // "sizex" decides whether the size is read at all; with only "sizex" = 5 the result is (5, 0,
    // 0). The size is just stored here and reaches the engine through SetSize.
    if (const PropertyValue* x = FindProperty("sizex")) {
        const PropertyValue* y = FindProperty("sizey");
        const PropertyValue* z = FindProperty("sizez");
        size_ = Vec4(x->GetFloat(0.0f), y != nullptr ? y->GetFloat(0.0f) : 0.0f,
                     z != nullptr ? z->GetFloat(0.0f) : 0.0f, 1.0f);
    }
    ReadGroupId();
    RegisterForDistribution(this);
    return 0;
}

int AColliderBox::OnFieldChanged(int index) {
    const int result = WCollider::OnFieldChanged(index);
    if (index == DimensionFieldIndex) SetSize(size_);
    return result;
}

void AColliderBox::SetNode(WNodeBase* node) {
    WCollider::SetNode(node);
    NotifyNodeMoved();
}

WCollider* AColliderBox::CreateShape() const {
    auto* box = dynamic_cast<AColliderBox*>(MakeCollider("AColliderBox"));
    if (box != nullptr) box->SetSize(size_);
    return box;
}

void AColliderBox::SetSize(const Vec4& size) {
    size_ = size;
    SetDims(size.x, size.y, size.z);
}

// ---- AColliderCylinder ----

AColliderCylinder::AColliderCylinder() {
    DimensionFieldIndex = RegisterField(kFieldFloat, &radius_, kDefaultRate);
    // Must directly follow the radius, because OnFieldChanged recognises the height as
    // DimensionFieldIndex + 1.
    RegisterField(kFieldFloat, &height_, kDefaultRate);
    RegisterIds();
    CreateBody(kEngineObjectFlags2);
}

int AColliderCylinder::Initialize() {
    WCollider::Initialize();
    RegisterForDistribution(this);
    return 0;
}

int AColliderCylinder::OnFieldChanged(int index) {
    const int result = WCollider::OnFieldChanged(index);
    if (index == DimensionFieldIndex) SetRadius(radius_);
    if (index == DimensionFieldIndex + 1) SetHeight(height_);
    return result;
}

void AColliderCylinder::Start() {
    SetRadius(radius_);
    SetHeight(height_);
}

// A null node returns early and keeps the present body. Otherwise the order matters: the
// dimensions, flags and placement all need the new handle from CreateBody. SetActive(true) also
// clears the off bit, so a collider switched off earlier is on again after it is hung on a node.
void AColliderCylinder::SetNode(WNodeBase* node) {
    WCollider::SetNode(node);
    if (node == nullptr) return;
    // The new engine object replaces the first one everywhere: a handle left in the
    // map would answer a collider that may since have been deleted.
    DropBody();
    CreateBody(0);
    SetRadius(radius_);
    SetHeight(height_);
    SetActive(true);
    NotifyNodeMoved();
}

WCollider* AColliderCylinder::CreateShape() const {
    auto* cylinder = dynamic_cast<AColliderCylinder*>(MakeCollider("AColliderCylinder"));
    if (cylinder != nullptr) {
        cylinder->SetRadius(radius_);
        cylinder->SetHeight(height_);
    }
    return cylinder;
}

void AColliderCylinder::SetRadius(float r) {
    radius_ = r;
    // The engine takes all three dimensions at once, so each setter sends the stored value of the
    // other along with its own.
    SetDims(r, height_, r);
}

void AColliderCylinder::SetHeight(float h) {
    height_ = h;
    SetDims(radius_, h, radius_);
}

// ---- WColliderMng ----

WColliderMng::~WColliderMng() {
    RemoveAll();
    colliders_.Release();
}

void WColliderMng::Add(WCollider* collider) {
    if (collider != nullptr) colliders_.Add(collider);
}

void WColliderMng::Remove(WCollider* collider) {
    // The last collider moves into the gap, so an index used with GetAt may name another collider
    // after a removal.
    colliders_.RemoveSwap(collider);
}

WCollider* WColliderMng::FindByName(const char* name) const {
    if (name == nullptr) return nullptr;
    const Symbol wanted(name);
    for (WCollider* collider : colliders_) {
        // Colliders without a node have no name to compare and are passed over.
        const WNode* node = dynamic_cast<const WNode*>(collider->Node());
        if (node != nullptr && node->Name() == wanted) return collider;
    }
    return nullptr;
}

void WColliderMng::RemoveAll() {
    // Each collider is taken off before it is deleted, so the loop ends even when a
    // destruction does not find this list.
    while (!colliders_.IsEmpty()) {
        WCollider* collider = colliders_[0];
        colliders_.RemoveSwapLast(0);
        delete collider;
    }
}

WCollider* WColliderMng::GetAt(int index) const {
    return index >= 0 && index < colliders_.Count() ? colliders_[index] : nullptr;
}

// ---- AColliderMng ----

AColliderMng::~AColliderMng() {
    // Deleting a collider calls back into RemoveCollider and so needs handles_. That map is gone
    // by the time the base destructor runs, so the list has to be emptied here.
    RemoveAll();
}

WCollider* AColliderMng::CreateCollider(int kind, WNodeBase* node) {
    const char* className = nullptr;
    switch (kind) {
        case WCollider::kShapeBox:
            className = "AColliderBox";
            break;
        case WCollider::kShapeSphere:
            className = "AColliderSphere";
            break;
        case WCollider::kShapeCylinder:
            className = "AColliderCylinder";
            break;
        default:
            return nullptr;
    }
    WCollider* collider = MakeCollider(className);
    if (collider == nullptr) return nullptr;
    if (node != nullptr) node->AttachObject(collider);
    // Enters the collider into the list of TheColliderMng, which owns it from then on.
    collider->Initialize();
    return collider;
}

// The caller's kind survives a miss, and so do the old point and plane; a null node with the
// preset distance is what a miss leaves.
ColliderHit& AColliderMng::TestSegment(const Vec4& from, const Vec4& to, ColliderHit& hit) {
    hit.distance = kNoSegmentHit;
    hit.extra = -1;
    if (FrameworkServer == nullptr) {
        hit.node = nullptr;
        return hit;
    }
    SegmentQuery query;
    query.from = EngineVector{from.x, from.y, from.z};
    query.to = EngineVector{to.x, to.y, to.z};
    // A polygon request of 0 or more adds the bit of value 4: 3 + 4 = 7.
    query.flags = hit.polygonRequest >= 0 ? 7u : 3u;
    query.filter = &SegmentGroupFilter;
    query.userData = &hit;
    SegmentHit found;
    if (!FrameworkServer->IntersectSegment(query, &found)) {
        hit.node = nullptr;
        return hit;
    }
    hit.hitObject = found.object;
    if (found.object != 0) {
        // Provisional: it goes back to kBlocked below when the handle belongs to no collider.
        hit.kind = ColliderHit::kCollider;
        if (WCollider* collider = FindByEngineObject(found.object)) {
            hit.collider = collider;
            hit.node = collider->Node();
        } else {
            hit.kind = ColliderHit::kBlocked;
            if (WNodeBase* brushNode = FindBrushNode(found.object)) hit.node = brushNode;
        }
    } else {
        hit.kind = ColliderHit::kBlocked;
        hit.node = nullptr;
    }
    // Runs after kind is settled, so a collider hit never gets a polygon. A result of 0 from
    // GetPolygonSurface counts as success; otherwise both surface fields keep their values.
    if (hit.kind == ColliderHit::kBlocked && hit.polygonRequest >= 0) {
        hit.polygon = found.polygon;
        uint32_t surface = 0;
        if (EngineCommon != nullptr &&
            EngineCommon->GetPolygonSurface(found.polygon, &surface) == 0) {
            hit.surface = surface;
            hit.surface2 = surface;
        }
    }
    hit.point = Point(found.point);
    // Measured from the segment's start: from the origin to a point (3, 4, 0) it is 5.
    hit.distance = Distance(hit.point, from);
    hit.plane =
        Vec4(found.planeNormal.x, found.planeNormal.y, found.planeNormal.z, found.planeDistance);
    return hit;
}

// Compares squares and so needs no root: with radius 5 an offset of (3, 4, 0) gives 25 <= 25 and
// is included. The list is not cleared first, so the count answered includes entries it already
// held.
int AColliderMng::FindInSphere(const Vec4& centre, float radius, DynArray<WCollider*>& out) const {
    const float limit = radius * radius;
    for (WCollider* collider : colliders_) {
        const WNode* node = dynamic_cast<const WNode*>(collider->Node());
        if (node == nullptr) continue;
        const Matrix4& world = node->WorldMatrix();
        const float dx = world.At(3, 0) - centre.x;
        const float dy = world.At(3, 1) - centre.y;
        const float dz = world.At(3, 2) - centre.z;
        if (dx * dx + dy * dy + dz * dz <= limit) out.Add(collider);
    }
    return out.Count();
}

WCollider* AColliderMng::FindByEngineObject(EngineHandle handle) const {
    const auto found = handles_.find(handle);
    return found != handles_.end() ? found->second : nullptr;
}

void AColliderMng::AddBrush(WNodeObject* brush, EngineHandle handle) {
    if (brush == nullptr) return;
    const WNodeBase* node = brush->Node();
    ServerLog.Printf("Brush addded = %d, %s\n", static_cast<int>(handle),
                     node != nullptr ? node->NameText() : "");
    // The map does not own the brush. FindBrushNode asks it for its node at each lookup, so a
    // brush must be taken out with RemoveBrush before it is destroyed.
    brushes_.emplace(handle, brush);
}

void AColliderMng::RemoveBrush(EngineHandle handle) {
    brushes_.erase(handle);
}

WNodeBase* AColliderMng::FindBrushNode(EngineHandle handle) const {
    const auto found = brushes_.find(handle);
    return found != brushes_.end() ? found->second->Node() : nullptr;
}

void AColliderMng::AddCollider(WCollider* collider, EngineHandle handle) {
    if (collider == nullptr || handle == 0) return;
    ServerLog.Printf("Collider added = %x\n", static_cast<unsigned>(handle));
    // A handle already present is mapped to the new collider, whereas AddBrush keeps the first
    // entry.
    handles_[handle] = collider;
}

void AColliderMng::RemoveCollider(EngineHandle handle) {
    handles_.erase(handle);
}

// Walks the whole map, since it is keyed by handle. A cylinder hung on a node should still count
// 1, because SetNode drops the first body before making the second.
int AColliderMng::CountHandlesOf(const WCollider* collider) const {
    int count = 0;
    for (const auto& entry : handles_) {
        if (entry.second == collider) ++count;
    }
    return count;
}

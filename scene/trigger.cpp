/*
 * Tracks which objects are inside which box triggers and turns an object's movement segment into
 * enter, inside and exit events. TestSegment drops far triggers with a bounding sphere, tests the
 * box in the node's local axes, then calls OnObjectIn or OnObjectOut. These update the trigger's
 * inside set, post messages to the target nodes and call the hooks for derived triggers. The set
 * lasts from one test to the next and decides whether a touch counts as an enter or as still
 * inside. Only a server changes trigger state here; elsewhere TestSegment runs the geometry
 * without effect. Triggers join and leave the list through the global TheTriggerMng.
 */
#include "scene/trigger.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "foundation/log.h"
#include "foundation/plugin_mng.h"
#include "scene/scene_classes.h"
#include "shell/distribution_mng.h"
#include "shell/field_watch.h"
#include "shell/game_info.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"

namespace {

// Calls visit(part) for every comma-separated part of the text, each trimmed of
// blanks; nothing for a text that is empty once trimmed.
template <class Visit>
void ForEachListPart(const char* text, Visit visit) {
    WString rest(text != nullptr ? text : "");
    rest.Trim(' ');
    // Only a wholly blank text stops here. An empty part between commas is still visited, so
    // "a,,b" gives three visits, the second with an empty part.
    if (rest.IsEmpty()) return;
    int start = 0;
    while (true) {
        const int comma = rest.FindChar(',', start);
        WString part;
        // Length -1 takes the rest of the text. For "3, 5" the comma is at 1, so the first part is
        // "3"; the next search starts at 2, finds no comma and yields " 5", trimmed to "5".
        part.AssignMid(rest, start, comma < 0 ? -1 : comma - start);
        part.Trim(' ');
        visit(part);
        if (comma < 0) break;
        start = comma + 1;
    }
}

uintptr_t KeyOf(const WNodeObject* object) {
    return reinterpret_cast<uintptr_t>(object);
}

const char* NodeNameOf(const WNodeObject* object) {
    if (object == nullptr || object->Node() == nullptr) return "";
    return object->Node()->NameText();
}

// True on the server, the only side that reads trigger properties and raises trigger events.
bool GameMode() {
    return GlobalGameInfo().IsServer();
}

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

// One bit for each face the point lies beyond; 0 means inside, and the strict comparisons count a
// point on a face as inside. For a box from -1 to 1 the point (2, 0, -3) gives 1 + 16 = 17. On z
// the min face has the lower bit, unlike x and y, and the bit tables in SegmentHitsBox must match.
int OutCode(const Vec3& p, const Vec3& lo, const Vec3& hi) {
    int code = 0;
    if (p.x > hi.x) code |= 1;
    if (p.x < lo.x) code |= 2;
    if (p.y > hi.y) code |= 4;
    if (p.y < lo.y) code |= 8;
    if (p.z < lo.z) code |= 16;
    if (p.z > hi.z) code |= 32;
    return code;
}

float Axis(const Vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

// ---- list parsers and the box test ----

void ParseTriggerIds(const char* text, SortedSet<int32_t>& ids) {
    ids.Clear();
    ForEachListPart(text, [&ids](const WString& part) {
        // The set sorts and merges, so "7,3,7" becomes 3, 7. An empty part reads as 0, so "3,,5"
        // also admits id 0.
        ids.Insert(static_cast<int32_t>(std::atoi(part.Text())));
    });
}

void ResolveTargetNodes(const char* text, DynArray<WNode*>& targets) {
    // Cleared before the manager check, so that without a node manager the list ends up empty
    // instead of keeping old targets.
    targets.Clear();
    if (TheNodeMng == nullptr) return;
    ForEachListPart(text, [&targets](const WString& part) {
        if (WNode* node = TheNodeMng->FindNodeByName(part.Text())) targets.Add(node);
    });
}

bool SegmentHitsBox(const Vec3& boxMin, const Vec3& boxMax, const Vec3& p0, const Vec3& p1,
                    Vec3* hit) {
    const int code0 = OutCode(p0, boxMin, boxMax);
    const int code1 = OutCode(p1, boxMin, boxMax);
    // An inside start wins over an inside end, which gives TestSegment a distance of zero for an
    // object that is already in the box.
    if (code0 == 0) {
        *hit = p0;
        return true;
    }
    if (code1 == 0) {
        *hit = p1;
        return true;
    }
    // Both ends beyond the same face cannot touch the box. Passing this test proves no hit yet,
    // since a diagonal segment may still go past a corner; the face loop settles that.
    if ((code0 & code1) != 0) return false;
    // The bits of each axis: the face at max, the face at min.
    const int maxBits[3] = {1, 4, 32};
    const int minBits[3] = {2, 8, 16};
    for (int axis = 0; axis < 3; ++axis) {
        if ((code0 & (maxBits[axis] | minBits[axis])) == 0) continue;
        const float face = (code0 & maxBits[axis]) != 0 ? Axis(boxMax, axis) : Axis(boxMin, axis);
        const float a = Axis(p0, axis);
        const float b = Axis(p1, axis);
        if (b == a) continue;
        // p0 is beyond this face and p1 is not, so f lies between 0 and 1. For a box from -1 to 1
        // and a segment from x = -3 to x = 3, the face is -1, f = (-1 + 3) / 6 = 1/3 and the point
        // has x = -1.
        const float f = (face - a) / (b - a);
        const Vec3 point(p0.x + (p1.x - p0.x) * f, p0.y + (p1.y - p0.y) * f,
                         p0.z + (p1.z - p0.z) * f);
        bool within = true;
        for (int other = 0; other < 3; ++other) {
            // The face's own axis is left out because rounding could put the computed point just
            // off the face and lose a real hit.
            if (other == axis) continue;
            const float v = Axis(point, other);
            if (v < Axis(boxMin, other) || v > Axis(boxMax, other)) within = false;
        }
        if (within) {
            *hit = point;
            return true;
        }
    }
    return false;
}

void ForgetInTriggerMessages(const WNodeObject* object) {
    if (TheMessageMng == nullptr || object == nullptr) return;
    for (int i = 0; i < TheMessageMng->GetQueueCount(); ++i) {
        auto* message = dynamic_cast<WTriggerMessage*>(TheMessageMng->GetQueued(i));
        if (message == nullptr) continue;
        // The message stays in the queue with the pointer cleared, so whoever reads it later must
        // expect a null object or trigger.
        if (message->object == object) message->object = nullptr;
        if (message->trigger == object) message->trigger = nullptr;
    }
}

// ---- WTrigger ----

WTrigger::~WTrigger() {
    // When the manager itself deletes the trigger, RemoveAll has already unlisted it, and this
    // Remove finds nothing and counts nothing.
    if (TheTriggerMng != nullptr) TheTriggerMng->Remove(this);
}

int WTrigger::Initialize() {
    if (TheTriggerMng != nullptr) TheTriggerMng->Add(this);
    return 0;
}

// ---- ATrigger ----

ATrigger::ATrigger() {
    // The target and id texts are registered, but the lists built from them are not; Start
    // rebuilds those lists from the texts.
    RegisterField(kFieldSymbol, &target_, kDefaultRate);
    RegisterField(kFieldSymbol, &msgName_, kDefaultRate);
    RegisterField(kFieldSymbol, &msgType_, kDefaultRate);
    RegisterField(kFieldInt, &shown_, kDefaultRate);
    RegisterField(kFieldVector, &size_, kDefaultRate);
    RegisterField(kFieldFloat, &radius_, kDefaultRate);
    RegisterField(kFieldInt, &useRay_, kDefaultRate);
    RegisterField(kFieldString, &triggerIdText_, kDefaultRate);
    // Added with OR so that the flags set by the base classes stay.
    SetFlags(Flags() | 2);
}

ATrigger::~ATrigger() = default;

int ATrigger::Save(WFileBase& file) {
    (void)file;
    return 0;
}

int ATrigger::Load(WFileBase& file) {
    (void)file;
    return 0;
}

int ATrigger::Initialize() {
    WTrigger::Initialize();
    // Off the server the trigger is only listed: no properties are read, and it is neither added
    // for distribution nor marked valid here.
    if (!GameMode()) return 0;
    // A missing property leaves the member's default, "onenter" here and "trigger" for the type.
    if (const PropertyValue* name = FindProperty("msgname")) msgName_ = Symbol(name->GetString(""));
    if (const PropertyValue* type = FindProperty("msgtype")) msgType_ = Symbol(type->GetString(""));
    if (const PropertyValue* ray = FindProperty("useray")) useRay_ = ray->GetInt(0);
    if (const PropertyValue* target = FindProperty("target"))
        target_ = Symbol(target->GetString(""));
    if (const PropertyValue* ids = FindProperty("triggerid")) {
        triggerIdText_ = ids->GetString("");
        SetTriggerIds(triggerIdText_.Text());
    }
    // "sizex" switches the whole size on: "sizey" or "sizez" alone is ignored, and beside "sizex"
    // a missing one counts as 0, which makes the box flat on that axis.
    if (const PropertyValue* sizeX = FindProperty("sizex")) {
        const PropertyValue* sizeY = FindProperty("sizey");
        const PropertyValue* sizeZ = FindProperty("sizez");
        const float x = sizeX->GetFloat(0.0f);
        const float y = sizeY != nullptr ? sizeY->GetFloat(0.0f) : 0.0f;
        const float z = sizeZ != nullptr ? sizeZ->GetFloat(0.0f) : 0.0f;
        size_ = Vec4(x, y, z, 1.0f);
        // Half the box diagonal plus a fifth as margin: half extents 3, 4, 0 give 5 * 1.2 = 6.
        // TestSegment skips the box test outside this sphere, so a radius smaller than the box
        // would lose hits.
        radius_ = std::sqrt(x * x + y * y + z * z) * 1.2f;
    }
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    SetValid(true);
    return 0;
}

void ATrigger::Start() {
    ServerLog.Printf("Trigger %s = Ids = %s\n", NodeName(), triggerIdText_.Text());
    SetTriggerIds(triggerIdText_.Text());
    // Names that match no node yet are skipped. PostTriggerMessage looks them up again only while
    // the list is completely empty.
    SetTargets(target_.Text());
}

int ATrigger::GetTypeCode() const {
    return kTypeAreaOrTrigger;
}

void ATrigger::OnShow() {
    shown_ = 1;
    ServerLog.Printf("Trigger[%s] shown!\n", NodeName());
}

void ATrigger::OnHide() {
    // TestSegment passes over a hidden trigger entirely, so objects inside stay in its set and get
    // no exit until it is shown and tested again.
    shown_ = 0;
    ServerLog.Printf("Trigger[%s] hidden!\n", NodeName());
}

void ATrigger::ReceiveMessage(WMessage* message) {
    (void)message;
}

int ATrigger::AcceptObject(WNodeObject* object) {
    (void)object;
    return 0;
}

void ATrigger::OnEnter(WNodeObject* object) {
    (void)object;
}

void ATrigger::OnExit(WNodeObject* object) {
    (void)object;
}

void ATrigger::OnInside(WNodeObject* object) {
    (void)object;
}

int32_t ATrigger::TriggerIdOf(const WNodeObject* object) const {
    // A null object counts as id 0, so a trigger with an id list takes it only when 0 is listed.
    return object != nullptr ? object->SecondId() : 0;
}

void ATrigger::SetTriggerIds(const char* text) {
    ParseTriggerIds(text, ids_);
}

void ATrigger::SetTargets(const char* text) {
    ResolveTargetNodes(text, targets_);
}

void ATrigger::PostTriggerMessage(int kind, WNodeObject* object) {
    if (targets_.IsEmpty()) SetTargets(target_.Text());
    if (TheMessageMng == nullptr) return;
    const char* name = "";
    const char* type = "";
    if (kind == kEnter) {
        name = msgName_.Text();
        type = msgType_.Text();
    } else if (kind == kInside) {
        name = "oninside";
        type = "trigger";
    } else if (kind == kExit) {
        name = "onexit";
        type = "trigger";
    }
    // Delivery may run any object's message handler; the list is read by index so
    // that a handler that changes it cannot leave the loop on freed storage.
    for (int i = 0; i < targets_.Count(); ++i) {
        WNode* target = targets_[i];
        WMessage* posted = TheMessageMng->Post(name, type, "WTriggerMessage", 0);
        auto* message = dynamic_cast<WTriggerMessage*>(posted);
        // Null when no message was posted or it has another class; that target is skipped and the
        // others still get theirs.
        if (message == nullptr) continue;
        // The fields are filled before delivery because the target's handler reads them.
        message->senderNode = Node();
        message->trigger = this;
        message->object = object;
        if (TheNodeMng != nullptr) TheNodeMng->DeliverMessage(target, message);
    }
}

int ATrigger::OnObjectIn(WNodeObject* object) {
    // An empty id set lets every object through to AcceptObject. A rejection leaves the inside set
    // alone; TestSegment then calls OnObjectOut, so an object that stops qualifying while inside
    // gets a proper exit.
    if (!ids_.IsEmpty() && !ids_.Contains(TriggerIdOf(object))) return 1;
    if (AcceptObject(object) != 0) return 1;
    if (inside_.Contains(KeyOf(object))) {
        PostTriggerMessage(kInside, object);
        OnInside(object);
        return 0;
    }
    // Posted before the insert, so a handler that asks IsInside during delivery still gets false,
    // while OnEnter, called after the insert, gets true.
    PostTriggerMessage(kEnter, object);
    inside_.Insert(KeyOf(object));
    ServerLog.Printf("%s->%s (enter)\n", NodeNameOf(object), NodeName());
    OnEnter(object);
    return 0;
}

int ATrigger::OnObjectOut(WNodeObject* object) {
    // TestSegment calls this for each miss, and this check keeps objects that never entered from
    // raising exits.
    if (!inside_.Contains(KeyOf(object))) return 1;
    // The mirror of entering: handlers run during delivery still see the object inside, OnExit
    // sees it gone.
    PostTriggerMessage(kExit, object);
    inside_.Remove(KeyOf(object));
    ServerLog.Printf("%s->%s (exit)\n", NodeNameOf(object), NodeName());
    OnExit(object);
    return 0;
}

bool ATrigger::ForgetObject(const WNodeObject* object) {
    return inside_.Remove(KeyOf(object));
}

bool ATrigger::IsInside(const WNodeObject* object) const {
    return inside_.Contains(KeyOf(object));
}

const char* ATrigger::NodeName() const {
    return NodeNameOf(this);
}

// ---- WTriggerMng ----

WTriggerMng::~WTriggerMng() {
    // The list storage must outlive this call, because each deleted trigger's destructor may come
    // back through Remove.
    RemoveAll();
    triggers_.Release();
}

WTrigger* WTriggerMng::FindByName(const Symbol& name) const {
    for (int i = 0; i < triggers_.Count(); ++i) {
        const WNode* node = dynamic_cast<const WNode*>(triggers_[i]->Node());
        if (node != nullptr && node->Name() == name) return triggers_[i];
    }
    return nullptr;
}

void WTriggerMng::RemoveAll() {
    while (!triggers_.IsEmpty()) {
        WTrigger* trigger = triggers_[0];
        // Unlisted before the delete, so that the destructor does not find the trigger and count
        // its removal twice. Reading entry 0 afresh each round also copes with a destructor that
        // removes other triggers.
        triggers_.RemoveSwapLast(0);
        ++removals_;
        delete trigger;
    }
}

int WTriggerMng::Add(WTrigger* trigger) {
    if (trigger == nullptr) return -1;
    const int index = triggers_.IndexOf(trigger);
    if (index >= 0) return index;
    triggers_.Add(trigger);
    return triggers_.Count() - 1;
}

void WTriggerMng::Remove(WTrigger* trigger) {
    const int index = triggers_.IndexOf(trigger);
    if (index < 0) return;
    // Indices are not stable: removing A from A, B, C leaves C, B. Code that keeps an index across
    // a removal may reach another trigger.
    triggers_.RemoveSwapLast(index);
    ++removals_;
}

WTrigger* WTriggerMng::GetAt(int index) const {
    return index >= 0 && index < triggers_.Count() ? triggers_[index] : nullptr;
}

// ---- ATriggerMng ----

void ATriggerMng::Update() {}

WTrigger* ATriggerMng::CreateTrigger(const char* className, WNodeBase* node) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin(className, kPluginName);
    auto* trigger = dynamic_cast<WTrigger*>(object);
    if (trigger == nullptr) {
        // The registry may have made an object that is not a trigger; it is deleted here so that
        // it does not leak.
        delete object;
        return nullptr;
    }
    if (node != nullptr) node->AttachObject(trigger);
    // Listed at once, without waiting for Initialize, whose own Add then finds the trigger and
    // lists nothing new.
    Add(trigger);
    return trigger;
}

int ATriggerMng::TestSegment(const Vec3& from, const Vec3& to, WNodeObject* object,
                             DynArray<ATrigger*>& hits) {
    const bool gameMode = GameMode();
    Vec3 dir = Sub(to, from);
    const float length = std::sqrt(Dot(dir, dir));
    // An object that hardly moved keeps its near-zero direction, which avoids a division by zero;
    // if it starts within a trigger's sphere, the box test still runs.
    if (length >= 1e-5f) dir = Vec3(dir.x / length, dir.y / length, dir.z / length);

    // Triggers by the squared distance from the start to the hit, nearest first.
    std::map<double, ATrigger*> touched;
    // Entering or leaving posts messages whose handlers may change the list; the
    // triggers are read by index and a trigger gone meanwhile is not reached.
    for (int i = 0; i < GetCount(); ++i) {
        auto* trigger = dynamic_cast<ATrigger*>(GetAt(i));
        if (trigger == nullptr || !trigger->IsShown()) continue;
        const WNode* node = dynamic_cast<const WNode*>(trigger->Node());
        if (node == nullptr) continue;
        // Rows 0 to 2 of the matrix are the node's axes and row 3 is its position.
        const Matrix4& world = node->WorldMatrix();
        const Vec3 centre(world.At(3, 0), world.At(3, 1), world.At(3, 2));
        const float r = trigger->Radius();
        const Vec3 toCentre = Sub(centre, from);
        const float d2 = Dot(toCentre, toCentre);
        bool miss = false;
        // A start inside the sphere goes straight to the box test. Otherwise p is how far along
        // the segment the centre lies and disc is the squared half chord. With r = 2 and the
        // centre 5 straight ahead, disc = 4 - (25 - 25) = 4 and s = 5 - 2 = 3, so a segment
        // shorter than 3 misses.
        if (d2 >= r * r) {
            const float p = Dot(toCentre, dir);
            const float disc = r * r - (d2 - p * p);
            if (disc < 0.0f) {
                miss = true;
            } else {
                const float s = p - std::sqrt(disc);
                miss = s < 0.0f || s > length;
            }
        }
        if (miss) {
            // A miss is an event too: this is how an object that moved far away leaves the
            // trigger.
            if (gameMode) trigger->OnObjectOut(object);
            continue;
        }
        Vec3 local[2];
        const Vec3 ends[2] = {from, to};
        for (int e = 0; e < 2; ++e) {
            const Vec3 rel = Sub(ends[e], centre);
            // Projecting on the node's axes gives local coordinates, where the box is simply -size
            // to size. This undoes the node's rotation as long as the axes are perpendicular and
            // of unit length.
            local[e] = Vec3(Dot(rel, Vec3(world.At(0, 0), world.At(0, 1), world.At(0, 2))),
                            Dot(rel, Vec3(world.At(1, 0), world.At(1, 1), world.At(1, 2))),
                            Dot(rel, Vec3(world.At(2, 0), world.At(2, 1), world.At(2, 2))));
        }
        const Vec4& size = trigger->Size();
        Vec3 point;
        const bool hit = SegmentHitsBox(Vec3(-size.x, -size.y, -size.z),
                                        Vec3(size.x, size.y, size.z), local[0], local[1], &point);
        if (!gameMode) continue;
        if (!hit) {
            trigger->OnObjectOut(object);
            continue;
        }
        const Vec3 offset = Sub(point, local[0]);
        double key = Dot(offset, offset);
        // The map keeps one trigger per key, so equal distances are nudged apart instead of
        // dropping a trigger. Three boxes that all contain the start get the keys 0, 0.001 and
        // 0.002, in list order.
        while (touched.count(key) != 0) {
            const double next = key + 0.001;
            // Far keys where 0.001 is below the precision take the next value up.
            key = next > key ? next : std::nextafter(key, HUGE_VAL);
        }
        touched.emplace(key, trigger);
    }
    const uint32_t removalsBefore = Removals();
    // Runs after the loop above, so exits for missed triggers go out before the first enter of
    // this call. Off the server the map is empty.
    for (const auto& entry : touched) {
        ATrigger* trigger = entry.second;
        // Only after a removal is the trigger looked up: it may be gone.
        if (Removals() != removalsBefore && Triggers().IndexOf(trigger) < 0) continue;
        if (trigger->OnObjectIn(object) == 0) {
            hits.Add(trigger);
        } else {
            // A touched trigger that rejects the object is treated like a miss, which ends an
            // earlier stay.
            trigger->OnObjectOut(object);
        }
    }
    return hits.Count();
}

void ATriggerMng::ForgetObject(const WNodeObject* object) {
    for (int i = 0; i < GetCount(); ++i) {
        // Hidden triggers are covered as well, since their sets may still hold the object.
        if (auto* trigger = dynamic_cast<ATrigger*>(GetAt(i))) trigger->ForgetObject(object);
    }
}

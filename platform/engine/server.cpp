/*
 * Keeps a game world in memory for a module: it makes and destroys the module's objects, runs
 * their timed updates, loads and starts worlds, and records sky, sound and cache requests. Objects
 * are owned by objects_, with raw pointers in byHandle_ and in the update list walk_, so removal
 * has to clear all three. Creation, updates and world starts are bracketed by BeginCallbacks and
 * EndCallbacks; objects removed in between are only marked, and are destroyed when the outermost
 * bracket closes. LoadWorld only prepares a world and RunWorld builds it. UpdateObjects goes by
 * the clock that AdvanceTime moves, so a frame advances the time first.
 */
#include "platform/engine/server.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include <utility>

namespace platform::engine {

namespace {

// The due times of the update walk's list (Server::walkDue_): before the first update
// (always visited), and never.
constexpr float kFirstUpdateDue = -std::numeric_limits<float>::infinity();
constexpr float kNeverDue = std::numeric_limits<float>::infinity();

// The length test keeps the pointer below from starting before the text when the text is shorter
// than the suffix.
bool EndsWithNoCase(const std::string& text, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

}  // namespace

Server::Server(ResourceFiles* files) : files_(files) {}

// Objects go while the server's members still exist, since a destructor in the module may call
// back into the server.
Server::~Server() {
    DestroyAllObjects();
}

// ---- classes and objects ----

void Server::SetClasses(const std::vector<ClassDef*>& classes) {
    // The table is replaced as a whole, and of two classes with one name the later wins. Objects
    // keep a pointer to their ClassDef and Destroy calls through it, so a definition must outlive
    // its objects.
    classes_.clear();
    for (ClassDef* engineClass : classes) {
        if (engineClass != nullptr && engineClass->name != nullptr) {
            classes_[engineClass->name] = engineClass;
        }
    }
}

EngineClass Server::GetClass(const char* name) {
    if (name == nullptr) return nullptr;
    auto it = classes_.find(name);
    return it != classes_.end() ? it->second : nullptr;
}

EngineObject* Server::CreateObject(EngineClass engineClass, EngineCreateRecord* record) {
    return Create(engineClass, record, kCreateFromCode, nullptr);
}

EngineObject* Server::CreateWorldObject(const WorldObjectSpec& spec) {
    ClassDef* engineClass = GetClass(spec.className.c_str());
    if (engineClass == nullptr) return nullptr;
    auto record = std::make_unique<EngineCreateRecord>();
    return Create(engineClass, record.get(), kCreateFromWorld, &spec);
}

EngineObject* Server::Create(ClassDef* engineClass, EngineCreateRecord* record, float value,
                             const WorldObjectSpec* spec) {
    // objectSize comes from the module; a size below that of the base object could not hold even
    // the part the server itself uses.
    if (engineClass == nullptr || record == nullptr || engineClass->construct == nullptr ||
        engineClass->objectSize < sizeof(EngineObject)) {
        return nullptr;
    }
    void* memory = ::operator new(engineClass->objectSize, std::nothrow);
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, engineClass->objectSize);
    EngineObject* object = engineClass->construct(memory);
    if (object == nullptr) {
        ::operator delete(memory);
        return nullptr;
    }
    // From here the object gets its handle and is entered in all the tables before ForwardCreate
    // runs, so that the callback can already use the handle in calls to the server. A failure
    // above uses up no handle.
    auto entry = std::make_unique<ServerObject>();
    entry->handle = nextHandle_++;
    entry->engineClass = engineClass;
    entry->object = object;
    entry->memory = memory;
    entry->createValue = value;
    object->SetHandle(entry->handle);
    // The entry lives on the heap, so this reference stays good when its owning pointer moves into
    // objects_ on the next lines.
    ServerObject& created = *entry;
    byHandle_[entry->handle] = entry.get();
    objects_[entry->handle] = std::move(entry);
    // Handles only grow: appended, the list stays in handle order.
    created.walkIndex = walk_.size();
    // walk_ and walkDue_ are parallel: the same index means the same object in both, so they must
    // grow and shrink together.
    walk_.push_back(&created);
    walkDue_.push_back(DueTime(created));

    // While this bracket is open, an object that removes itself in ForwardCreate is only marked,
    // so 'created' can still be written below.
    BeginCallbacks();
    // ForwardCreate may create further objects. The outer spec is saved and put back around the
    // call, and an object made from code sets it to null, so that it does not see the properties
    // of the world object whose creation made it.
    const WorldObjectSpec* outerSpec = creatingSpec_;
    const ClassDef* outerClass = creatingClass_;
    creatingSpec_ = spec;
    creatingClass_ = spec != nullptr ? engineClass : nullptr;
    object->ForwardCreate(record, value);
    creatingSpec_ = outerSpec;
    creatingClass_ = outerClass;

    // The record is read only after ForwardCreate, which may have filled it in. What the callback
    // leaves there decides name, place, scale, flags and type, even where it set the position
    // through the handle. The last byte of the name is forced to zero because the module may have
    // filled the whole array.
    created.record = std::make_unique<EngineCreateRecord>(*record);
    created.record->name[EngineCreateRecord::kNameSize - 1] = '\0';
    created.name = created.record->name;
    created.position = record->position;
    created.rotation = record->rotation;
    created.scale = record->scale;
    created.flags[0] = record->flags;
    created.flags[1] = record->flags2;
    created.objectType = record->objectType;
    // Comes after the position has been copied, since the grid has to be given the object's final
    // place.
    FileInGrid(created);
    if (record->objectType == kObjectTypeModel && created.record->filename[0] != '\0') {
        created.record->filename[EngineCreateRecord::kNameSize - 1] = '\0';
        AttachModel(created, LoadModel(created.record->filename));
    }
    EndCallbacks();
    return object;
}

uint32_t Server::RemoveObject(EngineHandle object) {
    ServerObject* entry = Live(object, "RemoveObject");
    // An object already marked counts as gone, which also keeps its handle from entering the
    // pending list twice.
    if (entry == nullptr || entry->removing) return kEngineNotFound;
    MarkForRemoval(*entry);
    // Outside callbacks the object is destroyed before this call returns; inside one it lasts
    // until the outermost EndCallbacks.
    if (callbackDepth_ == 0) FlushRemovals();
    return kEngineOk;
}

void Server::EndCallbacks() {
    // Only the outermost bracket does the work: at depth 3 the call just goes down to 2. The depth
    // is already 0 when the steps below run, so a RemoveObject made by a destructor flushes at
    // once.
    if (--callbackDepth_ <= 0) {
        callbackDepth_ = 0;
        // Clients leave the world before its objects go: a client's exit
        // releases what the module made for it in that world (its player
        // object among the world's objects being removed), which it could not
        // do once they are gone.
        RunPendingClientMoves();
        FlushRemovals();
    }
}

// Expects an object already taken out of the tables. The block came from operator new in Create
// and is released here, so the module's destruct must only run the destructor and leave the memory
// alone.
void Server::Destroy(ServerObject& object) {
    if (object.engineClass->destruct != nullptr) {
        object.engineClass->destruct(object.object);
    } else {
        object.object->~EngineObject();
    }
    ::operator delete(object.memory);
    object.object = nullptr;
    object.memory = nullptr;
}

void Server::MarkForRemoval(ServerObject& object) {
    // Set before Reschedule, because DueTime reads the flag to move the object to 'never'. The
    // caller has to check the flag first, or the handle would be queued twice.
    object.removing = true;
    Reschedule(object);
    pendingRemovals_.push_back(object.handle);
}

void Server::FlushRemovals() {
    // A destructor may remove further objects; repeat until none is marked. Only the
    // marked objects are visited, in handle order.
    while (!pendingRemovals_.empty()) {
        // The list is emptied before any destructor runs, so removals made by destructors collect
        // in a fresh list, and a nested flush does not meet these handles again.
        std::vector<EngineHandle> marked = std::exchange(pendingRemovals_, {});
        std::sort(marked.begin(), marked.end());
        // The whole batch leaves the tables before the first destructor runs. A destructor that
        // looks up another object of the same batch finds nothing, and not an object that is half
        // destroyed.
        std::vector<std::unique_ptr<ServerObject>> doomed;
        doomed.reserve(marked.size());
        for (EngineHandle handle : marked) {
            auto it = objects_.find(handle);
            if (it == objects_.end()) continue;
            UnfileFromGrid(*it->second);
            Unwalk(*it->second);
            Unanimate(*it->second);
            byHandle_.erase(handle);
            doomed.push_back(std::move(it->second));
            objects_.erase(it);
        }
        for (std::unique_ptr<ServerObject>& object : doomed)
            Destroy(*object);
    }
}

void Server::DestroyAllObjects() {
    // The first entry is fetched anew each round because a destructor may remove or create
    // objects, which would spoil an iterator kept across Destroy. Each object is out of the tables
    // before it is destroyed.
    while (!objects_.empty()) {
        std::unique_ptr<ServerObject> doomed = std::move(objects_.begin()->second);
        objects_.erase(objects_.begin());
        byHandle_.erase(doomed->handle);
        UnfileFromGrid(*doomed);
        Unwalk(*doomed);
        Unanimate(*doomed);
        Destroy(*doomed);
    }
    pendingRemovals_.clear();
}

// The order of the tests matters: removal beats everything, and an object still waiting for its
// first update is due at once whatever its timer says. After that a timer of 12.5 is due at 12.5,
// and a timer of 0 means no update is wanted.
float Server::DueTime(const ServerObject& object) {
    if (object.removing) return kNeverDue;
    if (!object.firstUpdateDone) return kFirstUpdateDue;
    return object.nextUpdate > 0.0f ? object.nextUpdate : kNeverDue;
}

// Must follow every change of removing, firstUpdateDone or nextUpdate, or the walk would go by an
// old due time. The test skips an object that has left the list, whose old index may be empty or
// belong to another object by now.
void Server::Reschedule(ServerObject& object) {
    if (object.walkIndex < walk_.size() && walk_[object.walkIndex] == &object)
        walkDue_[object.walkIndex] = DueTime(object);
}

void Server::Unwalk(ServerObject& object) {
    if (object.walkIndex >= walk_.size() || walk_[object.walkIndex] != &object) return;
    // The place is only emptied, which keeps the other objects' indices valid.
    walk_[object.walkIndex] = nullptr;
    walkDue_[object.walkIndex] = kNeverDue;
    ++walkHoles_;
    // The list is closed up when at least half of it is holes: with 10 places the fifth hole does
    // it, as 2 * 5 is not below 10. During a walk it must not happen, since entries would slide
    // under the walk's index.
    if (walking_ > 0 || 2 * walkHoles_ < walk_.size()) return;
    // Closing up works in place and keeps the handle order on which the walk relies. 'kept' never
    // passes i, so no entry is overwritten before it has been read; each moved object learns its
    // new index.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < walk_.size(); ++i) {
        ServerObject* entry = walk_[i];
        if (entry == nullptr) continue;
        entry->walkIndex = kept;
        walkDue_[kept] = walkDue_[i];
        walk_[kept++] = entry;
    }
    walk_.resize(kept);
    walkDue_.resize(kept);
    walkHoles_ = 0;
}

EngineObject* Server::HandleToObject(EngineHandle object) {
    ServerObject* entry = Live(object, "HandleToObject");
    return entry != nullptr ? entry->object : nullptr;
}

const ServerObject* Server::FindObject(EngineHandle object) const {
    auto it = byHandle_.find(object);
    return it != byHandle_.end() ? it->second : nullptr;
}

// Also finds objects that are marked for removal but not yet destroyed; a caller that wants only
// live ones has to test 'removing', as RunWorld does.
ServerObject* Server::FindObject(EngineHandle object) {
    auto it = byHandle_.find(object);
    return it != byHandle_.end() ? it->second : nullptr;
}

std::vector<EngineHandle> Server::Objects() const {
    std::vector<EngineHandle> live;
    for (const auto& [handle, entry] : objects_) {
        if (!entry->removing) live.push_back(handle);
    }
    return live;
}

EngineHandle Server::FindByName(const std::string& name) const {
    for (const auto& [handle, entry] : objects_) {
        if (!entry->removing && entry->name == name) return handle;
    }
    return 0;
}

// Returns the number of matches, not of handles written: with five matches and room for three,
// three are stored and 5 comes back. With a null array it only counts.
uint32_t Server::FindNamedObjects(const char* name, EngineHandle* objects, uint32_t maxCount) {
    if (name == nullptr) return 0;
    uint32_t found = 0;
    for (const auto& [handle, entry] : objects_) {
        if (entry->removing || entry->name != name) continue;
        if (objects != nullptr && found < maxCount) objects[found] = handle;
        ++found;
    }
    return found;
}

uint32_t Server::GetObjectName(EngineHandle object, char* buffer, uint32_t size) {
    const ServerObject* entry = Live(object, "GetObjectName");
    if (entry == nullptr || buffer == nullptr) return kEngineNotFound;
    CopyBounded(buffer, size, entry->name.c_str());
    return kEngineOk;
}

uint32_t Server::GetObjectPos(EngineHandle object, EngineVector* out) {
    const ServerObject* entry = Live(object, "GetObjectPos");
    if (entry == nullptr || out == nullptr) return kEngineNotFound;
    *out = entry->position;
    return kEngineOk;
}

// Puts the object there directly, without the sweep and collision report of Physics::MoveObject,
// but the grid must still follow the new position.
uint32_t Server::SetObjectPos(EngineHandle object, const EngineVector& position) {
    ServerObject* entry = Live(object, "SetObjectPos");
    if (entry == nullptr) return kEngineNotFound;
    entry->position = position;
    FileInGrid(*entry);
    return kEngineOk;
}

uint32_t Server::GetObjectRotation(EngineHandle object, EngineRotation* out) {
    const ServerObject* entry = Live(object, "GetObjectRotation");
    if (entry == nullptr || out == nullptr) return kEngineNotFound;
    *out = entry->rotation;
    return kEngineOk;
}

// No new filing in the grid: an object's box is made from its position and dimensions, so turning
// it does not change the box.
uint32_t Server::SetObjectRotation(EngineHandle object, const EngineRotation& rotation) {
    ServerObject* entry = Live(object, "SetObjectRotation");
    if (entry == nullptr) return kEngineNotFound;
    entry->rotation = rotation;
    return kEngineOk;
}

uint32_t Server::GetObjectScale(EngineHandle object, EngineVector* out) {
    const ServerObject* entry = Live(object, "GetObjectScale");
    if (entry == nullptr || out == nullptr) return kEngineNotFound;
    *out = entry->scale;
    return kEngineOk;
}

uint32_t Server::SetObjectScale(EngineHandle object, const EngineVector& scale) {
    ServerObject* entry = Live(object, "SetObjectScale");
    if (entry == nullptr) return kEngineNotFound;
    entry->scale = scale;
    return kEngineOk;
}

uint32_t Server::SetNextUpdate(EngineHandle object, float seconds) {
    ServerObject* entry = Live(object, "SetNextUpdate");
    if (entry == nullptr) return kEngineNotFound;
    // The delay becomes a point on the server's clock: at time 10, 0.5 seconds gives 10.5, and the
    // update runs in the first walk at or after that. Zero, a negative value or NaN cancels the
    // timer.
    entry->nextUpdate = seconds > 0.0f ? time_ + seconds : 0.0f;
    Reschedule(*entry);
    return kEngineOk;
}

uint32_t Server::SetObjectColor(EngineHandle object, float r, float g, float b, float a) {
    ServerObject* entry = Live(object, "SetObjectColor");
    if (entry == nullptr) return kEngineNotFound;
    entry->color[0] = r;
    entry->color[1] = g;
    entry->color[2] = b;
    entry->color[3] = a;
    return kEngineOk;
}

// Each output may be null, so a caller can ask for single channels.
uint32_t Server::GetObjectColor(EngineHandle object, float* r, float* g, float* b, float* a) {
    const ServerObject* entry = Live(object, "GetObjectColor");
    if (entry == nullptr) return kEngineNotFound;
    if (r != nullptr) *r = entry->color[0];
    if (g != nullptr) *g = entry->color[1];
    if (b != nullptr) *b = entry->color[2];
    if (a != nullptr) *a = entry->color[3];
    return kEngineOk;
}

uint32_t Server::SetLightColor(EngineHandle object, float r, float g, float b) {
    ServerObject* entry = FindObject(object);
    if (entry != nullptr) entry->lightColor = EngineVector{r, g, b};
    char args[96];
    std::snprintf(args, sizeof(args), "r=%g g=%g b=%g", r, g, b);
    // A missing object is logged too, with kEngineNotFound as the result.
    return Log("SetLightColor", object, args, entry != nullptr ? kEngineOk : kEngineNotFound);
}

uint32_t Server::SetLightRadius(EngineHandle object, float radius) {
    ServerObject* entry = Live(object, "SetLightRadius");
    if (entry == nullptr) return kEngineNotFound;
    entry->lightRadius = radius;
    return kEngineOk;
}

// Moves only the clock; updates that fall due meanwhile wait for the next UpdateObjects.
void Server::AdvanceTime(float frameTime) {
    time_ += frameTime;
    frameTime_ = frameTime;
}

void Server::UpdateObjects() {
    BeginCallbacks();
    // The objects in handle order, walked in place rather than from a copy of
    // their handles: the objects made meanwhile (handles from `made` on) wait
    // for the next frame, those removed meanwhile are not visited, and after a
    // callback, which may have changed the objects, the walk goes on from the
    // next handle.
    // (The flat list in handle order serves: objects made meanwhile are appended
    // behind the walk, and one destroyed meanwhile leaves a null, which the walk
    // skips; the list is not closed up while the walk is under way.)
    // Only the places whose due time has come are looked at (walkDue_ follows every
    // change of an object's update state, callbacks' changes included).
    const EngineHandle made = nextHandle_;
    // Tells Unwalk to leave holes in place. It is a count and not a flag, so that a walk started
    // inside a callback does not lift the ban for the outer one.
    ++walking_;
    // Goes by index and reads the size anew each time, because a callback that creates objects
    // appends to walk_ and may move its storage.
    for (std::size_t i = 0; i < walk_.size(); ++i) {
        const float due = walkDue_[i];
        if (due != kFirstUpdateDue && !(time_ >= due)) continue;
        ServerObject* entry = walk_[i];
        if (entry == nullptr || entry->removing) continue;
        // Handles rise along the list, so the first one made during this walk means that all later
        // ones are new as well.
        if (entry->handle >= made) break;
        if (!entry->firstUpdateDone) {
            // Marked as done before the call, so that a walk nested in the callback does not run
            // the first update twice. A timer set during creation survives this, and Reschedule
            // now puts it in force.
            entry->firstUpdateDone = true;
            Reschedule(*entry);
            entry->object->ForwardFirstUpdate(entry->createValue);
        } else if (entry->nextUpdate > 0.0f && time_ >= entry->nextUpdate) {
            // A timer fires once. It is cleared before ForwardUpdate so that the callback can set
            // the next one: at 10.5 a SetNextUpdate of 0.1 gives 10.6, which clearing afterwards
            // would wipe out.
            entry->nextUpdate = 0.0f;
            Reschedule(*entry);
            entry->object->ForwardUpdate();
        }
    }
    // Comes before EndCallbacks, so that the removals flushed there may close up the list again.
    --walking_;
    EndCallbacks();
}

// ---- sky, sound, cache, console, rays ----

uint32_t Server::SetSkyDef(const SkyDef& sky) {
    skyDefs_.push_back(sky);
    return kEngineOk;
}

uint32_t Server::AddObjectToSky(EngineHandle object, uint32_t index) {
    if (Live(object, "AddObjectToSky") == nullptr) return kEngineNotFound;
    skyObjects_.emplace_back(object, index);
    return kEngineOk;
}

uint32_t Server::PlaySound(const SoundPlayRequest& request) {
    sounds_.push_back(request);
    // The terminator goes into the kept copy, since the request is const and may fill its whole
    // filename array.
    sounds_.back().filename[SoundPlayRequest::kFilenameSize - 1] = '\0';
    return kEngineOk;
}

uint32_t Server::CacheFile(uint32_t fileType, const char* name) {
    CacheRequest request;
    request.fileType = fileType;
    request.name = name != nullptr ? name : "";
    // Refused and nameless requests are recorded too; only the result tells them apart.
    cacheRequests_.push_back(request);
    if (name == nullptr || refusedCache_.count(request.name) != 0) return kEngineError;
    return kEngineOk;
}

void Server::CPrint(const char* text) {
    console_.emplace_back(text != nullptr ? text : "");
    if (consoleListener_) consoleListener_(console_.back());
}

bool Server::IntersectSegment(const SegmentQuery& query, SegmentHit* hit) {
    // Counted (SegmentQueries) but not written to the call log: the characters'
    // line-of-sight tests cast thousands of segments a tick.
    segmentQueries_.Add(query);
    // Queued hits come first, in order; then the boxes.
    if (!segmentHits_.empty()) {
        // A queued hit answers one call whatever the query asks, without its filter, and is used
        // up even when the caller passes no place for it.
        if (hit != nullptr) *hit = segmentHits_.front();
        segmentHits_.pop_front();
        return true;
    }
    // Nothing to meet: answered before the sweep and its filter are set up.
    if (!HasObjectBoxes() && worldBoxes_.empty()) return false;
    EngineVector delta{query.to.x - query.from.x, query.to.y - query.from.y,
                       query.to.z - query.from.z};
    // With zero half extents the sweep moves a point, which makes it a segment test; 0 stands
    // where MoveObject names the mover.
    std::optional<SweepHit> found =
        Sweep(query.from, delta, EngineVector{}, 0, [&query](EngineHandle object, uint16_t) {
            return query.filter == nullptr || query.filter(object, query.userData);
        });
    if (!found) return false;
    if (hit != nullptr) {
        *hit = SegmentHit();
        hit->object = found->object;
        // t scales the segment: from x 0 to 100 with t 0.25 the point is at 25, and with the
        // normal (-1 0 0) the plane distance is -25.
        hit->point =
            EngineVector{query.from.x + delta.x * found->t, query.from.y + delta.y * found->t,
                         query.from.z + delta.z * found->t};
        hit->planeNormal = found->normal;
        hit->planeDistance = found->normal.x * hit->point.x + found->normal.y * hit->point.y +
                             found->normal.z * hit->point.z;
        hit->polygon = found->polygon;
    }
    return true;
}

// Hands out a pointer to the server's own data, not a copy: it is valid as long as the server, and
// writes through it change gameInfo_.
uint32_t Server::GetGameInfo(void** info) {
    if (info == nullptr) return kEngineInvalidParams;
    *info = &gameInfo_;
    return kEngineOk;
}

// ---- worlds ----

uint32_t Server::LoadWorld(const char* name, uint32_t flags) {
    (void)flags;
    if (name == nullptr || name[0] == '\0') return kEngineInvalidParams;
    std::string path = name;
    // 'maps/yard' becomes 'maps/yard.dat', while 'YARD.DAT' stays as it is. worldName_ later keeps
    // the name as the caller gave it.
    if (!EndsWithNoCase(path, ".dat")) path += ".dat";
    // Only tells whether the file exists. When it does not, the world loaded or named before is
    // left untouched.
    std::optional<std::filesystem::path> file = files_->Resolve(path.c_str());
    if (!file) {
        CPrint(("LoadWorld: no world file '" + path + "'").c_str());
        return kEngineNotFound;
    }
    std::vector<std::string> problems;
    // Read through the file service, so that its includes stay in the resource roots.
    pendingWorld_ = ReadWorldFile(*files_, path, &problems);
    // Problems in the file are printed but do not fail the load.
    for (const std::string& problem : problems)
        CPrint(problem.c_str());
    worldName_ = name;
    worldLoaded_ = true;
    return kEngineOk;
}

uint32_t Server::RunWorld() {
    // One LoadWorld serves one RunWorld. The flag is cleared and the list moved to a local before
    // any callback runs, so a LoadWorld made from a callback prepares the next world without
    // disturbing this one.
    if (!worldLoaded_) return kEngineError;
    worldLoaded_ = false;
    std::vector<WorldObjectSpec> world = std::move(pendingWorld_);
    pendingWorld_.clear();

    BeginCallbacks();
    // The previous world's objects go first (at once unless the engine is inside a
    // call into the module, then at the end of it).
    for (auto& [handle, entry] : objects_) {
        // Marking leaves objects_ itself unchanged, so the loop over it stays valid.
        if (!entry->removing) MarkForRemoval(*entry);
    }
    // Depth 1 means that only the bracket opened above is active, so no callback of an outer call
    // is still using the old objects.
    if (callbackDepth_ == 1) FlushRemovals();
    if (IServerShell* shell = Shell()) shell->PreStartWorld(0);

    // Handles are kept and not pointers, because creating a later object may remove an earlier
    // one; the second pass looks each up again and skips those gone or marked. That pass waits
    // until the whole list has been created, so that objects can find one another in
    // ForwardAllObjectsCreated.
    std::vector<EngineHandle> created;
    for (const WorldObjectSpec& spec : world) {
        const WorldProperty* name = spec.Find("Name");
        // Checked here so that the message can name the object; one unknown class does not stop
        // the rest of the world.
        if (GetClass(spec.className.c_str()) == nullptr) {
            CPrint(("RunWorld: unknown class '" + spec.className + "' of object '" +
                    (name != nullptr ? name->text : std::string()) + "'; skipped")
                       .c_str());
            continue;
        }
        if (EngineObject* object = CreateWorldObject(spec)) created.push_back(object->Handle());
    }
    for (EngineHandle handle : created) {
        ServerObject* entry = FindObject(handle);
        if (entry != nullptr && !entry->removing) entry->object->ForwardAllObjectsCreated();
    }
    if (IServerShell* shell = Shell()) shell->PostStartWorld();
    // The connected clients move to the new world once the module's call returns.
    for (auto& [id, state] : clients_) {
        if (!state.connected) continue;
        // A client still queued from an earlier RunWorld is not queued again, so it moves once,
        // into the newest world.
        bool queued = false;
        for (EngineClient pending : pendingMoves_)
            queued = queued || pending == id;
        if (!queued) pendingMoves_.push_back(id);
    }
    EndCallbacks();
    return kEngineOk;
}

uint32_t Server::GetWorldName(char* buffer, uint32_t size) {
    if (buffer == nullptr) return kEngineInvalidParams;
    // The name changes with LoadWorld, so it already names the new world before RunWorld has built
    // it.
    CopyBounded(buffer, size, worldName_.c_str());
    return kEngineOk;
}

}  // namespace platform::engine

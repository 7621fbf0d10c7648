#pragma once
// The stand-in engine's server ("ILTServer.Default"): engine objects made from the
// module's class definitions, their properties, positions, rotations and flags,
// worlds read from world files, and the sends, prints and service calls that a test
// or the host wants to see.
//
// Objects. CreateObject allocates the class's object size, constructs the object,
// gives it its handle and delivers message 0 with the creation record (float 1.0
// for objects of a world file, whose properties the readers then answer, and 0.0 for
// objects made by code, which have none); the record as the object left it becomes
// the object's name, position, rotation, scale and flags. At its first frame an
// object gets message 1 (with the same float), and message 2 at the first frame at
// which the time set by SetNextUpdate has passed. Removal is deferred to the end of
// the frame (or, outside any frame, to the next flush).
//
// Worlds. LoadWorld reads "<name>" with ".dat" appended when it lacks it, through
// the resource roots; RunWorld tells the shell PreStartWorld, removes the objects of
// the previous world, creates the world's objects in file order, sends message 14 to
// each, and tells the shell PostStartWorld.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/engine/api/server_interface.h"
#include "platform/engine/api/server_shell.h"
#include "platform/engine/model_file.h"
#include "platform/engine/resource_files.h"
#include "platform/engine/world_file.h"

namespace platform::engine {

// An animation tracker of a model object. The time is kept in milliseconds with its
// fraction, so that small steps at low rates add up.
struct AnimTracker {
    ModelAnim anim = 0;
    bool looping = true;
    bool playing = true;
    bool blending = false;
    double time = 0.0;
    float rate = 1.0f;
    ModelWeightSet weightSet = kModelNone;
};

// The trackers of a model object by id, in id order: a short flat list (the main
// tracker and a few more), which the walk of every frame reads without a tree's
// node hops.
class AnimTrackers {
public:
    using Entry = std::pair<ModelTracker, AnimTracker>;

    // The tracker with the id, or null.
    AnimTracker* Find(ModelTracker id);
    const AnimTracker* Find(ModelTracker id) const;
    // 1 when there is a tracker with the id, else 0.
    std::size_t count(ModelTracker id) const { return Find(id) != nullptr ? 1 : 0; }
    // Adds a tracker with the id (default state); false when there is one already.
    bool Add(ModelTracker id);
    // Removes the tracker with the id; false when there is none.
    bool Remove(ModelTracker id);
    // The tracker with the id, added when missing.
    AnimTracker& operator[](ModelTracker id);
    // The tracker with the id; throws std::out_of_range when there is none.
    AnimTracker& at(ModelTracker id);
    const AnimTracker& at(ModelTracker id) const;
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::iterator begin() { return entries_.begin(); }
    std::vector<Entry>::iterator end() { return entries_.end(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry>::iterator LowerBound(ModelTracker id);
    std::vector<Entry>::const_iterator LowerBound(ModelTracker id) const;

    std::vector<Entry> entries_;
};

// One engine object as the server keeps it.
struct ServerObject {
    EngineHandle handle = 0;
    ClassDef* engineClass = nullptr;
    EngineObject* object = nullptr;
    void* memory = nullptr;
    // The creation record as the object's creation message left it.
    std::unique_ptr<EngineCreateRecord> record;
    std::string name;
    EngineVector position;
    EngineRotation rotation;
    EngineVector scale{1.0f, 1.0f, 1.0f};
    EngineVector dims;
    uint32_t flags[2] = {0, 0};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float lightRadius = 0.0f;
    EngineVector lightColor{1.0f, 1.0f, 1.0f};
    float friction = 0.0f;
    uint16_t objectType = 0;
    // The model of an object created as a model with a model file (shared by every
    // object of that file), its pieces' hidden flags and its trackers; null and empty
    // for other objects.
    std::shared_ptr<const ModelData> model;
    std::vector<uint8_t> pieceHidden;
    AnimTrackers trackers;
    // Absolute time of the next update message; 0 for none.
    float nextUpdate = 0.0f;
    float createValue = 0.0f;
    bool firstUpdateDone = false;
    bool removing = false;
    // Where the server's object grid files the object's box (Server::FileInGrid): not
    // at all, in the list of boxes too wide for the grid, or in the cells x0..x1 by
    // z0..z1.
    bool inGrid = false;
    bool gridWide = false;
    int32_t gridX0 = 0;
    int32_t gridZ0 = 0;
    int32_t gridX1 = 0;
    int32_t gridZ1 = 0;
    // Its place in the server's list of objects in handle order (Server::walk_).
    std::size_t walkIndex = 0;
    // Its place in the server's list of model objects (Server::animated_); kNotAnimated
    // for an object without a model.
    static constexpr std::size_t kNotAnimated = static_cast<std::size_t>(-1);
    std::size_t animatedIndex = kNotAnimated;
};

// A message sent to a client, as the client side will receive it.
struct ClientMessage {
    EngineClient client = 0;
    bool guaranteed = false;
    std::vector<uint8_t> bytes;
    uint32_t bitCount = 0;
};

// One call of the model, physics and extension services (and of the server's and
// common services' calls that came with them), as the call log keeps it.
struct ServiceCall {
    std::string name;
    EngineHandle object = 0;
    // The call's arguments other than the object, e.g. "piece=1 hidden=1".
    std::string args;
    uint32_t result = kEngineOk;
    // Set when the call failed for a reason the caller must not ignore (the handle
    // of a removed object).
    std::string error;

    // "name(object, args) = result", with " error: ..." when there is an error.
    std::string ToString() const;
};

// The segment queries a server has answered: how many, and the latest. Only these are
// kept: the characters' line-of-sight tests ask thousands a tick, and a list of all of
// them would grow for as long as the server runs.
class SegmentQueryRecord {
public:
    void Add(const SegmentQuery& query) {
        last_ = query;
        ++count_;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The latest query (a default query before the first).
    const SegmentQuery& back() const { return last_; }

private:
    SegmentQuery last_;
    std::size_t count_ = 0;
};

// A static box of the world's geometry (moves stop at it, segments hit it). Its
// polygon number is its index + 1.
struct WorldBox {
    EngineVector min;
    EngineVector max;
    uint32_t surface = 0;
};

class Server final : public ILTServer {
public:
    explicit Server(ResourceFiles* files);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const char* GetClassName() const override { return "StandInServer"; }

    // ---- ILTServer ----
    uint32_t GetPropGeneric(const char* name, GenericProp* out) override;
    uint32_t GetPropString(const char* name, char* buffer, uint32_t size) override;
    uint32_t GetPropVector(const char* name, EngineVector* out) override;
    uint32_t GetPropColor(const char* name, EngineVector* out) override;
    uint32_t GetPropRotation(const char* name, EngineRotation* out) override;
    uint32_t GetPropReal(const char* name, float* out) override;
    uint32_t GetPropLong(const char* name, int32_t* out) override;
    uint32_t GetPropBool(const char* name, bool* out) override;

    EngineClass GetClass(const char* name) override;
    EngineObject* CreateObject(EngineClass engineClass, EngineCreateRecord* record) override;
    uint32_t RemoveObject(EngineHandle object) override;
    EngineObject* HandleToObject(EngineHandle object) override;
    uint32_t FindNamedObjects(const char* name, EngineHandle* objects, uint32_t maxCount) override;
    uint32_t GetObjectName(EngineHandle object, char* buffer, uint32_t size) override;
    uint32_t GetObjectPos(EngineHandle object, EngineVector* out) override;
    uint32_t SetObjectPos(EngineHandle object, const EngineVector& position) override;
    uint32_t GetObjectRotation(EngineHandle object, EngineRotation* out) override;
    uint32_t SetObjectRotation(EngineHandle object, const EngineRotation& rotation) override;
    uint32_t GetObjectScale(EngineHandle object, EngineVector* out) override;
    uint32_t SetObjectScale(EngineHandle object, const EngineVector& scale) override;
    uint32_t SetNextUpdate(EngineHandle object, float seconds) override;
    uint32_t SetObjectColor(EngineHandle object, float r, float g, float b, float a) override;
    uint32_t GetObjectColor(EngineHandle object, float* r, float* g, float* b, float* a) override;
    uint32_t SetLightRadius(EngineHandle object, float radius) override;

    uint32_t SetSkyDef(const SkyDef& sky) override;
    uint32_t AddObjectToSky(EngineHandle object, uint32_t index) override;
    uint32_t PlaySound(const SoundPlayRequest& request) override;

    uint32_t LoadWorld(const char* name, uint32_t flags) override;
    uint32_t RunWorld() override;
    uint32_t GetWorldName(char* buffer, uint32_t size) override;

    platform::FileService* GetFileService() override { return files_; }
    uint32_t CacheFile(uint32_t fileType, const char* name) override;

    void CPrint(const char* text) override;
    bool IntersectSegment(const SegmentQuery& query, SegmentHit* hit) override;

    float GetTime() override { return time_; }
    float GetFrameTime() override { return frameTime_; }
    uint32_t GetGameInfo(void** info) override;

    uint32_t SendToClient(ILTMessageRead* message, EngineClient client, uint32_t flags) override;
    uint32_t GetClientID(EngineClient client) override;
    void SetClientUserData(EngineClient client, void* data) override;
    void* GetClientUserData(EngineClient client) override;
    uint32_t GetClientPing(EngineClient client, float* ping) override;
    uint32_t SetClientViewObject(EngineClient client, EngineHandle object) override;
    uint32_t SetLightColor(EngineHandle object, float r, float g, float b) override;

    // ---- the engine's side ----
    // The module's classes, by name.
    void SetClasses(const std::vector<ClassDef*>& classes);
    // How the server finds the module's shell (for the world start calls).
    void SetShellFinder(std::function<IServerShell*()> finder) { shellFinder_ = std::move(finder); }

    // The frame's time: GetTime grows by frameTime, GetFrameTime answers it.
    void AdvanceTime(float frameTime);
    // Each object gets its first update or its due update; then removals are carried
    // out (unless the engine is inside a call into the module).
    void UpdateObjects();
    // Brackets the engine's calls into the module: removals wait until the outermost
    // bracket ends.
    void BeginCallbacks() { ++callbackDepth_; }
    void EndCallbacks();
    // Destroys the objects marked for removal now.
    void FlushRemovals();
    // Destroys every object at once (engine shutdown).
    void DestroyAllObjects();

    // Creates an object of a world file (float 1.0, its properties readable during
    // creation); null when the class is unknown or the engine refuses.
    EngineObject* CreateWorldObject(const WorldObjectSpec& spec);

    // Object state, for the host and tests. Null for an unknown handle.
    const ServerObject* FindObject(EngineHandle object) const;
    ServerObject* FindObject(EngineHandle object);
    // Live (not removed) objects in creation order.
    std::vector<EngineHandle> Objects() const;
    // The first live object with that name, or 0.
    EngineHandle FindByName(const std::string& name) const;

    // Clients. AddClient and RemoveClient only keep the client's state and its message
    // queue; ConnectClient and DisconnectClient also tell the shell, and a connected
    // client follows the worlds: after each world start it leaves the world it was in
    // (OnClientExitWorld) and enters the new one (OnClientEnterWorld). Those moves are
    // queued and run once the outermost call into the module has returned.
    EngineClient AddClient();
    void RemoveClient(EngineClient client);
    bool HasClient(EngineClient client) const;
    // A new client, announced to the shell (OnAddClient).
    EngineClient ConnectClient();
    // The client leaves its world (when in one) and goes (OnRemoveClient).
    void DisconnectClient(EngineClient client);
    bool IsClientInWorld(EngineClient client) const;
    // The ping GetClientPing answers for the client (0 at first).
    void SetClientPing(EngineClient client, float ping);
    // The object the client's view follows (0 for none or an unknown client).
    EngineHandle ClientViewObject(EngineClient client) const;
    // Called after a client entered a world.
    void SetWorldEntryListener(std::function<void(EngineClient)> listener) {
        worldEntryListener_ = std::move(listener);
    }
    // Runs the client moves that wait (normally done when a call into the module ends).
    void RunPendingClientMoves();
    const std::vector<ClientMessage>& ClientMessages(EngineClient client) const;
    std::vector<ClientMessage> TakeClientMessages(EngineClient client);

    // What the module asked for.
    const std::vector<std::string>& ConsoleLines() const { return console_; }
    // Called with every console line as it is printed.
    void SetConsoleListener(std::function<void(const std::string&)> listener) {
        consoleListener_ = std::move(listener);
    }
    void ClearConsole() { console_.clear(); }
    const std::vector<SoundPlayRequest>& Sounds() const { return sounds_; }
    const std::vector<SkyDef>& SkyDefs() const { return skyDefs_; }
    const std::vector<std::pair<EngineHandle, uint32_t>>& SkyObjects() const { return skyObjects_; }
    struct CacheRequest {
        uint32_t fileType = 0;
        std::string name;
    };
    const std::vector<CacheRequest>& CacheRequests() const { return cacheRequests_; }
    // CacheFile refuses this name from now on.
    void RefuseCache(const std::string& name) { refusedCache_.insert(name); }
    // The segment queries so far (they are not written to the call log).
    const SegmentQueryRecord& SegmentQueries() const { return segmentQueries_; }
    // The next IntersectSegment answers this hit; without queued hits it answers none.
    void QueueSegmentHit(const SegmentHit& hit) { segmentHits_.push_back(hit); }
    void SetGameInfoMode(int32_t mode) { gameInfo_.mode = mode; }

    // The live object of a handle for a service call named `call`. For the handle of
    // a removed object it answers null and records the use (call log entry with an
    // error, console line, RemovedHandleUses).
    ServerObject* Live(EngineHandle object, const char* call);
    // True for a handle that named an object that has been destroyed since.
    bool WasRemoved(EngineHandle object) const;

    // The call log: every call of the model, physics and extension services, in order.
    // Log appends one entry and answers its result (for the handle of a removed
    // object the entry carries an error and a result other than 0).
    uint32_t Log(const char* name, EngineHandle object, std::string args, uint32_t result);
    // The same with the arguments' text made by `args()` only when the entry is kept:
    // with the call log off, a call on a live handle costs no formatting.
    template <typename Args>
    requires std::is_invocable_v<Args&> uint32_t Log(const char* name, EngineHandle object,
                                                     Args&& args, uint32_t result) {
        if (!callLogOn_ && !WasRemoved(object)) return result;
        return Log(name, object, std::string(args()), result);
    }
    // The call log is off at start, so that a long run (the host, the benchmarks,
    // a fuzzer's engine, the tests that share one engine) keeps no growing list of
    // calls it never reads: the tests that read it switch it on. Off, the calls are
    // not appended to it, but the uses of a removed object's handle still are, to
    // both lists.
    void SetCallLogOn(bool on) { callLogOn_ = on; }
    bool CallLogOn() const { return callLogOn_; }
    const std::vector<ServiceCall>& CallLog() const { return callLog_; }
    void ClearCallLog() { callLog_.clear(); }
    // The calls that used the handle of a removed object (kept across ClearCallLog).
    const std::vector<ServiceCall>& RemovedHandleUses() const { return removedHandleUses_; }

    // Models: the model file at a resource path, read once and then shared; null (with
    // console lines naming the problems) when no root holds it or it is not a good
    // model file.
    std::shared_ptr<const ModelData> LoadModel(const std::string& path);
    // Advances the playing trackers of every model object by the seconds, each at its
    // rate: a looping tracker wraps at its animation's length, another one stops there.
    // RunFrame does this every frame; tests call it to step animations.
    void AdvanceAnimations(float seconds);

    // The static world boxes; AddWorldBox answers the box's polygon number.
    uint32_t AddWorldBox(const EngineVector& min, const EngineVector& max, uint32_t surface = 0);
    void ClearWorldBoxes();
    const std::vector<WorldBox>& WorldBoxes() const { return worldBoxes_; }

    // The collision filter stack (TovelInterfaceBase) that moves consult.
    std::vector<const CollisionFilter*>& CollisionFilters() { return collisionFilters_; }
    // What the last move ran into; nothing when it reached its target.
    const std::optional<CollisionInfo>& LastCollision() const { return lastCollision_; }
    void SetLastCollision(const std::optional<CollisionInfo>& collision) {
        lastCollision_ = collision;
    }
    float StairHeight() const { return stairHeight_; }
    void SetStairHeight(float height) { stairHeight_ = height; }

    // The nearest box along from -> from + delta (0 <= t <= 1) that accept takes:
    // object boxes (objects with dimensions other than `skip`, grown by `grow` on each
    // side) and world boxes. Boxes that already hold the start are passed through.
    // accept(object, objectType) is asked about each box nearer than the best so far.
    struct SweepHit {
        float t = 0.0f;
        EngineHandle object = 0;
        uint32_t polygon = 0;
        EngineVector normal;
    };
    // The object boxes are looked up in a grid of cells on x and z, and the world boxes
    // in a grid of their own, so that a short sweep meets only the boxes near it; the
    // answer (and the order of the accept calls) is that of testing every object in
    // handle order and then every world box in the order of their numbers.
    std::optional<SweepHit> Sweep(const EngineVector& from, const EngineVector& delta,
                                  const EngineVector& grow, EngineHandle skip,
                                  const std::function<bool(EngineHandle, uint16_t)>& accept);
    // The same answer found by testing every object, without the grid.
    std::optional<SweepHit> SweepEveryObject(
        const EngineVector& from, const EngineVector& delta, const EngineVector& grow,
        EngineHandle skip, const std::function<bool(EngineHandle, uint16_t)>& accept);
    // Files the object's box in the grid again; called whenever its position or its
    // dimensions change.
    void FileInGrid(ServerObject& object);
    // Whether any object has a box (every object with dimensions is filed).
    bool HasObjectBoxes() const { return !grid_.empty() || !wideObjects_.empty(); }
    const std::string& WorldName() const { return worldName_; }

private:
    struct ClientState {
        void* userData = nullptr;
        EngineHandle viewObject = 0;
        std::vector<ClientMessage> messages;
        // Told to the shell (ConnectClient), and in the world now.
        bool connected = false;
        bool inWorld = false;
        float ping = 0.0f;
    };
    // Rounds of client moves run in one go; a shell that starts a new world every time
    // a client enters would otherwise move its clients for ever.
    static constexpr int kMaxMoveRounds = 8;

    // The property the readers answer: of the object being created, else none.
    std::optional<WorldProperty> CurrentProperty(const char* name) const;
    EngineObject* Create(ClassDef* engineClass, EngineCreateRecord* record, float value,
                         const WorldObjectSpec* spec);
    void Destroy(ServerObject& object);
    void UnfileFromGrid(ServerObject& object);
    // Takes the object out of animated_ (nothing when it is not in it).
    void Unanimate(ServerObject& object);
    // Takes a destroyed object out of walk_.
    void Unwalk(ServerObject& object);
    // When the update walk must visit the object: kFirstUpdateDue before its first
    // update, its next update time when one is set, else never (infinity).
    static float DueTime(const ServerObject& object);
    // Files the object's DueTime in walkDue_; called whenever its update state changes.
    void Reschedule(ServerObject& object);
    // Marks the object removed and notes it for the next FlushRemovals.
    void MarkForRemoval(ServerObject& object);
    std::optional<SweepHit> SweepBoxes(const EngineVector& from, const EngineVector& delta,
                                       const EngineVector& grow, EngineHandle skip,
                                       const std::function<bool(EngineHandle, uint16_t)>& accept,
                                       bool useGrid);
    // Gives a model object its model, its pieces' initial hidden flags and the main
    // tracker (nothing for a null model).
    void AttachModel(ServerObject& object, std::shared_ptr<const ModelData> model);
    IServerShell* Shell() const { return shellFinder_ ? shellFinder_() : nullptr; }

    ResourceFiles* files_;
    std::map<std::string, ClassDef*> classes_;
    std::map<EngineHandle, std::unique_ptr<ServerObject>> objects_;
    // The same objects by handle, for the look-ups of the service calls (many a frame
    // for each character): a hash index beside the ordered map.
    std::unordered_map<EngineHandle, ServerObject*> byHandle_;
    // The objects with a model, in no particular order (an object leaves by swapping
    // the last one into its place): the frame's animation step visits only these.
    std::vector<ServerObject*> animated_;
    // The same objects in handle order, for the walks of every frame (updates and
    // animations): a flat list rather than the map's nodes. A destroyed object
    // leaves a null behind, which a walk skips; the list is closed up once the
    // nulls are half of it and no walk is under way.
    std::vector<ServerObject*> walk_;
    // Beside each place of walk_, the time from which its object wants a visit of the
    // frame's update walk (DueTime), so that the walk reads a flat list of times and
    // visits only the objects that are due, rather than every object's state.
    std::vector<float> walkDue_;
    std::size_t walkHoles_ = 0;
    int walking_ = 0;
    EngineHandle nextHandle_ = 1;
    int callbackDepth_ = 0;
    float time_ = 0.0f;
    float frameTime_ = 0.0f;

    // The object being created from a world file and its class.
    const WorldObjectSpec* creatingSpec_ = nullptr;
    const ClassDef* creatingClass_ = nullptr;

    std::string worldName_;
    bool worldLoaded_ = false;
    std::vector<WorldObjectSpec> pendingWorld_;

    std::map<EngineClient, ClientState> clients_;
    EngineClient nextClient_ = 1;
    std::function<IServerShell*()> shellFinder_;
    // Connected clients to move into the world that started, in order.
    std::vector<EngineClient> pendingMoves_;
    bool runningMoves_ = false;
    std::function<void(EngineClient)> worldEntryListener_;
    std::function<void(const std::string&)> consoleListener_;

    std::vector<std::string> console_;
    std::vector<SoundPlayRequest> sounds_;
    std::vector<SkyDef> skyDefs_;
    std::vector<std::pair<EngineHandle, uint32_t>> skyObjects_;
    std::vector<CacheRequest> cacheRequests_;
    std::set<std::string> refusedCache_;
    SegmentQueryRecord segmentQueries_;
    std::deque<SegmentHit> segmentHits_;
    EngineGameInfo gameInfo_;

    std::vector<ServiceCall> callLog_;
    bool callLogOn_ = false;
    std::vector<ServiceCall> removedHandleUses_;
    std::map<std::string, std::shared_ptr<const ModelData>> models_;
    std::vector<WorldBox> worldBoxes_;
    // The world boxes by the cells they reach into (their indices, filed as the
    // object grid files objects), and those too wide for the grid.
    std::unordered_map<uint64_t, std::vector<uint32_t>> worldGrid_;
    std::vector<uint32_t> wideWorldBoxes_;
    std::vector<uint32_t> sweepWorldNear_;
    // The object grid: the objects whose boxes reach into each cell
    // (the key packs the cell's x and z), and the objects whose boxes span too many
    // cells, which every sweep tests.
    std::unordered_map<uint64_t, std::vector<ServerObject*>> grid_;
    std::set<EngineHandle> wideObjects_;
    // A box a sweep enters: where, through which face's axis, and whose box it is.
    struct SweepEntry {
        float t = 0.0f;
        int axis = 0;
        EngineHandle object = 0;
        uint16_t type = 0;
        uint32_t polygon = 0;
    };
    // The lists of the sweeps in progress (a filter may sweep again), kept for reuse;
    // a deque, so that a nested sweep's list does not move an outer one's.
    std::deque<std::vector<SweepEntry>> sweepEntered_;
    std::size_t sweepDepth_ = 0;
    std::vector<ServerObject*> sweepNear_;
    // The objects marked for removal that FlushRemovals has not destroyed yet, so that
    // the flush after every call into the module need not walk every object.
    std::vector<EngineHandle> pendingRemovals_;
    std::vector<const CollisionFilter*> collisionFilters_;
    std::optional<CollisionInfo> lastCollision_;
    float stairHeight_ = 0.0f;
};

}  // namespace platform::engine

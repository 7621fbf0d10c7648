/*
 * Answers the engine's server callbacks and turns them into the life of the framework's managers,
 * the player shells and the current world. The systems come up at server start, or with the next
 * client after a teardown, and go when no player shell is left. A client's shell is stored as the
 * engine's user data for that client, and later callbacks reach it through ShellOf. Client
 * messages run from OnMessage through OnClientMessage into a table of handlers that share one read
 * position. The node-proxy manager, the world loader and the message plug-ins are globals replaced
 * here from world to world.
 */
#include "shell/server_shell_base.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/log.h"
#include "foundation/plugin_mng.h"
#include "foundation/profiler.h"
#include "foundation/random.h"
#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/field_watch.h"
#include "shell/game_info.h"
#include "shell/message_ids.h"
#include "shell/message_plugins.h"
#include "shell/net_message.h"
#include "shell/node_proxy.h"
#include "shell/object_data_mng.h"
#include "shell/player_shell.h"
#include "shell/scene_hooks.h"
#include "shell/systems.h"
#include "shell/wmessage.h"
#include "shell/wnode_mng.h"
#include "shell/world_loader.h"

AServerShellBase* TheServerShell = nullptr;
WorldLoader* TheWorldLoader = nullptr;

namespace {

constexpr const char* kServerLogPrefix = "Server->";
constexpr const char* kServerInitReport = "serverinit.txt";
// The custom packet type the distribution manager gets for messages 129 and 130.
constexpr int kCustomPacket = ADistributionMng::kCustom;
// Bytes of the node index of message 10001.
constexpr int kNodeIndexBytes = 4;

// Prefers the framework's copy of the interface and falls back to the engine's own pointer while
// OnServerInitialized has not made that copy. The answer can still be null, so callers test it.
ILTServer* Server() {
    return FrameworkServer != nullptr ? FrameworkServer : EngineServer;
}

// The user data carries no type, so this cast holds only while OnAddClient stores an
// APlayerShellBase pointer there. Null means no server or no shell for the client.
APlayerShellBase* ShellOf(EngineClient client) {
    ILTServer* server = Server();
    return server != nullptr ? static_cast<APlayerShellBase*>(server->GetClientUserData(client))
                             : nullptr;
}

// Makes one message plug-in object of the class through the registry and starts it.
template <class T>
T* MakeMessagePlugin(const char* className) {
    PluginObject* made = GlobalPluginMng().CreateByClass(className);
    // The cast gives null both when the registry made nothing and when it made an object of
    // another class. Deleting `made` covers both cases: a null delete does nothing, and an object
    // of the wrong class does not leak.
    auto* plugin = dynamic_cast<T*>(made);
    if (plugin == nullptr) {
        delete made;
        return nullptr;
    }
    plugin->Initialize();
    return plugin;
}

// The message plug-ins of the previous world go (each clears its own global).
void DeleteMessagePlugins() {
    delete TheNetMessanger;
    delete TheNetMessageSim;
}

// The framework systems (the player-shell manager among them); a set that exists is
// torn down first by CreateSystems, its player shells with it.
void DestroyAllSystems() {
    delete TheNodeProxyMng;
    // The pointer is tested in PostStartWorld and deleted again in PreStartWorld, so it must not
    // keep the old address.
    TheNodeProxyMng = nullptr;
    DeleteMessagePlugins();
    DestroySystems();
}

// ---- the framework's client messages, one handler per id; each reads the message
// from right after its id.

void DistributionMessage(AServerShellBase&, EngineClient client, uint32_t, ANetMessage& message) {
    NetReader reader(message);
    // Reading the sub-type moves the message's read position, so the manager receives the packet
    // from the byte after it.
    const int subType = static_cast<int>(reader.UInt8());
    if (reader.Failed()) return;
    if (TheDistributionMng != nullptr)
        TheDistributionMng->OnReceivePacket(subType, client, message);
}

void CustomMessage(AServerShellBase&, EngineClient client, uint32_t, ANetMessage& message) {
    NetReader reader(message);
    // The byte's value is dropped; it is read to step over it and to refuse a message that ends
    // before it.
    reader.UInt8();
    if (reader.Failed()) return;
    if (TheDistributionMng != nullptr) {
        TheDistributionMng->OnReceivePacket(kCustomPacket, client, message);
    }
}

// There is no type byte to skip here, so the message goes on as it came. Both calls get the same
// message object, and OnCustomPacketNoType must stay first because it sees the message before the
// general packet path does.
void CustomNoTypeMessage(AServerShellBase&, EngineClient client, uint32_t, ANetMessage& message) {
    if (TheDistributionMng != nullptr) {
        TheDistributionMng->OnCustomPacketNoType(client, message);
        TheDistributionMng->OnReceivePacket(kCustomPacket, client, message);
    }
}

void LoadWorldMessage(AServerShellBase& shell, EngineClient, uint32_t, ANetMessage& message) {
    NetReader reader(message);
    const WString path = reader.String();
    if (reader.Failed()) return;
    // The path comes from a client, so it is checked before LoadWorld, which drops the current
    // loader and world-scoped systems before it tries the new path. A refused path leaves the
    // running world as it is.
    if (!AServerShellBase::IsClientWorldPath(path.Text())) {
        ServerLog.Printf("AServerShellBase::OnMessage() refused world '%s'\n", path.Text());
        return;
    }
    shell.LoadWorld(path.Text());
}

void RequestNodeMessage(AServerShellBase&, EngineClient, uint32_t id, ANetMessage& message) {
    NetReader reader(message);
    // A request too short to hold the node index is dropped before the object data manager sees
    // it.
    if (!reader.Expect(kNodeIndexBytes)) return;
    GlobalObjectDataMng().OnMessage(id, message);
}

void TransferFinishedMessage(AServerShellBase&, EngineClient, uint32_t id, ANetMessage& message) {
    GlobalObjectDataMng().OnMessage(id, message);
}

struct FrameworkMessageRow {
    uint32_t id;
    void (*handler)(AServerShellBase& shell, EngineClient client, uint32_t id,
                    ANetMessage& message);
};

// A new framework message needs a row here with a handler of the common signature. OnClientMessage
// takes the first row whose id matches, so an id should stand in the table once.
const FrameworkMessageRow kFrameworkMessages[] = {
    {kMsgDistribution, &DistributionMessage}, {kMsgCustom, &CustomMessage},
    {kMsgCustomNoType, &CustomNoTypeMessage}, {kMsgLoadWorld, &LoadWorldMessage},
    {kMsgRequestNode, &RequestNodeMessage},   {kMsgTransferFinished, &TransferFinishedMessage},
};

// Whether the text occurs in [begin, end).
bool Contains(const char* begin, const char* end, const char* text) {
    const std::size_t n = std::strlen(text);
    for (const char* p = begin; p + n <= end; ++p) {
        if (std::memcmp(p, text, n) == 0) return true;
    }
    return false;
}

}  // namespace

// All four managers must exist. A true answer therefore also lets OnServerTerm use
// ThePlayerShellMng without a test of its own.
bool SystemsExist() {
    return ThePlayerShellMng != nullptr && TheNodeMng != nullptr && TheMessageMng != nullptr &&
           TheDistributionMng != nullptr;
}

bool AServerShellBase::IsClientWorldPath(const char* path) {
    static constexpr const char kPrefix[] = "worlds/";
    static constexpr const char kSuffix[] = ".dat";
    if (path == nullptr) return false;
    const std::size_t length = std::strlen(path);
    const std::size_t prefix = sizeof(kPrefix) - 1;
    const std::size_t suffix = sizeof(kSuffix) - 1;
    // The prefix has 7 characters and the suffix 4, so "worlds/.dat" with 11 is refused and
    // "worlds/a.dat" with 12 goes on. This test also keeps the pointer arithmetic below, and
    // nameEnd[-1], inside the string.
    if (length <= prefix + suffix) return false;
    if (std::strncmp(path, kPrefix, prefix) != 0) return false;
    if (std::strcmp(path + length - suffix, kSuffix) != 0) return false;
    const char* name = path + prefix;
    const char* nameEnd = path + length - suffix;
    // No way out of the folder, no second separator form, no empty component.
    if (Contains(path, path + length, "..")) return false;
    // The ".." search above covers the whole path, so it also refuses "worlds/a..dat", where one
    // dot belongs to the name and one to the suffix. Subfolders are allowed: "worlds/x/a.dat"
    // passes, while "worlds//a.dat", "worlds/x/.dat" and "worlds/x//a.dat" fail the slash tests
    // below.
    if (std::strchr(path, '\\') != nullptr) return false;
    if (name[0] == '/' || nameEnd[-1] == '/') return false;
    if (Contains(name, nameEnd, "//")) return false;
    return true;
}

AServerShellBase::AServerShellBase() : playerShellClass_(kPlayerShellClass) {}

AServerShellBase::~AServerShellBase() {
    // The global is cleared only if it still names this shell, so destroying one shell does not
    // hide another that has published itself since.
    if (TheServerShell == this) TheServerShell = nullptr;
    objects_.Release();
}

WObject* AServerShellBase::ObjectAt(int index) const {
    return index >= 0 && index < objects_.Count() ? objects_[index] : nullptr;
}

// ---- the engine's callbacks ----

uint32_t AServerShellBase::OnServerInitialized() {
    TheServerShell = this;
    ServerLog.SetPrefix(kServerLogPrefix);
    ServerLog.Printf("AServerShellBase::OnServerInitialized()");
    // Copied before CreateSystems, so that the managers can already use the framework's pointer
    // while they are being made.
    FrameworkServer = EngineServer;
    CreateSystems();
    return 0;
}

uint32_t AServerShellBase::ServerAppMessageFn(const char* message, int32_t length) {
    (void)message;
    (void)length;
    ServerLog.Printf("AServerShellBase::ServerAppMessageFn()");
    return 0;
}

void AServerShellBase::OnServerTerm() {
    ServerLog.Printf("AServerShellBase::OnServerTerm()");
    // A server that ends with no client (one whose game could not start) takes its
    // systems down as the last client's leaving would have.
    if (SystemsExist() && ThePlayerShellMng->GetCount() == 0) {
        DestroyAllSystems();
        DeleteWorldLoader();
    }
}

void AServerShellBase::OnAddClient(EngineClient client) {
    ServerLog.Printf("AServerShellBase::OnAddClient(%d)", static_cast<int>(client));
    // The last client to leave took the systems down; a new one finds them again.
    if (!SystemsExist()) {
        if (FrameworkServer == nullptr) FrameworkServer = EngineServer;
        CreateSystems();
    }
    APlayerShellBase* shell = ThePlayerShellMng != nullptr
                                  ? ThePlayerShellMng->CreateShell(playerShellClass_.Text())
                                  : nullptr;
    if (shell == nullptr) {
        ErrorBox("AServerShellBase::OnAddClient() pPlayerShell (%d) failed!",
                 static_cast<int>(client));
        return;
    }
    // The shell gets its client before AddPlayer, so the manager never receives a shell that does
    // not know whom it serves.
    if (ILTServer* server = Server()) server->SetClientUserData(client, shell);
    shell->SetClient(client);
    ThePlayerShellMng->AddPlayer(shell);
}

void AServerShellBase::OnRemoveClient(EngineClient client) {
    ServerLog.Printf("AServerShellBase::OnRemoveClient(%d)", static_cast<int>(client));
    if (APlayerShellBase* shell = ShellOf(client)) {
        // A client removed without leaving the world first leaves no stale pointer.
        RemoveObject(shell);
        // The user data is cleared before the delete, so ShellOf cannot hand out the deleted
        // shell.
        if (ILTServer* server = Server()) server->SetClientUserData(client, nullptr);
        delete shell;
    }
    // The count is read after the delete, so this test relies on the manager no longer counting a
    // deleted shell.
    if (ThePlayerShellMng == nullptr || ThePlayerShellMng->GetCount() == 0) {
        ServerLog.Printf("killing everything!\n");
        DestroyAllSystems();
        DeleteWorldLoader();
    }
}

void AServerShellBase::PreStartWorld(uint8_t flag) {
    ILTServer* server = Server();
    void* info = nullptr;
    // If the engine gives no game info, the settings from before stay in force.
    if (server != nullptr && server->GetGameInfo(&info) == kEngineOk && info != nullptr) {
        GlobalGameInfo().SetFromGameInfo(*static_cast<EngineGameInfo*>(info));
    }
    ServerLog.Printf("GameInfo IsServer=%d, Singleplayer=%d\n", GlobalGameInfo().IsServer() ? 1 : 0,
                     GlobalGameInfo().IsSinglePlayer() ? 1 : 0);
    worldStarted_ = 0;
    ServerLog.Printf("AServerShellBase::PreStartWorld(%d)", flag);
    // A derived shell that answers non-zero keeps the old world name, loader and node-proxy
    // manager. The game info has been updated and the started flag cleared by then.
    if (PreStartWorldHook() != 0) return;
    char name[kWorldNameSize] = {};
    if (server != nullptr) server->GetWorldName(name, sizeof(name));
    // Without a server the name stays empty. The last byte is forced to zero, so a name that fills
    // the whole buffer is cut to 255 characters.
    name[kWorldNameSize - 1] = '\0';
    worldName_ = name;
    // An existing loader shows that ResetWorld has already run, as it has in LoadWorld. Running it
    // again would delete that loader, whose Load may be what is starting this world.
    if (TheWorldLoader == nullptr) ResetWorld();
    delete TheNodeProxyMng;
    TheNodeProxyMng = new (std::nothrow) ANodeProxyMng();
}

void AServerShellBase::PostStartWorld() {
    ServerLog.Printf("AServerShellBase::PostStartWorld()");
    // The allocation in PreStartWorld does not throw and can leave null, hence the test.
    if (TheNodeProxyMng != nullptr) TheNodeProxyMng->Initialize();
    worldStarted_ = 1;
}

void AServerShellBase::OnClientEnterWorld(EngineClient client, void* data, uint32_t dataLength) {
    (void)data;
    (void)dataLength;
    ServerLog.Printf("AServerShellBase::OnClientEnterWorld(%d)", static_cast<int>(client));
    APlayerShellBase* shell = ShellOf(client);
    if (TheDistributionMng != nullptr) TheDistributionMng->OnClientEnterWorld(client);
    if (shell != nullptr) {
        // The engine object is made before the shell is activated and listed, and
        // SetClientViewObject at the end needs it too.
        shell->CreateEngineObject();
        shell->Activate(0);
        AddObject(shell);
    }
    if (!GlobalGameInfo().IsSinglePlayer()) GlobalObjectDataMng().StartTransfer();
    std::string reportError;
    // The report is written before the timers restart, so the next one measures from this entry
    // on. A failed write is only printed to the console and does not stop the client from
    // entering.
    if (!WriteProfileReport(kServerInitReport, &reportError)) {
        if (ILTServer* server = Server()) {
            const std::string line =
                "AServerShellBase: the profile report is not written: " + reportError;
            server->CPrint(line.c_str());
        }
    }
    RestartProfileTimers();
    if (shell != nullptr) {
        if (ILTServer* server = Server())
            server->SetClientViewObject(client, shell->GetEngineObject());
    }
}

void AServerShellBase::OnClientExitWorld(EngineClient client) {
    ServerLog.Printf("AServerShellBase::OnClientExitWorld(%d)", static_cast<int>(client));
    // The distribution manager hears of the exit while the shell still has its engine object. The
    // shell itself and the user data stay until OnRemoveClient, so the client can enter a world
    // again.
    if (TheDistributionMng != nullptr) TheDistributionMng->OnClientExitWorld(client);
    if (APlayerShellBase* shell = ShellOf(client)) {
        RemoveObject(shell);
        shell->ReleaseEngineObject();
    }
}

void AServerShellBase::OnMessage(EngineClient client, ILTMessageRead* message) {
    if (message == nullptr) return;
    ANetMessage wrapper(message);
    NetReader reader(wrapper);
    // Reading the id moves the wrapper's position, and the handlers build their own readers on the
    // same wrapper to carry on behind it. A message too short for an id is dropped.
    const uint32_t id = reader.UInt32();
    if (reader.Failed()) return;
    OnClientMessage(client, id, wrapper);
}

void AServerShellBase::OnClientMessage(EngineClient client, uint32_t id, ANetMessage& message) {
    for (const FrameworkMessageRow& row : kFrameworkMessages) {
        if (row.id != id) continue;
        row.handler(*this, client, id, message);
        return;
    }
}

void AServerShellBase::Update(float frameTime) {
    // The server always steps its systems; a receiving side holds them until the
    // object data transfer has brought its objects.
    if (!GlobalGameInfo().IsServer() && !GlobalObjectDataMng().IsFinished()) return;
    // The order below is part of the behaviour: the timer advances before messages are dispatched,
    // messages arrive before nodes and players step, and the distribution manager runs last, after
    // the frame's changes. The null tests let a frame pass while the systems are down.
    SceneHooks& scene = GetSceneHooks();
    scene.updateControllers(frameTime);
    if (TheFrameList != nullptr) TheFrameList->Step(frameTime);
    scene.syncModels();
    if (TheGameTimer != nullptr) TheGameTimer->Update();
    if (TheMessageMng != nullptr) TheMessageMng->Dispatch();
    if (TheNodeMng != nullptr) TheNodeMng->Step(frameTime);
    if (ThePlayerShellMng != nullptr) ThePlayerShellMng->Update(frameTime);
    scene.updateTriggers();
    if (TheDistributionMng != nullptr) TheDistributionMng->Update();
}

void AServerShellBase::OnObjectMessage(EngineHandle sender, uint32_t id, ILTMessageRead* message) {
    (void)sender;
    (void)message;
    ServerLog.Printf("AServerShellBase::OnObjectMessage(%d)", static_cast<int>(id));
}

void AServerShellBase::OnPlaybackFinish() {
    ServerLog.Printf("AServerShellBase::OnPlaybackFinish()");
}

void AServerShellBase::CacheFiles() {
    ServerLog.Printf("AServerShellBase::CacheFiles()");
}

// The call below needs its leading "::", because the plain name would find this member instead of
// the global function.
void AServerShellBase::SeedRandom(uint32_t seed) {
    (void)seed;
    ::SeedRandom(kSeedFromClock);
}

uint32_t AServerShellBase::FileLoadNotify(const char* file, uint32_t status) {
    // A null name is printed as empty text, since %s must not be given a null pointer.
    ServerLog.Printf("AServerShellBase::FileLoadNotify(%s, %d)", file != nullptr ? file : "",
                     static_cast<int>(status));
    return 0;
}

uint32_t AServerShellBase::ZeroHook(void* a, void* b, void* c) {
    (void)a;
    (void)b;
    (void)c;
    return 0;
}

// ---- the framework's own operations ----

uint32_t AServerShellBase::PreStartWorldHook() {
    return 0;
}

Vec4 AServerShellBase::GetEmptyValue() {
    return Vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

EngineHandle AServerShellBase::CreateObject() {
    ILTServer* server = Server();
    if (server == nullptr) return 0;
    EngineClass engineClass = server->GetClass(playerShellClass_.Text());
    if (engineClass == nullptr) return 0;
    EngineCreateRecord record;
    record.Clear();
    EngineObject* object = server->CreateObject(engineClass, &record);
    // The record's buffers are released whether or not the engine made the object. A missing
    // server, class or object gives handle 0.
    record.ReleaseBuffers();
    return object != nullptr ? object->Handle() : 0;
}

// The index holds only until an earlier entry is removed: taking out index 0 of three moves the
// other two down to 0 and 1.
int AServerShellBase::AddObject(WObject* object) {
    objects_.Add(object);
    return objects_.Count() - 1;
}

int AServerShellBase::RemoveObject(WObject* object) {
    if (objects_.IsEmpty()) return 0;
    const int index = objects_.IndexOf(object);
    // With three entries an absent pointer gives 3, which is no entry's index.
    if (index < 0) return objects_.Count();
    objects_.RemoveAt(index);
    return index;
}

void AServerShellBase::SetPlayerFlag(EngineClient client, int index) {
    if (APlayerShellBase* shell = ShellOf(client)) shell->PlayerFlags().Set(index, 1);
}

void AServerShellBase::ClearPlayerFlag(EngineClient client, int index) {
    if (APlayerShellBase* shell = ShellOf(client)) shell->PlayerFlags().Set(index, 0);
}

void AServerShellBase::ResetWorld() {
    ResetSystems();
    // A loader left from before would be lost: it goes first.
    DeleteWorldLoader();
    TheWorldLoader = new (std::nothrow) WorldLoader();
    // The old plug-ins must go before the new ones are assigned. Their destructors clear the
    // globals, so a later delete would wipe out the new pointers.
    DeleteMessagePlugins();
    TheNetMessanger = MakeMessagePlugin<ANetMessanger>("ANetMessanger");
    TheNetMessageSim = MakeMessagePlugin<ANetMessageSim>("ANetMessageSim");
}

void AServerShellBase::DeleteWorldLoader() {
    delete TheWorldLoader;
    // Clearing the pointer makes a second call harmless, which LoadWorld relies on because
    // ResetWorld calls this again. It also makes the next PreStartWorld reset the world.
    TheWorldLoader = nullptr;
}

// The path is used only after the old loader and world-scoped systems are gone, so it must not
// point into memory they own. If no loader can be allocated, the answer is the same as for a load
// the engine refused.
int AServerShellBase::LoadWorld(const char* worldPath) {
    DeleteWorldLoader();
    ResetWorld();
    if (TheWorldLoader == nullptr) return WorldLoader::kLoadRefused;
    return TheWorldLoader->Load(worldPath);
}

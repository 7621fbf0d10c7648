/*
 * Keeps a server-side shell for each client and a list of the shells sorted by client id.
 * CreateShell makes and initialises a shell, SetClient gives it its id, and AddPlayer then files
 * it under that id, so the calls belong in this order. Each frame Update lets the listed shells
 * renew their ping. Deletion works from both ends: the manager deletes shells, and a shell's
 * destructor takes itself off the list through ThePlayerShellMng. The id should therefore stay the
 * same while a shell is listed.
 */
#include "shell/player_shell.h"

#include "foundation/log.h"
#include "foundation/plugin_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/server_shell_base.h"

// A shell destroyed while this is null skips taking itself off the list.
APlayerShellMng* ThePlayerShellMng = nullptr;

namespace {

// The client-id field's index; every shell registers its fields in the same order.
int clientIdField = -1;

// Engine object type and flags of a player shell's engine object.
constexpr uint16_t kShellObjectType = 10;
constexpr uint32_t kShellObjectFlags = 1;

PluginFactoryFor<APlayerShellBase> playerShellFactory(AServerShellBase::kPlayerShellClass,
                                                      APlayerShellMng::kPluginName);
// Takes the factory's address, so it stands after the factory: statics of one source file are
// built in the order they are written.
PluginRegistrar playerShellRegistrar(&playerShellFactory);

// The framework's server goes first, the engine's is the fallback. Both may be null, so callers
// test the answer.
ILTServer* Server() {
    return FrameworkServer != nullptr ? FrameworkServer : EngineServer;
}

}  // namespace

// ---- PlayerFlagTable ----

void PlayerFlagTable::Set(int index, uint8_t value) {
    if (index >= 0 && index < kFlagCount) flags_[index] = value;
}

uint8_t PlayerFlagTable::Get(int index) const {
    return index >= 0 && index < kFlagCount ? flags_[index] : 0;
}

// ---- APlayerShellBase ----

APlayerShellBase::APlayerShellBase() {
    ServerLog.Printf("APlayerShellBase::APlayerShellBase");
    // The returned index is kept so that OnFieldChanged and ReleaseEngineObject can name this
    // field without a fixed number.
    clientIdField = RegisterField(kFieldInt, &clientId_, -1);
    RegisterField(kFieldHandle, &engineObject_, -1);
    RegisterField(kFieldInt, &active_, -1);
    RegisterField(kFieldFloat, &ping_, -1);
}

APlayerShellBase::~APlayerShellBase() {
    ServerLog.Printf("APlayerShellBase::~APlayerShellBase(%d)", clientId_);
    // The false matters: this shell is already being destroyed, and asking for deletion would
    // destroy it twice.
    if (ThePlayerShellMng != nullptr) ThePlayerShellMng->RemovePlayer(this, false);
    if (ILTServer* server = Server()) {
        if (engineObject_ != 0) server->RemoveObject(engineObject_);
        // The engine must not hand this shell out again as the client's user data.
        if (client_ != 0 && server->GetClientUserData(client_) == this) {
            server->SetClientUserData(client_, nullptr);
        }
    }
    engineObject_ = 0;
}

int APlayerShellBase::ClientIdField() {
    return clientIdField;
}

int APlayerShellBase::Initialize() {
    SetFlags(Flags() | 3);
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

// The base class handles the change first, but its answer is dropped in favour of the shell's own.
int APlayerShellBase::OnFieldChanged(int index) {
    WDistributable::OnFieldChanged(index);
    return index == clientIdField && clientId_ == -1 ? 1 : 0;
}

// Only the packet type matters; the message body is not read. The mark lasts until
// ReleaseEngineObject clears it.
void APlayerShellBase::OnReceivePacket(int packetType, ANetMessage& message) {
    (void)message;
    if (packetType != 0) return;
    ServerLog.Printf("Server got PlayerEnterWorld![%d->%d]\n", static_cast<int>(client_),
                     clientId_);
    entered_ = 1;
}

// Without a server the id becomes 0 rather than -1, so OnFieldChanged no longer takes it as unset.
int32_t APlayerShellBase::SetClient(EngineClient client) {
    client_ = client;
    ILTServer* server = Server();
    clientId_ = server != nullptr ? static_cast<int32_t>(server->GetClientID(client)) : 0;
    return clientId_;
}

void APlayerShellBase::SetName(const char* name) {
    name_ = name != nullptr ? name : "";
}

void APlayerShellBase::Refresh() {
    RefreshPing();
}

void APlayerShellBase::RefreshPing() {
    ILTServer* server = Server();
    if (server == nullptr) return;
    const float now = server->GetTime();
    const float interval = TheServerShell != nullptr ? TheServerShell->UpdateInterval()
                                                     : AServerShellBase::kDefaultUpdateInterval;
    // With a last ping at time 10 and an interval of 2, a call at 11.9 returns here and one at 12
    // asks the engine. As the last time starts at 0, the first ping also waits for one interval.
    if (now < lastPingTime_ + interval) return;
    server->GetClientPing(client_, &ping_);
    lastPingTime_ = now;
}

void APlayerShellBase::Activate(int32_t ignored) {
    (void)ignored;
    active_ = 1;
}

// The new handle replaces the old one without removing that object, so ReleaseEngineObject has to
// come first when the shell already has one.
void APlayerShellBase::CreateEngineObject() {
    EngineCreateRecord record;
    record.Clear();
    record.objectType = kShellObjectType;
    record.flags = kShellObjectFlags;
    // The leading :: picks the free function; the bare name would find this method, which takes no
    // record.
    engineObject_ = ::CreateEngineObject(&record);
    record.ReleaseBuffers();
}

// Undoes the client's stay in the world but keeps the client handle and id, so the shell remains
// listed. The handle is cleared even when there is no server to remove the object.
void APlayerShellBase::ReleaseEngineObject() {
    entered_ = 0;
    if (engineObject_ != 0) {
        if (ILTServer* server = Server()) server->RemoveObject(engineObject_);
    }
    engineObject_ = 0;
    active_ = 0;
    InvalidateField(clientIdField);
}

// ---- APlayerShellMng ----

APlayerShellMng::~APlayerShellMng() {
    DeleteAll();
    entries_.Release();
}

APlayerShellBase* APlayerShellMng::GetPlayer(int index) const {
    return index >= 0 && index < entries_.Count() ? entries_[index].shell : nullptr;
}

// The new shell is not listed yet and its id is still -1. The caller owns it and has to give it a
// client before AddPlayer.
APlayerShellBase* APlayerShellMng::CreateShell(const char* className) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin(
        className != nullptr ? className : AServerShellBase::kPlayerShellClass, kPluginName);
    if (object == nullptr) return nullptr;
    // Only the player shell's own plug-in group is asked, so every class it makes is
    // a player shell; anything else would be a registration fault.
    auto* shell = dynamic_cast<APlayerShellBase*>(object);
    if (shell == nullptr) {
        delete object;
        return nullptr;
    }
    shell->Initialize();
    return shell;
}

// Binary search over the sorted ids. With 2, 5 and 9, looking for 5 gives 1, for 6 gives 2 and for
// 10 gives 3. The last equals the count, so callers check the bound before they read the entry.
int APlayerShellMng::LowerBound(int32_t clientId) const {
    int low = 0;
    int high = entries_.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (entries_[middle].clientId < clientId) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void APlayerShellMng::AddPlayer(APlayerShellBase* shell) {
    if (shell == nullptr) return;
    const int32_t id = shell->GetClientId();
    ServerLog.Printf("APlayerShellMng::AddPlayer(%d)\n", id);
    const int at = LowerBound(id);
    // A shell whose id is taken stays unlisted and remains the caller's to delete.
    if (at < entries_.Count() && entries_[at].clientId == id) return;
    // Appended, then moved into place: the array grows as every framework array does.
    entries_.Add(Entry{id, shell});
    // Adding 6 to 2, 5, 9 first appends it, then moves 9 up one place and writes 6 at index 2.
    // Going from the end down keeps entries from being overwritten before they are moved.
    for (int i = entries_.Count() - 1; i > at; --i)
        entries_[i] = entries_[i - 1];
    entries_[at] = Entry{id, shell};
}

void APlayerShellMng::RemovePlayer(APlayerShellBase* shell, bool deleteShell) {
    if (shell != nullptr) {
        const int32_t id = shell->GetClientId();
        ServerLog.Printf("APlayerShellMng::RemovePlayer(%d)\n", id);
        const int at = LowerBound(id);
        // Only the shell's own entry: a shell that was never listed (its id was taken)
        // must not unlist the shell that holds the id.
        if (at < entries_.Count() && entries_[at].clientId == id && entries_[at].shell == shell) {
            entries_.RemoveAt(at);
        }
    }
    // Deletion comes last because the shell's id is needed above. The destructor calls this method
    // again with false, and that call finds the entry already gone.
    if (deleteShell && shell != nullptr) delete shell;
}

void APlayerShellMng::DeleteAll() {
    while (!entries_.IsEmpty()) {
        APlayerShellBase* shell = entries_[0].shell;
        // The destructor takes the entry out; should it not (its id changed since it
        // was added), the entry goes here so that the loop ends.
        const int before = entries_.Count();
        delete shell;
        // This also ends the loop when ThePlayerShellMng is null or another manager, since the
        // destructor then leaves this list alone. The deleted shell's address is only compared,
        // not followed.
        if (entries_.Count() == before && entries_[0].shell == shell) entries_.RemoveAt(0);
    }
    extra_ = 0;
}

void APlayerShellMng::Update(float frameTime) {
    (void)frameTime;
    // No null test is needed, as AddPlayer refuses null shells. A Refresh override must not add or
    // remove shells, or the loop could skip one or visit it twice.
    for (int i = 0; i < entries_.Count(); ++i)
        entries_[i].shell->Refresh();
}

// Compares the id stored when the shell was added, not the one the shell reports now.
APlayerShellBase* APlayerShellMng::FindById(int32_t clientId) const {
    const int at = LowerBound(clientId);
    return at < entries_.Count() && entries_[at].clientId == clientId ? entries_[at].shell
                                                                      : nullptr;
}

EngineClient APlayerShellMng::GetClientOf(int32_t clientId) const {
    APlayerShellBase* shell = FindById(clientId);
    return shell != nullptr ? shell->GetClient() : 0;
}

// An index is a place in the id order and shifts as clients come and go: with ids 2, 5 and 9,
// index 1 means 5, and once 2 has left it means 9.
EngineClient APlayerShellMng::GetClientAt(int index) {
    APlayerShellBase* shell = GetPlayer(index);
    return shell != nullptr ? shell->GetClient() : 0;
}

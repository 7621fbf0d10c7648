/*
 * Keeps an array of id and object pairs sorted by id and turns changes to it into network
 * messages. AddObject numbers and lists local objects, and Update later announces those flagged
 * for the cycle and spreads their updates over frames. OnReceivePacket reads the id at the head of
 * an incoming packet and passes the rest to the object listed under it. On the receiving side,
 * OnClientEvent sets the id to wait for, and CheckClientValid starts the pending objects once the
 * entries up to it are valid.
 */
#include "shell/distribution_mng.h"

#include <algorithm>
#include <initializer_list>

#include "foundation/log.h"
#include "foundation/plugin_mng.h"
#include "foundation/wstring.h"
#include "shell/message_ids.h"
#include "shell/net_message.h"
#include "shell/wdistributable.h"

ADistributionMng* TheDistributionMng = nullptr;

namespace {

// Sends a short message (its id and sub-type, then the given 32-bit words) to a client
// and deletes it.
void SendShort(uint32_t id, int subType, std::initializer_list<uint32_t> words,
               EngineClient client) {
    ANetMessage* message = NewNetMessage();
    if (message == nullptr) return;
    message->WriteUInt32(id);
    message->WriteUInt8(static_cast<uint32_t>(subType));
    for (uint32_t word : words)
        message->WriteUInt32(word);
    message->Send(client, kMessageGuaranteed);
    delete message;
}

}  // namespace

ADistributionMng::ADistributionMng() {
    DistrLog.SetPrefix("server:");
}

ADistributionMng::~ADistributionMng() {
    pending_.Release();
    map_.Release();
}

// Binary search over the half-open range lo to hi. With ids 2, 5, 9 and id 6, mid 1 (5) moves lo
// to 2, then mid 2 (9) moves hi to 2, and 2 is returned. The result equals Count() when every
// listed id is smaller, so callers must check it before indexing.
int ADistributionMng::LowerBound(int32_t id) const {
    int lo = 0;
    int hi = map_.Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (map_[mid].id < id) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

int ADistributionMng::IndexOf(int32_t id) const {
    const int index = LowerBound(id);
    return index < map_.Count() && map_[index].id == id ? index : -1;
}

void ADistributionMng::Insert(int32_t id, WDistributable* object) {
    const int index = LowerBound(id);
    // An id that is already listed keeps its first object; the new one is not stored.
    if (index < map_.Count() && map_[index].id == id) return;
    if (index == map_.Count()) {
        map_.Add(Entry{id, object});
    } else {
        map_.Insert(index, Entry{id, object});
    }
}

void ADistributionMng::CreateRemoteObject(int32_t id, const char* className) {
    PluginObject* made = GlobalPluginMng().CreateByClass(className);
    if (made == nullptr) return;
    auto* object = dynamic_cast<WDistributable*>(made);
    if (object == nullptr) {
        delete made;
        return;
    }
    object->SetObjectId(id);
    object->Initialize();
    MainLog.Printf("registered = %s (%d)!\n", className, id);
    Insert(id, object);
}

void ADistributionMng::RemoveObject(int32_t id) {
    const int index = IndexOf(id);
    if (index < 0) return;
    // The pointer is copied out because the entry is gone by the time the log line needs the
    // object. The object itself is not deleted here; that is left to the caller.
    WDistributable* object = map_[index].object;
    SendShort(kMsgDistribution, kDestroyed, {static_cast<uint32_t>(id)}, 0);
    map_.RemoveAt(index);
    MainLog.Printf("removing distr = %d %s\n", id, object->ClassNameText());
}

void ADistributionMng::SendToOthers(EngineClient client, ANetMessage& message) {
    if (clients_ == nullptr) return;
    const int count = clients_->GetClientCount();
    for (int i = 0; i < count; ++i) {
        const EngineClient other = clients_->GetClientAt(i);
        if (other != client) message.Send(other, kMessageGuaranteed);
    }
}

WDistributable* ADistributionMng::GetObjectAt(int index) const {
    return index >= 0 && index < map_.Count() ? map_[index].object : nullptr;
}

WDistributable* ADistributionMng::FindObject(int32_t id) const {
    const int index = IndexOf(id);
    return index >= 0 ? map_[index].object : nullptr;
}

void ADistributionMng::AddObject(WDistributable* object) {
    // These refusals come before the counter moves, so a refused object uses up no id.
    if (object == nullptr || object->Factory() == nullptr || enabled_ == 0 ||
        (object->Flags() & WDistributable::kFlagNotRegistered) != 0) {
        return;
    }
    // Registering an object twice would leave its first entry behind when it goes.
    if (object->ObjectId() >= 0 && FindObject(object->ObjectId()) == object) return;
    const int32_t id = nextId_++;
    object->SetObjectId(id);
    MainLog.Printf("adding distr =%d %s\n", id, object->ClassNameText());
    Insert(id, object);
    object->SetValid(true);
}

void ADistributionMng::OnClientEnterWorld(EngineClient client) {
    for (int i = 0; i < map_.Count(); ++i) {
        WDistributable* object = map_[i].object;
        if ((object->Flags() & WDistributable::kFlagNotAnnounced) == 0)
            AnnounceObject(client, object);
    }
    // Sent after the announces. The receiver waits for ids up to this value minus one.
    SendShort(kMsgClientPresence, kClientEntered, {static_cast<uint32_t>(nextId_)}, client);
}

void ADistributionMng::OnClientExitWorld(EngineClient client) {
    SendShort(kMsgClientPresence, kClientLeft, {}, client);
}

void ADistributionMng::Update() {
    const int count = map_.Count();
    // The window is the frame time's share of 400 objects per second. With a frame time of 0.0625
    // the span is 25, so 60 entries are covered as 0 to 25, 25 to 50 and 50 to the end, after
    // which the cursor returns to 0.
    const int span = static_cast<int>(kWindowPerSecond * ReplicationFrameTime());
    // Removals can leave the cursor beyond the end. Both bounds then clamp to the count, no entry
    // falls in the window, and the cursor restarts at 0.
    const int lo = std::min(count, cursor_);
    const int hi = std::min(count, cursor_ + span);
    cursor_ = hi >= count ? 0 : hi;

    for (int i = 0; i < map_.Count(); ++i) {
        WDistributable* object = map_[i].object;
        const int32_t flags = object->Flags();
        if ((flags & WDistributable::kFlagNotAnnounced) != 0 ||
            (flags & WDistributable::kFlagCycle) == 0) {
            continue;
        }
        // The announce already carries a full update, so a new object needs no SendUpdate in this
        // frame. The flag keeps later frames from announcing it again.
        if (!object->IsAnnounced()) {
            AnnounceObject(0, object);
            object->SetAnnounced(true);
        } else if ((i >= lo && i <= hi) || object->GetRate() > kFastRate) {
            object->SendUpdate(0);
        }
    }
}

void ADistributionMng::OnReceivePacket(int subType, EngineClient client, ANetMessage& message) {
    NetReader reader(message);
    const int32_t id = static_cast<int32_t>(reader.UInt32());
    if (reader.Failed()) return;
    if ((subType == kAnnounce || subType == kDestroyed) && !receivingSide_) {
        // Creating and destroying objects is the server's own business.
        MainLog.Printf("OnReceivePacket() error: packet type %d from client %u ignored!\n", subType,
                       client);
        return;
    }
    if (subType == kAnnounce) {
        // A repeated announce must not make a second object for an id that is in use.
        if (FindObject(id) != nullptr) return;
        const WString name = reader.String();
        if (reader.Failed()) return;
        MainLog.Printf("register=%d\n", id);
        MainLog.Printf("name=%s\n", name.Text());
        CreateRemoteObject(id, name.Text());
        return;
    }
    WDistributable* object = id >= 0 ? FindObject(id) : nullptr;
    if (object == nullptr) {
        MainLog.Printf("OnReceivePacket() error: objectid (%d) invalid!\n", id);
        return;
    }
    switch (subType) {
        case kUpdate:
            object->ReceiveUpdate(client, message);
            break;
        case kCustom: {
            // The type byte is taken off here, so the object gets the message positioned at its
            // payload.
            const int packetType = static_cast<int>(reader.UInt8());
            if (reader.Failed()) return;
            object->OnReceivePacket(packetType, message);
            break;
        }
        case kDestroyed:
            // Unlisting comes before the delete because RemoveObject still reads the object's
            // class name.
            RemoveObject(id);
            delete object;
            break;
        case kResendRequest:
            object->ReceiveResendRequest(client, message);
            break;
        default:
            break;
    }
}

void ADistributionMng::OnClientEvent(int event, ANetMessage& message) {
    if (event == kClientEntered) {
        NetReader reader(message);
        const uint32_t count = reader.UInt32();
        if (reader.Failed()) return;
        // A next id of 12 means waiting for ids up to 11; a next id of 0 gives -1, nothing to wait
        // for.
        waitForId_ = static_cast<int32_t>(count) - 1;
        MainLog.Printf("cliententer: waitforvalidids = %d\n", waitForId_);
    } else if (event == kClientLeft) {
        MainLog.Printf("clientexit\n");
        waitForId_ = -1;
        clientState_ = 0;
    }
}

void ADistributionMng::Reset() {
    started_ = false;
    pending_.Clear();
}

void ADistributionMng::OnObjectValid(WDistributable* object) {
    if (object == nullptr) return;
    // The choice depends on started_, which SetStarted sets, and not on the client state.
    if (started_) {
        object->Start();
    } else {
        pending_.Add(object);
    }
}

void ADistributionMng::AnnounceObject(EngineClient client, WDistributable* object) {
    ANetMessage* message = NewNetMessage();
    if (message != nullptr) {
        message->WriteUInt32(kMsgDistribution);
        message->WriteUInt8(kAnnounce);
        message->WriteUInt32(static_cast<uint32_t>(object->ObjectId()));
        message->WriteString(WString(object->ClassNameText()));
        message->Send(client, kMessageGuaranteed);
        delete message;
    }
    // The update must follow the announce, since a receiver drops packets whose id it does not
    // know yet.
    object->SendUpdate(-1);
}

void ADistributionMng::OnCustomPacketNoType(EngineClient client, ANetMessage& message) {
    (void)client;
    (void)message;
}

void ADistributionMng::CheckClientValid() {
    for (const Entry& entry : map_) {
        // The entries are sorted by id, so the first one above the awaited id ends the check.
        if (entry.id > waitForId_) break;
        if (!entry.object->IsValid()) {
            // One invalid object is enough to stop; the pending list stays whole for a later call.
            clientState_ = 0;
            return;
        }
    }
    // Starting an object may make others valid; they join a fresh pending list.
    DynArray<WDistributable*> starting(std::move(pending_));
    for (WDistributable* object : starting) {
        MainLog.Printf(" (%d) %s:%s\n", object->ObjectId(), object->PluginNameText(),
                       object->ClassNameText());
        object->Start();
    }
    clientState_ = kClientValid;
    waitForId_ = -1;
    MainLog.Printf(":This client is VALID!!!\n");
}

void ADistributionMng::ForgetObject(WDistributable* object) {
    // The list holds plain pointers, so a destroyed object left in it would be started later
    // through a dangling pointer. The id map is not touched here.
    const int index = pending_.IndexOf(object);
    if (index >= 0) pending_.RemoveAt(index);
}

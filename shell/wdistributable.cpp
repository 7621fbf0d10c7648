/*
 * Replicates an object's registered fields. On the sending side SendUpdate asks the watchers which
 * fields are dirty and SendFieldMessage writes them; on the receiving side ReceiveUpdate checks
 * the whole message, reads the fields and requests again those that could not be used.
 * ReceiveResendRequest answers such a request with a new update. The object becomes valid once all
 * its fields have arrived, and the distribution manager is then told. Watchers are owned by the
 * object, and their position is the field index on the wire, so both sides must register fields in
 * the same order.
 */
#include "shell/wdistributable.h"

#include "foundation/log.h"
#include "foundation/plugin_factory.h"
#include "foundation/plugin_mng.h"
#include "shell/distribution_mng.h"
#include "shell/message_ids.h"
#include "shell/net_message.h"

namespace {

PluginFactoryFor<WDistributable> distributableFactory("WDistributable", "DistributablePlugin");
PluginRegistrar distributableRegistrar(&distributableFactory);

bool FieldIndexValid(int index, int count) {
    return index >= 0 && index < count;
}

// Field counts and indices travel as bytes and are read back as signed bytes.
int ReadSignedByte(NetReader& reader) {
    // A byte of 200 comes back as -56, so the callers' tests for negative counts and indices turn
    // away everything above 127.
    return static_cast<int8_t>(reader.UInt8());
}

// Sends 128/<subType>, the object id, the field count and, per index, either the field
// (an update) or the index alone (a resend request); then deletes the message.
void SendFieldMessage(WDistributable& object, int subType, const int* indices, int count,
                      EngineClient client) {
    ANetMessage* message = NewNetMessage();
    if (message == nullptr) return;
    message->WriteUInt32(kMsgDistribution);
    message->WriteUInt8(static_cast<uint32_t>(subType));
    message->WriteUInt32(static_cast<uint32_t>(object.ObjectId()));
    message->WriteUInt8(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const int index = indices[i];
        // WriteField puts the index in front of the value itself, so the index is written here
        // only for a resend request.
        if (subType == ADistributionMng::kUpdate) {
            object.WriteField(index, *message);
        } else {
            message->WriteUInt8(static_cast<uint32_t>(index));
        }
    }
    message->Send(client, kMessageGuaranteed);
    delete message;
}

}  // namespace

ANetMessage* NewNetMessage() {
    PluginObject* made = GlobalPluginMng().CreateByPlugin("ANetMessage", "NetMessagePlugin");
    auto* message = dynamic_cast<ANetMessage*>(made);
    // An object of another class has no other owner and is freed here. If nothing was made,
    // deleting null does nothing.
    if (message == nullptr) delete made;
    return message;
}

WDistributable::WDistributable() {
    // The base constructor runs before that of a subclass, so this field gets index 0 and the
    // subclass's fields start at 1.
    RegisterField(kFieldInt, &linkId_, -1);
}

WDistributable::~WDistributable() {
    if (objectId_ >= 0 && !valid_) {
        MainLog.Printf("Object[%d] = %s:%s is not valid yet!\n", objectId_, ClassNameText(),
                       PluginNameText());
    }
    // The manager may already be gone when the object is destroyed. An object without an id was
    // never given one by the manager, but is still passed to ForgetObject.
    if (TheDistributionMng != nullptr) {
        if (objectId_ >= 0) TheDistributionMng->RemoveObject(objectId_);
        TheDistributionMng->ForgetObject(this);
    }
    for (FieldWatcher* watcher : watchers_)
        delete watcher;
    watchers_.Release();
}

FieldWatcher* WDistributable::Watcher(int index) const {
    return FieldIndexValid(index, watchers_.Count()) ? watchers_[index] : nullptr;
}

int WDistributable::WriteField(int index, ANetMessage& message) {
    // Nothing is written for a bad index. The field count already stands in the message by then,
    // so SendFieldMessage must be given valid indices.
    if (!FieldIndexValid(index, watchers_.Count())) return 1;
    message.WriteUInt8(static_cast<uint32_t>(index));
    watchers_[index]->Write(message);
    return 0;
}

int WDistributable::ReadField(int index, ANetMessage& message) {
    // Answers 0 where WriteField answers 1, because 1 from this method means that the field must
    // be sent again.
    if (!FieldIndexValid(index, watchers_.Count())) return 0;
    FieldWatcher* watcher = watchers_[index];
    // Taken before the read so that a field counts once, however often it is updated. With three
    // fields, repeated updates of the first leave the count at 1.
    const bool hadArrived = watcher->Arrived();
    const int result = watcher->Read(message);
    if (!hadArrived && watcher->Arrived()) ++arrivedCount_;
    if (!valid_ && arrivedCount_ >= watchers_.Count()) {
        MainLog.Printf("Distributable valid = %d\n", objectId_);
        // Both flags are set before the manager is called, so it sees a finished object. After
        // InvalidateField the object can become valid again, and the manager is then called again.
        valid_ = true;
        announced_ = true;
        if (TheDistributionMng != nullptr) TheDistributionMng->OnObjectValid(this);
    }
    return result;
}

int WDistributable::OnFieldChanged(int index) {
    (void)index;
    return 0;
}

int WDistributable::InvalidateField(int index) {
    if (!FieldIndexValid(index, watchers_.Count())) return 1;
    watchers_[index]->SetArrived(false);
    valid_ = false;
    // Counting anew instead of subtracting one keeps the total right when the same field is
    // invalidated twice.
    RecountArrived();
    return 0;
}

void WDistributable::RecountArrived() {
    arrivedCount_ = 0;
    for (FieldWatcher* watcher : watchers_) {
        if (watcher->Arrived()) ++arrivedCount_;
    }
}

void WDistributable::OnReceivePacket(int packetType, ANetMessage& message) {
    (void)packetType;
    (void)message;
}

void WDistributable::ReceiveUpdate(EngineClient client, ANetMessage& message) {
    (void)client;
    // A dry run first: every index must name a field and every value must be whole,
    // or nothing of the message is taken (a value's length depends on its field, so
    // nothing after an unknown index can be read).
    const int start = message.ReadSize() - message.WriteSize();
    NetReader check(message);
    const int count = ReadSignedByte(check);
    if (check.Failed() || count < 0) return;
    for (int i = 0; i < count; ++i) {
        const int index = ReadSignedByte(check);
        if (check.Failed() || !FieldIndexValid(index, watchers_.Count())) return;
        // Moves past the value without storing it, which leaves the fields untouched if a later
        // part of the message turns out to be bad.
        if (!watchers_[index]->Skip(check)) return;
    }
    message.ResetRead(start);

    NetReader reader(message);
    // The count is already known from the dry run; its byte is read again only to step over it.
    reader.UInt8();
    DynArray<int> resend;
    for (int i = 0; i < count; ++i) {
        // The index comes through the reader and the value through the message, so both must
        // advance the same read position. The dry run has already shown that the indices are
        // valid.
        const int index = ReadSignedByte(reader);
        int again = ReadField(index, message);
        // The hook runs only for a value that was accepted, and can still ask for the field again
        // by answering 1.
        if (again != 1) again = OnFieldChanged(index);
        // A field named twice in one update is requested once.
        if (again == 1 && resend.IndexOf(index) < 0) resend.Add(index);
    }
    if (!resend.IsEmpty()) {
        SendFieldMessage(*this, ADistributionMng::kResendRequest, resend.Data(), resend.Count(), 0);
    }
}

void WDistributable::ReceiveResendRequest(EngineClient client, ANetMessage& message) {
    NetReader reader(message);
    const int count = ReadSignedByte(reader);
    if (reader.Failed() || count < 0) return;
    DynArray<int> indices;
    for (int i = 0; i < count; ++i) {
        const int index = ReadSignedByte(reader);
        // Indices already collected are dropped too, so a shortened request gets no answer at all.
        if (reader.Failed()) return;
        // A bad index can be skipped here, unlike in an update, because each entry is one byte and
        // the next one is still found.
        if (FieldIndexValid(index, watchers_.Count())) indices.Add(index);
    }
    if (!indices.IsEmpty()) {
        SendFieldMessage(*this, ADistributionMng::kUpdate, indices.Data(), indices.Count(), client);
    }
}

void WDistributable::Start() {}

// Takes ownership even on failure: a watcher that does not fit is deleted, so callers have nothing
// to free. With at most 127 watchers the highest index is 126, and both count and index fit a
// signed byte.
int WDistributable::AppendWatcher(FieldWatcher* watcher) {
    if (watcher == nullptr) return -1;
    if (watchers_.Count() >= kMaxFields) {
        delete watcher;
        return -1;
    }
    watchers_.Add(watcher);
    return watchers_.Count() - 1;
}

int WDistributable::RegisterField(int32_t kind, void* field, int rate) {
    return AppendWatcher(CreateFieldWatcher(kind, field, rate));
}

int WDistributable::AddFieldWatcher(void* field, int32_t size, int rate) {
    return AppendWatcher(CreateRawFieldWatcher(field, size, rate));
}

void WDistributable::SendUpdate(int32_t client) {
    const float now = ReplicationTime();
    // At the default rate of 20 the interval is 0.05 s: after a send at 1.00 a call at 1.03
    // returns and one at 1.06 goes on. Client -1 and a time of 0 are not held back.
    if (now > 0.0f && client >= 0 && now < lastSendTime_ + interval_) return;
    // Set before the fields are looked at, so a call that finds nothing dirty also uses up the
    // interval.
    lastSendTime_ = now;

    // At most kMaxFields watchers (AppendWatcher sees to it): the indices fit here.
    int fields[kMaxFields];
    int count = 0;
    for (int i = 0; i < watchers_.Count(); ++i) {
        // Every watcher is asked, so that copies and check times move on even when
        // all fields go out anyway.
        const bool dirty = watchers_[i]->IsDirty(now);
        if (dirty || client < 0) fields[count++] = i;
    }
    if (count == 0) return;
    SendFieldMessage(*this, ADistributionMng::kUpdate, fields, count,
                     client < 0 ? 0 : static_cast<EngineClient>(client));
}

ANetMessage* WDistributable::CreatePacket(int packetType) {
    ANetMessage* packet = NewNetMessage();
    // SendPacket accepts this null, but a caller must test for it before appending a payload.
    if (packet == nullptr) return nullptr;
    packet->WriteUInt32(kMsgCustom);
    packet->WriteUInt8(ADistributionMng::kCustom);
    packet->WriteUInt32(static_cast<uint32_t>(objectId_));
    packet->WriteUInt8(static_cast<uint32_t>(packetType));
    return packet;
}

void WDistributable::SendPacket(ANetMessage* message, EngineClient client) {
    if (message == nullptr) return;
    message->Send(client, kMessageGuaranteed);
    delete message;
}

void WDistributable::SendPacketDefault(ANetMessage* message) {
    SendPacket(message, 0);
}

void WDistributable::SetRate(int rate) {
    rate_ = rate;
    // SendUpdate reads only the interval, so it has to change together with the rate.
    interval_ = IntervalOfRate(rate);
}

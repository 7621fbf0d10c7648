/*
 * Sends data and events to clients and decodes the requests they send back. Structured records are
 * first serialised into a memory blob by the Write functions; SendClientData then cuts the blob
 * into chunks, each a guaranteed message of its own. Events are small and go out directly in one
 * message. The Broadcast functions build a blob once and pass it to the client channels, while the
 * ClientChannel methods serve a single client. The Read functions check the bytes left before they
 * read and fill the caller's result only on success.
 */
#include "shell/channel/client_channel.h"

#include <cstring>

#include "shell/message_ids.h"
#include "shell/net_message.h"

namespace {

// The longest string a client message carries (its 16-bit length is read as signed).
constexpr uint32_t kMaxClientStringLength = 32767;

// The bits go out unchanged as a 32-bit integer, so 1.0f is written as 0x3F800000. memcpy reads
// them without breaking the aliasing rules that a pointer cast would.
bool WriteFloat(MemoryStream& stream, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return StreamWriteInt32(stream, static_cast<int32_t>(bits));
}

bool WriteVec3(MemoryStream& stream, const Vec3& v) {
    return WriteFloat(stream, v.x) && WriteFloat(stream, v.y) && WriteFloat(stream, v.z);
}

// Neither an offset nor a total size is sent, so the receiver has to append chunks in the order
// sent until one has the last flag set. A lost chunk would spoil the whole transfer, hence the
// guaranteed delivery.
void SendChunk(EngineClient client, uint32_t kind, bool last, const uint8_t* bytes, int32_t size) {
    ANetMessage message;
    message.WriteUInt32(kMsgClientData);
    message.WriteUInt32(kind);
    message.WriteUInt8(last ? 1u : 0u);
    message.WriteUInt32(static_cast<uint32_t>(size));
    message.WriteRaw(bytes, size);
    message.Send(client, kMessageGuaranteed);
}

// Bytes left to read in a received message (the message's "write size" is the size
// of its read view from the read position on).
int32_t Remaining(ANetMessage& message) {
    return message.WriteSize();
}

// A string of a client message: uint16 length, then the characters.
bool ReadClientString(ANetMessage& message, SharedString* text) {
    if (Remaining(message) < 2) return false;
    const uint32_t length = message.ReadUInt16();
    // The length comes from the client, so it is compared with the bytes that are really left
    // before memory is reserved: 500 announced with 20 left is refused.
    if (length > kMaxClientStringLength || static_cast<int32_t>(length) > Remaining(message)) {
        return false;
    }
    // One element more than the length, because the characters arrive without a NUL.
    SharedString result = SharedString::ConstructSized(static_cast<int>(length) + 1);
    message.ReadRaw(result.Data(), static_cast<int>(length));
    result.Data()[length] = '\0';
    *text = result;
    return true;
}

}  // namespace

// ---- the channel ----

void SendClientData(EngineClient client, uint32_t kind, const uint8_t* bytes, int32_t size) {
    // An empty transfer still sends one chunk, of size 0 and marked last, so that the receiver
    // learns of it.
    if (bytes == nullptr || size <= 0) {
        SendChunk(client, kind, true, nullptr, 0);
        return;
    }
    int32_t offset = 0;
    int32_t remaining = size;
    // Data of two and a half chunk sizes goes out as two full chunks and a half one, and only the
    // third is marked last. An exact multiple ends with a full chunk, with no empty one after it.
    while (remaining > 0) {
        const int32_t chunk = remaining < kClientChunkSize ? remaining : kClientChunkSize;
        SendChunk(client, kind, chunk == remaining, bytes + offset, chunk);
        remaining -= chunk;
        offset += chunk;
    }
}

void SendClientData(EngineClient client, uint32_t kind, const MemoryStream& blob) {
    const PageBuffer& bytes = blob.Bytes();
    SendClientData(client, kind, bytes.Data(), bytes.Count());
}

void SendClientEvent(EngineClient client, const ClientEvent& record) {
    ANetMessage message;
    message.WriteUInt32(kMsgClientEvent);
    message.WriteInt32(record.type);
    message.WriteInt32(record.a);
    message.WriteInt32(record.b);
    message.WriteInt32(record.c);
    message.Send(client, kMessageGuaranteed);
}

// The local static is constructed on first use, so code running during static initialisation can
// call this too, and all callers share one object.
ClientTableAccess& GetClientTableAccess() {
    static ClientTableAccess access;
    return access;
}

void BroadcastClientData(uint32_t kind, const MemoryStream& blob) {
    ForEachClientChannel([&](const ClientChannel& link) { link.SendData(kind, blob); });
}

void BroadcastClientCommand(const ClientCommand& command) {
    MemoryStream blob;
    // A command that cannot be written whole is not sent: its sections are led by counts, and a
    // blob cut short would not hold the items they promise.
    if (WriteClientCommand(blob, command)) BroadcastClientData(kDataCommand, blob);
}

void BroadcastEditorRecords(const EditorRecordArray& records) {
    MemoryStream blob;
    // The count leads so that the reader knows how many records follow; an empty array still sends
    // a count of 0.
    if (StreamWriteInt32(blob, records.Count())) {
        for (const EditorRecord& record : records) {
            if (!WriteEditorRecord(blob, record)) break;
        }
    }
    BroadcastClientData(kDataEditorRecords, blob);
}

void BroadcastEditorReset() {
    // The kind alone carries the meaning; the blob is empty.
    BroadcastClientData(kDataEditorReset, MemoryStream());
}

void BroadcastEditorValue(int32_t value) {
    MemoryStream blob;
    StreamWriteInt32(blob, value);
    BroadcastClientData(kDataEditorValue, blob);
}

void BroadcastEditorRecord(const EditorRecord& record) {
    MemoryStream blob;
    WriteEditorRecord(blob, record);
    BroadcastClientData(kDataEditorRecord, blob);
}

void BroadcastEditorValues(const IntArray& values) {
    MemoryStream blob;
    // The values 7 and 9 are written as 2, 7, 9.
    if (StreamWriteInt32(blob, values.Count())) {
        for (int32_t value : values) {
            if (!StreamWriteInt32(blob, value)) break;
        }
    }
    BroadcastClientData(kDataEditorValues, blob);
}

void BroadcastEditorPick(const Vec3& point) {
    EditorRecord record;
    // The picked point travels in the general editor record layout, in vector 0; the other slots
    // carry fixed values.
    record.first = 1;
    record.second = 0;
    record.vectors[0] = point;
    record.vectors[1] = Vec3(0.0f, 0.0f, 0.0f);
    record.vectors[2] = Vec3(1.0f, 1.0f, 1.0f);
    MemoryStream blob;
    WriteEditorRecord(blob, record);
    BroadcastClientData(kDataEditorPick, blob);
}

// ---- blob writers ----

bool WriteWireString(MemoryStream& stream, const char* text) {
    // Null and empty text differ on the wire: null is length 0 with no bytes, "" is length 1 and a
    // NUL, and "abc" is length 4 with its NUL.
    if (text == nullptr) return StreamWriteInt32(stream, 0);
    const size_t length = std::strlen(text);
    // Leaves room for the NUL, as adding 1 to INT32_MAX would overflow.
    if (length >= INT32_MAX) return false;
    const int32_t n = static_cast<int32_t>(length) + 1;
    return StreamWriteInt32(stream, n) && stream.Write(text, n);
}

bool WriteWireString(MemoryStream& stream, const SharedString& text) {
    // The element count with its NUL, as stored; the empty handle writes 0.
    const int32_t n = text.Count();
    if (n <= 0) return StreamWriteInt32(stream, 0);
    return StreamWriteInt32(stream, n) && stream.Write(text.Data(), n);
}

// The order is the format: the code, then strings, records, floats, atoms and ints, each section
// led by its count. Sections carry no tag, so an empty one must still write its 0, and a reader
// has to follow the same order.
bool WriteClientCommand(MemoryStream& stream, const ClientCommand& command) {
    if (!StreamWriteInt32(stream, command.code)) return false;
    if (!StreamWriteInt32(stream, command.strings.Count())) return false;
    for (const SharedString& text : command.strings) {
        if (!WriteWireString(stream, text)) return false;
    }
    if (!StreamWriteInt32(stream, command.records.Count())) return false;
    for (const ClientCommandWords& record : command.records) {
        // The count above is of records; no word count is written, so the reader must know how
        // many words one holds.
        for (int32_t word : record.words) {
            if (!StreamWriteInt32(stream, word)) return false;
        }
    }
    if (!StreamWriteInt32(stream, command.floats.Count())) return false;
    for (float value : command.floats) {
        if (!WriteFloat(stream, value)) return false;
    }
    if (!StreamWriteInt32(stream, command.atoms.Count())) return false;
    for (Atom atom : command.atoms) {
        if (!AtomTable::WriteAtom(atom, stream)) return false;
    }
    if (!StreamWriteInt32(stream, command.ints.Count())) return false;
    for (int32_t value : command.ints) {
        if (!StreamWriteInt32(stream, value)) return false;
    }
    return true;
}

bool WriteTextMessage(MemoryStream& stream, Atom messageClass, const char* text) {
    // The class goes out as text, so the client need not share this side's atom numbers.
    return WriteWireString(stream, AtomTable::Text(messageClass)) && WriteWireString(stream, text);
}

bool WriteVisualDescription(MemoryStream& stream, const VisualDescription& visual) {
    // A name of none is the null text (length 0), unlike the empty one.
    const char* name = visual.name.IsValid() ? AtomTable::Text(visual.name) : nullptr;
    // The fields carry no tags, so changing their order changes the format; the chain stops at the
    // first failed write.
    return StreamWriteInt32(stream, visual.id) && StreamWriteInt32(stream, visual.flags) &&
           WriteWireString(stream, name) && WriteVec3(stream, visual.position) &&
           WriteVec3(stream, visual.axisX) && WriteVec3(stream, visual.axisY) &&
           WriteVec3(stream, visual.axisZ) && WriteWireString(stream, visual.spot) &&
           WriteFloat(stream, visual.scale) && WriteFloat(stream, visual.duration) &&
           WriteFloat(stream, visual.intensity) && WriteFloat(stream, visual.density);
}

bool WriteEditorRecord(MemoryStream& stream, const EditorRecord& record) {
    // Two integers and nine floats make 44 bytes, with no length in front.
    return StreamWriteInt32(stream, record.first) && StreamWriteInt32(stream, record.second) &&
           WriteVec3(stream, record.vectors[0]) && WriteVec3(stream, record.vectors[1]) &&
           WriteVec3(stream, record.vectors[2]);
}

// ---- reading the client's messages ----

bool ReadPanelRequest(ANetMessage& message, PanelRequest* request) {
    // Filled locally and copied out at the end, so the caller's request stays unchanged when a
    // part is missing.
    PanelRequest result;
    if (Remaining(message) < 4) return false;
    result.requestId = message.ReadUInt32();
    if (!ReadClientString(message, &result.panel)) return false;
    // The number of arguments is not sent but fixed by PanelRequest, so a message with fewer
    // strings is refused.
    for (SharedString& arg : result.args) {
        if (!ReadClientString(message, &arg)) return false;
    }
    *request = result;
    return true;
}

bool ReadPickRay(ANetMessage& message, PickRay* pick) {
    // Six floats and the button byte, 25 in all, checked once so that the reads below need no
    // checks of their own.
    constexpr int32_t kPickBytes = 6 * 4 + 1;
    if (Remaining(message) < kPickBytes) return false;
    PickRay result;
    result.start.x = message.ReadFloat();
    result.start.y = message.ReadFloat();
    result.start.z = message.ReadFloat();
    result.direction.x = message.ReadFloat();
    result.direction.y = message.ReadFloat();
    result.direction.z = message.ReadFloat();
    result.button = static_cast<uint8_t>(message.ReadUInt8());
    *pick = result;
    return true;
}

// ---- one client's sending end ----

void ClientChannel::SendData(uint32_t kind, const MemoryStream& blob) const {
    SendClientData(client_, kind, blob);
}

void ClientChannel::SendEvent(const ClientEvent& record) const {
    SendClientEvent(client_, record);
}

void ClientChannel::SendEvent(int32_t type, int32_t a, int32_t b, int32_t c) const {
    SendClientEvent(client_, ClientEvent{type, a, b, c});
}

void ClientChannel::SendTextMessage(Atom messageClass, const char* text) const {
    MemoryStream blob;
    if (WriteTextMessage(blob, messageClass, text)) SendData(kDataTextMessage, blob);
}

void ClientChannel::SendCommand(const ClientCommand& command) const {
    MemoryStream blob;
    if (WriteClientCommand(blob, command)) SendData(kDataCommand, blob);
}

void ClientChannel::SendVisualCreated(const VisualDescription& visual) const {
    MemoryStream blob;
    WriteVisualDescription(blob, visual);
    SendData(kDataVisualCreated, blob);
}

// Sends the full description, not only what changed, in the same layout as for a created visual;
// the kind alone tells the two apart.
void ClientChannel::SendVisualChanged(const VisualDescription& visual) const {
    MemoryStream blob;
    WriteVisualDescription(blob, visual);
    SendData(kDataVisualChanged, blob);
}

void ClientChannel::SendVisualReleased(int32_t visualId) const {
    MemoryStream blob;
    // The id alone is enough; it is the one that leads the visual's description.
    StreamWriteInt32(blob, visualId);
    SendData(kDataVisualReleased, blob);
}

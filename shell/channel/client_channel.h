#pragma once
// The client data channel: everything the game sends to a client goes out here, in
// one of two forms (the message ids are in shell/message_ids.h):
//   message 10, one chunk of a byte blob (guaranteed delivery):
//       uint32 10, uint32 data kind, uint8 last (1 on the blob's last chunk),
//       uint32 chunk size (0 to 512), then that many bytes of the blob;
//   message 11, an event record (guaranteed): uint32 11, then the 16 bytes
//       {int32 type, a, b, c}.
// A blob is cut into chunks of 512 bytes, the last one shorter; an empty blob is one
// chunk of size 0 with the last flag set. Blobs are sent whole within the call that
// builds them; nothing is queued, acknowledged or repeated.
//
// Blob forms written here (all integers little-endian int32, floats IEEE single):
//   wire string: int32 n = the characters plus the terminating NUL, then those n bytes;
//       an empty string handle is n = 0 and no bytes;
//   kind 2 UI document: int32 tag, then the document's wire form (its Write);
//   kind 3 client command: ClientCommand (client_command.h), field by field;
//   kind 4 text message: wire string of the class atom's text, wire string of the text;
//   kinds 10 / 11 visual created / changed: VisualDescription below; kind 12 released:
//       int32 visual id;
//   kinds 1000-1005 location-editor lists: see the Broadcast functions.
//
// The channel knows clients by their engine handle only, so that every layer above
// the shell can send to a client without knowing the game session. ClientChannel is
// one client's sending end; the game shell's per-client link (shell/game/client_link.h)
// is one, and the player's interface record holds it. Broadcasts walk the game
// session's client table through ClientTableAccess, which the session installs.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/memory_stream.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/stream.h"
#include "foundation/vec3.h"
#include "platform/engine/api/engine_types.h"
#include "shell/channel/client_command.h"

class ANetMessage;
class ClientChannel;

// The largest chunk (the channel's message ids are in shell/message_ids.h).
inline constexpr int32_t kClientChunkSize = 512;

// Data kinds of message 10, the one list of them: X(name, kind). The enum and the
// table of every kind are made from it (the stand-in client's tests hold its own
// list against the table).
#define SHELL_CLIENT_DATA_KINDS(X) \
    X(kDataConsoleScreen, 1)       \
    X(kDataDocument, 2)            \
    X(kDataCommand, 3)             \
    X(kDataTextMessage, 4)         \
    X(kDataVisualCreated, 10)      \
    X(kDataVisualChanged, 11)      \
    X(kDataVisualReleased, 12)     \
    X(kDataEditorRecords, 1000)    \
    X(kDataEditorReset, 1001)      \
    X(kDataEditorValue, 1002)      \
    X(kDataEditorRecord, 1003)     \
    X(kDataEditorValues, 1004)     \
    X(kDataEditorPick, 1005)

enum ClientDataKind : uint32_t {
#define SHELL_CLIENT_DATA_KIND_ENUM(name, kind) name = kind,
    SHELL_CLIENT_DATA_KINDS(SHELL_CLIENT_DATA_KIND_ENUM)
#undef SHELL_CLIENT_DATA_KIND_ENUM
};

// Every data kind the module sends.
inline constexpr uint32_t kClientDataKinds[] = {
#define SHELL_CLIENT_DATA_KIND_ROW(name, kind) name,
    SHELL_CLIENT_DATA_KINDS(SHELL_CLIENT_DATA_KIND_ROW)
#undef SHELL_CLIENT_DATA_KIND_ROW
};

// HUD slot ids: the tag in front of each HUD document sent as kind 2 (a panel reply
// carries its request id instead).
enum HudSlot : int32_t {
    kHudHealth = 0,
    kHudStatus = 1,
    kHudBelt = 2,
    kHudBeltEx = 3,
    kHudAction = 4,
    kHudDate = 5,
    kHudTimepass = 6,
    kHudEnvironment = 7,
    kHudFocus = 8,
};

// The 16-byte event record of message 11. Types sent by the server: 0 asks the client
// to acknowledge session state a; 1 answers a pointer pick (a = 1 an object was
// touched, 4 a go-to or nothing); 4 carries the interface's flag word in a.
struct ClientEvent {
    int32_t type = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};
static_assert(sizeof(ClientEvent) == 16, "the event record is 16 bytes on the wire");

// What the clients are told of a visual instance (kinds 10 and 11), in wire order:
// id, flags, name, position, axisX, axisY, axisZ, spot, scale, duration, intensity,
// density. The world object that owns the instance fills it from the instance.
struct VisualDescription {
    int32_t id = -1;
    // The instance's flags (bit 0 permanent, 1 server, 4 free position, 5 to 7
    // free axes, 8 interface).
    int32_t flags = 0;
    // The instance's name ("test" unless set); none goes as the null text.
    Atom name;
    SharedString spot;
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 axisX{1.0f, 0.0f, 0.0f};
    Vec3 axisY{0.0f, 1.0f, 0.0f};
    Vec3 axisZ{0.0f, 0.0f, 1.0f};
    float scale = 1.0f;
    float duration = 1.0f;
    float intensity = 1.0f;
    float density = 1.0f;
};

// A 44-byte record of the location editor's lists (kinds 1000, 1003, 1005), filled by
// the location-editing back end. The pick record of kind 1005 is
// {1, 0, hit point, (0, 0, 0), (1, 1, 1)}.
struct EditorRecord {
    int32_t first = 0;
    int32_t second = 0;
    Vec3 vectors[3];
};
static_assert(sizeof(EditorRecord) == 44, "an editor record is 44 bytes on the wire");
using EditorRecordArray = SharedArray<EditorRecord, 8>;

// A ray pick from the client (messages 12 and 13): start point, direction, button byte.
struct PickRay {
    Vec3 start;
    Vec3 direction;
    uint8_t button = 0;
};

// The panel request of message 10 from the client: a request id and four strings
// (the panel name, then three arguments).
struct PanelRequest {
    uint32_t requestId = 0;
    SharedString panel;
    SharedString args[3];
};

// ---- the channel ----

// Sends the blob's bytes (its whole buffer) to the client as message-10 chunks.
void SendClientData(EngineClient client, uint32_t kind, const MemoryStream& blob);
void SendClientData(EngineClient client, uint32_t kind, const uint8_t* bytes, int32_t size);
// Sends message 11 with the record.
void SendClientEvent(EngineClient client, const ClientEvent& record);
// SendClientData of the same blob to the client of every client-table entry, in table
// order.
void BroadcastClientData(uint32_t kind, const MemoryStream& blob);
// The client command (kind 3) to every client, as SendCommand sends it; written once
// for all of them, so a command that cannot be written (an atom text beyond the atom
// form's 1024 characters) reaches no one.
void BroadcastClientCommand(const ClientCommand& command);

// How the broadcasts walk the game session's client table. The session fills it;
// until then (while either entry is empty) a broadcast reaches no one.
struct ClientTableAccess {
    // The number of entries.
    SeamEntry<int()> count{"ClientTableAccess::count"};
    // The channel of entry i; null for an entry without an interface record or link.
    SeamEntry<const ClientChannel*(int index)> linkAt{"ClientTableAccess::linkAt"};
};
ClientTableAccess& GetClientTableAccess();
// Calls send(channel) with the channel of every client-table entry that has one, in
// table order.
template <typename Send>
void ForEachClientChannel(const Send& send) {
    const ClientTableAccess& table = GetClientTableAccess();
    if (!table.count || !table.linkAt) return;
    const int count = table.count();
    for (int i = 0; i < count; ++i) {
        if (const ClientChannel* link = table.linkAt(i)) send(*link);
    }
}

// The location editor's lists, to every client: 1000 int32 n and n records; 1001 no
// bytes; 1002 one int32 (the selected index, -1 for none); 1003 one record; 1004 int32
// n and n int32 values.
void BroadcastEditorRecords(const EditorRecordArray& records);
void BroadcastEditorReset();
void BroadcastEditorValue(int32_t value);
void BroadcastEditorRecord(const EditorRecord& record);
void BroadcastEditorValues(const IntArray& values);
// The editor pick marker (kind 1005) for a point hit by an editor pick.
void BroadcastEditorPick(const Vec3& point);

// The blob writers: each writes one form into the stream; false as soon as a write
// fails (the stream keeps what was written).
bool WriteWireString(MemoryStream& stream, const char* text);
bool WriteWireString(MemoryStream& stream, const SharedString& text);
bool WriteClientCommand(MemoryStream& stream, const ClientCommand& command);
bool WriteTextMessage(MemoryStream& stream, Atom messageClass, const char* text);
bool WriteVisualDescription(MemoryStream& stream, const VisualDescription& visual);
bool WriteEditorRecord(MemoryStream& stream, const EditorRecord& record);

// ---- reading the client's messages ----
// Each reader takes the message positioned right after its uint32 id. A truncated
// message (fewer bytes than its form needs) gives false and must be dropped; bytes
// after the form are ignored.

// Message 10: uint32 request id, then four strings (16-bit length and characters).
bool ReadPanelRequest(ANetMessage& message, PanelRequest* request);
// Messages 12 and 13: six float32 (start x, y, z, direction x, y, z), uint8 button.
bool ReadPickRay(ANetMessage& message, PickRay* pick);

// ---- one client's sending end ----

class ClientChannel {
public:
    explicit ClientChannel(EngineClient client = 0) : client_(client) {}
    ClientChannel(const ClientChannel&) = delete;
    ClientChannel& operator=(const ClientChannel&) = delete;

    EngineClient Client() const { return client_; }
    void SetClient(EngineClient client) { client_ = client; }

    void SendData(uint32_t kind, const MemoryStream& blob) const;
    void SendEvent(const ClientEvent& record) const;
    void SendEvent(int32_t type, int32_t a, int32_t b = 0, int32_t c = 0) const;
    // Kind 2: the tag, then the document's wire form (the document's Write(Stream&)
    // into the blob: a UI document of the player interface). Sent in any case.
    template <class Document>
    void SendPanel(int32_t tag, const Document& document) const {
        MemoryStream blob;
        StreamWriteInt32(blob, tag);
        document.Write(blob);
        SendData(kDataDocument, blob);
    }
    // Kind 4; sent only when every write succeeded.
    void SendTextMessage(Atom messageClass, const char* text) const;
    // Kind 3; sent only when every write succeeded (an atom text longer than 1024
    // characters cannot be written).
    void SendCommand(const ClientCommand& command) const;
    // Kinds 10, 11 and 12 (the last sends the id alone).
    void SendVisualCreated(const VisualDescription& visual) const;
    void SendVisualChanged(const VisualDescription& visual) const;
    void SendVisualReleased(int32_t visualId) const;
    void SendVisualReleased(const VisualDescription& visual) const {
        SendVisualReleased(visual.id);
    }

private:
    EngineClient client_ = 0;
};

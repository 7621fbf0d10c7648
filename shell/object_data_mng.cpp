/*
 * Carries placed objects from the server to a client as plain messages, with one manager class
 * playing both sides. On the sending side StartTransfer counts the nodes, sends the two counts and
 * then one message per node. On the receiving side OnMessage takes each node message apart,
 * ReceiveNodeData turns it into a record, and the counts run down until both are 0. Only then does
 * ApplyRecords touch the node tree, after which Finished tells the server. The writing order in
 * WriteNodeData and the reading order in OnMessage, ReceiveNodeData and ReadProperties must stay
 * the same.
 */
#include "shell/object_data_mng.h"

#include <cstring>

#include "foundation/log.h"
#include "foundation/plugin_mng.h"
#include "shell/engine_transform.h"
#include "shell/message_ids.h"
#include "shell/net_message.h"

namespace {

// The class name of nodes that the transfer carries without an object.
const char* const kNodeClass = "ANode";
// Byte counts travel as signed 16-bit numbers.
constexpr int kMaxPropertyBytes = 32767;
// The smallest property on the wire: uint32 kind, uint16 name length, uint16 count.
constexpr int kMinPropertyBytes = 8;

// Gives the transform that is sent for a node whose proxy handle is 0.
Matrix4 Identity() {
    Matrix4 matrix;
    matrix.SetScaledIdentity(1.0f);
    return matrix;
}

// Turns the bytes of a received property into a value of its kind; false when the
// bytes are too few for the kind.
bool ConvertProperty(int32_t kind, const uint8_t* bytes, int count, PropertyValue* value) {
    switch (kind) {
        case PropertyValue::kInt: {
            // Surplus bytes are ignored: with a count of 6 only the first 4 make the number.
            if (count < 4) return false;
            int32_t number;
            // Copied rather than cast, since the byte pointer need not be aligned for a 32-bit
            // number.
            std::memcpy(&number, bytes, 4);
            value->SetInt(number);
            return true;
        }
        case PropertyValue::kFloat: {
            if (count < 4) return false;
            float number;
            std::memcpy(&number, bytes, 4);
            value->SetFloat(number);
            return true;
        }
        case PropertyValue::kString: {
            // The text is taken up to its NUL or the end of the bytes.
            WString text(count);
            char* buffer = text.LockBuffer();
            std::memcpy(buffer, bytes, static_cast<std::size_t>(count));
            // The terminator goes one past the copied bytes, so the text ends even when the
            // sender's bytes hold no NUL.
            buffer[count] = '\0';
            text.UnlockBuffer();
            value->SetString(text.Text());
            return true;
        }
        case PropertyValue::kVector4: {
            if (count < 16) return false;
            float floats[4];
            std::memcpy(floats, bytes, 16);
            value->SetVector4(Vec4(floats[0], floats[1], floats[2], floats[3]));
            return true;
        }
        default:
            // Kinds without a case of their own keep their number and bytes unchanged.
            value->SetRaw(kind, bytes, count);
            return true;
    }
}

// Reads the properties of a 10000 message into the object; false when the message
// ends early.
bool ReadProperties(NetReader& reader, WObject* object) {
    // A count the rest of the message cannot hold is refused before the loop: with 80 bytes left
    // at most 10 properties fit, so a count of 11 fails here.
    const uint32_t count = reader.UInt32();
    if (reader.Failed() || count > static_cast<uint32_t>(reader.Remaining() / kMinPropertyBytes))
        return false;
    DynArray<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t kind = static_cast<int32_t>(reader.UInt32());
        const WString name = reader.String();
        const int n = static_cast<int16_t>(reader.UInt16());
        // The length is checked before the buffer is sized and filled.
        if (!reader.Expect(n)) return false;
        bytes.Resize(n);
        reader.Raw(bytes.Data(), n);
        // The bytes are already consumed here, so skipping keeps the reader at the next property.
        // With a null object the loop still walks the whole list, which is how a message that ends
        // early is noticed even when no object was made.
        if (n == 0 || object == nullptr) continue;
        PropertyValue value;
        // A value too short for its kind drops that one property; the others are still read.
        if (ConvertProperty(kind, bytes.Data(), n, &value)) object->AddProperty(name.Text(), value);
    }
    return !reader.Failed();
}

}  // namespace

// The manager is built on the first call, and later calls answer the same object.
ObjectDataMng& GlobalObjectDataMng() {
    static ObjectDataMng manager;
    return manager;
}

ObjectDataRecord::ObjectDataRecord() {
    transform.SetScaledIdentity(1.0f);
}

// The handle and kind count only while hasProxy_ is set. ClearProxy leaves both values in place,
// yet ProxyHandle then answers 0 and IsBrush false.
void ObjectDataNode::SetProxy(EngineHandle handle, uint8_t kind) {
    hasProxy_ = true;
    proxyHandle_ = handle;
    proxyKind_ = kind;
}

// OnMessage reads the first three values back and ReceiveNodeData the rest, so a field added here
// needs its reader at the same place.
void ObjectDataNode::WriteNodeData(ANetMessage& message) {
    const EngineHandle handle = ProxyHandle();
    message.WriteUInt32(static_cast<uint32_t>(index_));
    message.WriteUInt8(IsBrush() ? 1 : 0);
    message.WriteObjectHandle(handle);
    message.WriteString(className_);
    message.WriteString(name_);
    message.WriteString(nodeName_);
    // The matrix is always written, so the message keeps its layout for a node without an engine
    // object.
    Matrix4 transform = Identity();
    if (handle != 0) GetEngineObjectTransform(handle, &transform);
    message.WriteRaw(transform.m, sizeof(transform.m));

    const DynArray<PropertyValue>& properties = Properties();
    message.WriteUInt32(static_cast<uint32_t>(properties.Count()));
    for (const PropertyValue& property : properties) {
        const DynArray<uint8_t>& bytes = property.Data();
        // Longer data is cut to what the signed 16-bit count can express: 40000 bytes go out as
        // 32767. Count and loop both use n, so they agree.
        const int n = bytes.Count() < kMaxPropertyBytes ? bytes.Count() : kMaxPropertyBytes;
        message.WriteUInt32(static_cast<uint32_t>(property.Kind()));
        message.WriteString(WString(property.Name().Text()));
        message.WriteUInt16(static_cast<uint32_t>(n));
        for (int b = 0; b < n; ++b)
            message.WriteUInt8(bytes[b]);
    }
}

ObjectDataMng::~ObjectDataMng() {
    for (ObjectDataNode* node : nodes_)
        delete node;
    nodes_.Release();
    // A record has no destructor that frees its object, so objects still waiting are deleted here.
    for (ObjectDataRecord& record : records_)
        delete record.object;
    records_.Release();
}

void ObjectDataMng::SendNodeData(ObjectDataNode* node) {
    if (node == nullptr) return;
    ANetMessage* message = NewNetMessage();
    if (message == nullptr) return;
    message->WriteUInt32(kMsgNodeData);
    node->WriteNodeData(*message);
    message->Send(0, kMessageGuaranteed);
    delete message;
}

void ObjectDataMng::RequestNode(int32_t index) {
    ANetMessage* message = NewNetMessage();
    if (message == nullptr) return;
    message->WriteUInt32(kMsgRequestNode);
    message->WriteUInt32(static_cast<uint32_t>(index));
    message->Send(0, kMessageGuaranteed);
    delete message;
}

// Continues in the message where OnMessage stopped reading. A record is added only when everything
// was read, and the node tree is not changed yet.
bool ObjectDataMng::ReceiveNodeData(EngineHandle handle, ANetMessage& message) {
    NetReader reader(message);
    ObjectDataRecord record;
    const WString className = reader.String();
    record.name = reader.String();
    const WString nodeName = reader.String();
    reader.Raw(record.transform.m, sizeof(record.transform.m));
    if (reader.Failed()) return false;
    // The node may stay null. The record is kept all the same, and ApplyRecords decides what
    // becomes of its object.
    record.node =
        TheNodeDirectory != nullptr ? TheNodeDirectory->FindNodeByName(nodeName.Text()) : nullptr;

    // A plain node has nothing to create, so its property list is left unread.
    if (!(className == kNodeClass)) {
        PluginObject* made = GlobalPluginMng().CreateByClass(className.Text());
        record.object = dynamic_cast<WObject*>(made);
        // Something that is not a WObject is deleted at once. The record goes on without an object
        // and can still place its node.
        if (record.object == nullptr) delete made;
        if (record.object != nullptr) {
            PropertyValue proxy;
            proxy.SetInt(static_cast<int32_t>(handle));
            record.object->AddProperty("proxyhandle", proxy);
        }
        if (!ReadProperties(reader, record.object)) {
            // The record is local and does not free its object, so it must be deleted before
            // leaving.
            delete record.object;
            return false;
        }
    }
    AddRecord(record);
    return true;
}

// From here the manager answers for the record's object: ApplyRecords hands it on or deletes it,
// and the destructor deletes what is left.
void ObjectDataMng::AddRecord(const ObjectDataRecord& record) {
    records_.Add(record);
}

// Works in two passes. The first sets the matrix of nodes whose record name is not itself the name
// of a node; the second links named nodes as children and starts the objects.
void ObjectDataMng::ApplyRecords() {
    WNodeDirectory* nodes = TheNodeDirectory;
    for (ObjectDataRecord& record : records_) {
        const bool named = nodes != nullptr && nodes->FindNodeByName(record.name.Text()) != nullptr;
        if (!named && record.node != nullptr) record.node->SetMatrix(record.transform, nullptr);
    }
    for (ObjectDataRecord& record : records_) {
        WNodeBase* named = nodes != nullptr ? nodes->FindNodeByName(record.name.Text()) : nullptr;
        if (named != nullptr && record.node != nullptr) record.node->AddChild(named);
        if (record.object == nullptr) continue;
        auto* placed = dynamic_cast<WNodeObject*>(record.object);
        if (placed == nullptr || record.node == nullptr) {
            // Nothing would hold the object.
            MainLog.Printf("ObjectDataMng: object '%s' has no node!\n", record.name.Text());
            delete record.object;
            record.object = nullptr;
            continue;
        }
        // The object is attached and its node placed before Initialize and Start run, so both can
        // rely on its position in the world.
        record.node->AttachObject(placed);
        record.node->SetMatrix(record.transform, nullptr);
        placed->Initialize();
        placed->SetValid(true);
        placed->Start();
        // The node holds the object now; clearing the pointer marks the record as done.
        record.object = nullptr;
    }
    records_.Release();
}

void ObjectDataMng::Finished() {
    ApplyRecords();
    MainLog.Printf("ObjectDataMng::Finished()!\n");
    ANetMessage* message = NewNetMessage();
    if (message == nullptr) return;
    message->WriteUInt32(kMsgTransferFinished);
    message->Send(0, kMessageGuaranteed);
    delete message;
}

// Runs the countdown on the receiving side. After counts of 2 objects and 1 brush, the third
// accepted node brings both to 0 and calls Finished. The counts must arrive before the nodes,
// because they overwrite both numbers.
void ObjectDataMng::OnMessage(uint32_t id, ANetMessage& message) {
    switch (id) {
        case kMsgNodeData: {
            NetReader reader(message);
            const int32_t index = static_cast<int32_t>(reader.UInt32());
            const int brush = static_cast<int8_t>(reader.UInt8());
            const EngineHandle handle = reader.ObjectHandle();
            if (reader.Failed()) return;
            if (brush == 1 && handle == 0) {
                // The client does not know that brush's engine object yet.
                RequestNode(index);
                return;
            }
            if (!ReceiveNodeData(handle, message)) return;
            if (brush == 1) {
                --brushes_;
            } else {
                --objects_;
            }
            if (objects_ == 0 && brushes_ == 0) Finished();
            break;
        }
        case kMsgRequestNode: {
            NetReader reader(message);
            const uint32_t index = reader.UInt32();
            // The unsigned comparison also refuses negative indices: -1 arrives as 4294967295.
            if (reader.Failed() || index >= static_cast<uint32_t>(nodes_.Count())) return;
            SendNodeData(nodes_[static_cast<int>(index)]);
            break;
        }
        case kMsgNodeCounts: {
            NetReader reader(message);
            const int32_t objects = static_cast<int32_t>(reader.UInt32());
            const int32_t brushes = static_cast<int32_t>(reader.UInt32());
            if (reader.Failed()) return;
            objects_ = objects;
            brushes_ = brushes;
            MainLog.Printf("ObjectDataMng: waiting for %d objects and %d brushes!\n", objects_,
                           brushes_);
            break;
        }
        case kMsgTransferFinished:
            MainLog.Printf("ObjectDataMng::Client is finished!\n");
            finished_ = true;
            break;
        default:
            break;
    }
}

// Fills the same two fields that the receiving side counts down; here they are totals. Five nodes
// with two brushes give 3 objects and 2 brushes. The counts go out ahead of the nodes because the
// receiver needs them first.
void ObjectDataMng::StartTransfer() {
    objects_ = 0;
    brushes_ = 0;
    for (ObjectDataNode* node : nodes_) {
        if (node->IsBrush()) {
            ++brushes_;
        } else {
            ++objects_;
        }
    }
    ANetMessage* message = NewNetMessage();
    if (message != nullptr) {
        message->WriteUInt32(kMsgNodeCounts);
        message->WriteUInt32(static_cast<uint32_t>(objects_));
        message->WriteUInt32(static_cast<uint32_t>(brushes_));
        message->Send(0, kMessageGuaranteed);
        delete message;
    }
    for (ObjectDataNode* node : nodes_)
        SendNodeData(node);
}

// The index is the node's position in nodes_, which is how a request for a repeat finds it again.
// Removing or reordering nodes would break that link.
ObjectDataNode* ObjectDataMng::CreateNode() {
    auto* node = new ObjectDataNode();
    node->SetIndex(nodes_.Count());
    nodes_.Add(node);
    return node;
}

ObjectDataNode* ObjectDataMng::GetNode(int index) const {
    return index >= 0 && index < nodes_.Count() ? nodes_[index] : nullptr;
}

#pragma once
// ObjectDataMng: the object data transfer, through which a client that enters the
// world receives the framework's placed objects as data instead of replication. For
// each transfer node one message carries the object's class, names, transform and
// world properties; the client makes the objects, hangs them on their nodes once
// every node has arrived, and acknowledges the end of the transfer.
//
// Messages (guaranteed; "string" is a uint16 length and the characters):
//   10000  server -> client  uint32 node index; uint8 1 for a brush, else 0; the proxy's
//                            engine object (0 when none); string class name; string
//                            name; string node name; 64 raw bytes: the transform as
//                            4 x 4 floats; uint32 property count; per property:
//                            uint32 kind, string name, uint16 byte count n, n bytes
//   10001  client -> server  uint32 node index: send that node again
//   10002  server -> client  uint32 objects, uint32 brushes
//   10003  both              the transfer is finished

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/matrix4.h"
#include "foundation/wstring.h"
#include "platform/engine/api/engine_types.h"
#include "shell/wnode_object.h"

class ANetMessage;

// A placed object as the transfer sends it.
class ObjectDataNode : public WNodeObject {
public:
    // The kind of proxy that stands for a brush.
    static constexpr uint8_t kProxyBrush = 2;

    ObjectDataNode() = default;

    // The node's message after its id (the 10000 layout above).
    virtual void WriteNodeData(ANetMessage& message);

    // The engine proxy the node stands for: its engine object and its kind.
    void SetProxy(EngineHandle handle, uint8_t kind);
    void ClearProxy() { hasProxy_ = false; }
    bool HasProxy() const { return hasProxy_; }
    bool IsBrush() const { return hasProxy_ && proxyKind_ == kProxyBrush; }
    EngineHandle ProxyHandle() const { return hasProxy_ ? proxyHandle_ : 0; }

    WString& ClassNameString() { return className_; }
    WString& Name() { return name_; }
    WString& NodeName() { return nodeName_; }
    int32_t Index() const { return index_; }
    void SetIndex(int32_t index) { index_ = index; }

private:
    WString className_;
    WString name_;
    WString nodeName_;
    bool hasProxy_ = false;
    EngineHandle proxyHandle_ = 0;
    uint8_t proxyKind_ = 0;
    int32_t index_ = -1;
};

// Receiving side: one received node, applied once every node has arrived.
struct ObjectDataRecord {
    WString name;
    Matrix4 transform;
    WNodeBase* node = nullptr;
    WObject* object = nullptr;

    ObjectDataRecord();
};

class ObjectDataMng {
public:
    ObjectDataMng() = default;
    // Deletes every node and every record's object not yet applied.
    virtual ~ObjectDataMng();
    ObjectDataMng(const ObjectDataMng&) = delete;
    ObjectDataMng& operator=(const ObjectDataMng&) = delete;

    // 10000 and the node's data, to every client.
    virtual void SendNodeData(ObjectDataNode* node);
    // Receiving side: 10001 with the index, to the server.
    virtual void RequestNode(int32_t index);
    // Receiving side: the rest of a 10000 message after the brush byte and handle.
    // False when the message ends early (nothing is kept of it).
    virtual bool ReceiveNodeData(EngineHandle handle, ANetMessage& message);
    virtual void AddRecord(const ObjectDataRecord& record);
    // Receiving side: places the nodes, hangs and starts the objects, frees the records.
    virtual void ApplyRecords();
    // Handles 10000 to 10003 (read after the message id); other ids do nothing.
    virtual void OnMessage(uint32_t id, ANetMessage& message);
    // Sending side: 10002 with the counts, then every node's 10000, to every client.
    virtual void StartTransfer();
    virtual bool IsFinished() const { return finished_; }
    // A new node with the next index, owned by the manager.
    virtual ObjectDataNode* CreateNode();
    virtual int GetNodeCount() const { return nodes_.Count(); }
    // The node at the index; null outside the nodes.
    virtual ObjectDataNode* GetNode(int index) const;

    int32_t ObjectsLeft() const { return objects_; }
    int32_t BrushesLeft() const { return brushes_; }
    int RecordCount() const { return records_.Count(); }

private:
    // Receiving side: the last node arrived.
    void Finished();

    bool finished_ = false;
    int32_t objects_ = 0;
    int32_t brushes_ = 0;
    DynArray<ObjectDataNode*> nodes_;
    DynArray<ObjectDataRecord> records_;
};

// The module's one transfer manager (it lives from load to unload).
ObjectDataMng& GlobalObjectDataMng();

// The object data transfer: the sending side's messages 10002 and 10000, its answers
// to 10001 and 10003, and the receiving side's requests and acknowledgement.

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/api/engine_types.h"
#include "shell/game_info.h"
#include "shell/object_data_mng.h"
#include "shell/tests/replication_support.h"

namespace {

// Hands a sent message (its id, then the rest) to a transfer manager.
void Deliver(ObjectDataMng& manager, const std::vector<uint8_t>& bytes) {
    Wire wire(bytes);
    const uint32_t id = wire.U32();
    Inbound in(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
    manager.OnMessage(id, in.message);
}

void FillNodes(ObjectDataMng& server) {
    ObjectDataNode* model = server.CreateNode();
    model->ClassNameString() = "TestNoSuchClass";
    model->Name() = "crate";
    model->NodeName() = "room";
    PropertyValue speed;
    speed.SetFloat(2.5f);
    model->AddProperty("speed", speed);
    ObjectDataNode* brush = server.CreateNode();
    brush->ClassNameString() = "ANode";
    brush->Name() = "wall";
    brush->SetProxy(0, ObjectDataNode::kProxyBrush);  // the client lacks its engine object
}

class ObjectDataTest : public ::testing::Test {
protected:
    ReplicationScope scope;
};

TEST_F(ObjectDataTest, TransferSequenceAndAcknowledgements) {
    ObjectDataMng server;
    FillNodes(server);
    server.StartTransfer();
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].bytes, Bytes().U32(10002).U32(1).U32(1).data);

    Wire model(sent[1]);
    EXPECT_EQ(model.U32(), 10000u);
    EXPECT_EQ(model.U32(), 0u);  // index
    EXPECT_EQ(model.U8(), 0u);   // not a brush
    EXPECT_EQ(model.U32(), 0u);  // no proxy object
    EXPECT_EQ(model.Str(), "TestNoSuchClass");
    EXPECT_EQ(model.Str(), "crate");
    EXPECT_EQ(model.Str(), "room");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(model.F32(), i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(model.U32(), 1u);
    EXPECT_EQ(model.U32(), 2u);  // float
    EXPECT_EQ(model.Str(), "speed");
    EXPECT_EQ(model.U16(), 4u);
    EXPECT_EQ(model.F32(), 2.5f);
    EXPECT_TRUE(model.ok && model.AtEnd());

    // Node 1 again on request: the same message; an index beyond the nodes, or a
    // request cut short, changes nothing.
    Deliver(server, Bytes().U32(10001).U32(1).data);
    auto again = TakeSent(scope.client);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].bytes, sent[2].bytes);
    Deliver(server, Bytes().U32(10001).U32(2).data);
    Deliver(server, Bytes().U32(10001).U32(0xffffffffu).data);
    Deliver(server, Bytes().U32(10001).U16(1).data);
    EXPECT_TRUE(TakeSent(scope.client).empty());

    // The receiving side: counts, the object, then the brush it has no handle for,
    // which it asks for again; once that arrives with a handle, it is finished.
    ObjectDataMng client;
    Deliver(client, sent[0].bytes);
    EXPECT_EQ(client.ObjectsLeft(), 1);
    EXPECT_EQ(client.BrushesLeft(), 1);
    Deliver(client, sent[1].bytes);
    Deliver(client, sent[2].bytes);
    EXPECT_EQ(TakeSent(scope.client).at(0).bytes, Bytes().U32(10001).U32(1).data);
    EXPECT_EQ(client.BrushesLeft(), 1);
    std::vector<uint8_t> withHandle = sent[2].bytes;
    withHandle[9] = 55;  // the handle after id, index and brush byte
    Deliver(client, withHandle);
    EXPECT_EQ(client.BrushesLeft(), 0);
    EXPECT_EQ(client.RecordCount(), 0);  // applied and freed
    EXPECT_EQ(TakeSent(scope.client).at(0).bytes, Bytes().U32(10003).data);

    EXPECT_FALSE(server.IsFinished());
    Deliver(server, Bytes().U32(10003).data);
    EXPECT_TRUE(server.IsFinished());
}

TEST_F(ObjectDataTest, TransferWithoutNodesSendsOnlyTheCounts) {
    ObjectDataMng server;
    server.StartTransfer();
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Bytes().U32(10002).U32(0).U32(0).data);
}

TEST_F(ObjectDataTest, NodeDataCutShortIsDropped) {
    ObjectDataMng server;
    FillNodes(server);
    server.StartTransfer();
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 3u);

    ObjectDataMng client;
    Deliver(client, sent[0].bytes);
    for (size_t cut : {1u, 20u, 60u}) {
        std::vector<uint8_t> bytes = sent[1].bytes;
        bytes.resize(bytes.size() - cut);
        Deliver(client, bytes);
        EXPECT_EQ(client.ObjectsLeft(), 1) << cut;
        EXPECT_EQ(client.RecordCount(), 0) << cut;
    }
    // A property count far beyond what the message holds.
    std::vector<uint8_t> bytes = sent[1].bytes;
    const size_t countAt = bytes.size() - 21;  // uint32 count, kind, "speed", n, 4 bytes
    bytes[countAt + 3] = 0x7f;
    Deliver(client, bytes);
    EXPECT_EQ(client.ObjectsLeft(), 1);
    EXPECT_TRUE(TakeSent(scope.client).empty());
}

TEST(ObjectPropertiesTest, ValuesByKindAndLookupIgnoringCase) {
    WObject object;
    PropertyValue number;
    number.SetInt(7);
    PropertyValue text;
    text.SetString("door");
    PropertyValue vector;
    vector.SetVector4(Vec4(1.0f, 2.0f, 3.0f, 4.0f));
    object.AddProperty("Count", number);
    object.AddProperty("name", text);
    object.AddProperty("count", text);  // no duplicate test: the first one is found
    object.AddProperty("Dims", vector);

    const PropertyValue* count = object.FindProperty("COUNT");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetInt(-1), 7);
    EXPECT_EQ(count->GetFloat(-1.0f), -1.0f);  // another kind: the default
    EXPECT_STREQ(object.FindProperty("Name")->GetString(""), "door");
    EXPECT_EQ(object.FindProperty("dims")->GetVector4(Vec4()).w, 4.0f);
    EXPECT_EQ(object.FindProperty("missing"), nullptr);
    EXPECT_STREQ(object.ClassNameText(), "<Unknown>");

    // Bytes without their NUL are not handed out as a text.
    PropertyValue raw;
    DynArray<uint8_t> bytes;
    bytes.Add('a');
    raw.SetString("");
    raw.AssignBytes(bytes);
    EXPECT_STREQ(raw.GetString("none"), "none");
}

TEST(GameInfoTest, ServerFlagFollowsTheEngineMode) {
    AGameInfo info;
    EXPECT_TRUE(info.IsServer());
    EngineGameInfo single;
    single.mode = AGameInfo::kModeSinglePlayer;
    info.SetFromGameInfo(single);
    EXPECT_FALSE(info.IsServer());
    EXPECT_TRUE(info.IsSinglePlayer());
    info.SetMode(AGameInfo::kModeServer);  // the flag stays
    EXPECT_FALSE(info.IsServer());
    info.SetFromGameInfo(EngineGameInfo());
    EXPECT_TRUE(info.IsServer());
}

}  // namespace

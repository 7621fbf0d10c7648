// The message plug-ins: the packets they send, and what packets from a client post.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/plugin_mng.h"
#include "shell/message_plugins.h"
#include "shell/tests/replication_support.h"
#include "shell/wmessage.h"

namespace {

// Records what the plug-ins ask of the message system.
class RecordingRouter final : public NetMessageRouter {
public:
    // Writes a post down as name:target(className), which is not the order of the fields in a
    // packet. It answers the same object each time, so the other two methods can check that they
    // are given what Post returned. No argument may be null, as all three go into a std::string.
    WObject* Post(const char* name, const char* target, const char* className) override {
        posts.push_back(std::string(name) + ":" + target + "(" + className + ")");
        return &posted;
    }
    void DeliverByName(const Symbol& nodeName, WObject* message) override {
        EXPECT_EQ(message, &posted);
        delivered.push_back(nodeName.Text());
    }
    void ReadPayload(WObject* message, ANetMessage& payload) override {
        EXPECT_EQ(message, &posted);
        NetReader reader(payload);
        payloads.push_back(static_cast<int>(reader.UInt8()));
    }

    WObject posted;
    std::vector<std::string> posts;
    std::vector<std::string> delivered;
    std::vector<int> payloads;
};

// Makes an object through the plug-in registry and initializes it. A null result or an object of
// another type gives an empty pointer, and in the second case the object is deleted here, so
// callers test the result before use.
template <class T>
std::unique_ptr<T> Make(const char* className, const char* pluginName) {
    PluginObject* made = GlobalPluginMng().CreateByPlugin(className, pluginName);
    auto* object = dynamic_cast<T*>(made);
    if (object == nullptr) delete made;
    if (object != nullptr) object->Initialize();
    return std::unique_ptr<T>(object);
}

class NetMessangerTest : public ::testing::Test {
protected:
    // The plug-ins reach the router through a global pointer, which the destructor clears before
    // the router member is destroyed.
    NetMessangerTest() { TheNetMessageRouter = &router; }
    ~NetMessangerTest() override { TheNetMessageRouter = nullptr; }

    // A custom packet (128 sub-type 2) from the client to the object.
    void Packet(const WDistributable& object, int type, const Bytes& payload) {
        Bytes bytes;
        // The bytes start with the object id and the type; the packet kind goes to OnReceivePacket
        // as an argument.
        bytes.U32(static_cast<uint32_t>(object.ObjectId())).U8(static_cast<uint32_t>(type));
        bytes.data.insert(bytes.data.end(), payload.data.begin(), payload.data.end());
        Inbound in(bytes.data);
        scope.manager.OnReceivePacket(ADistributionMng::kCustom, scope.client, in.message);
    }

    ReplicationScope scope;
    RecordingRouter router;
};

// Both packets open with 129, 2 and the object id; the next byte tells a node message (1) from a
// script message (2). An empty Symbol is written as an empty string, and 300 goes out as one byte,
// 300 - 256 = 44.
TEST_F(NetMessangerTest, SimSendsNodeAndScriptPackets) {
    auto sim = Make<ANetMessageSim>("ANetMessageSim", "user");
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(scope.manager.FindObject(sim->ObjectId()), sim.get());
    const uint32_t id = static_cast<uint32_t>(sim->ObjectId());

    sim->SendNodeMessage(Symbol("door"), "WMessage", Symbol("open"), Symbol(), 0);
    sim->SendScriptMessage(WString("mover"), WString("arrived"), 300, 0);
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(
        sent[0].bytes,
        Bytes().U32(129).U8(2).U32(id).U8(1).Str("door").Str("WMessage").Str("open").Str("").data);
    EXPECT_EQ(sent[1].bytes,
              Bytes().U32(129).U8(2).U32(id).U8(2).Str("mover").Str("arrived").U8(300 & 0xff).data);

    // A posted message gives its own class name, name and target.
    WMessageMng messages;
    WMessage* posted = messages.Post("close", "prop", nullptr, 0);
    ASSERT_NE(posted, nullptr);
    sim->SendNodeMessage(Symbol("gate"), *posted, 0);
    // Only one packet is found, since the earlier TakeSent took the first two away.
    sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Bytes()
                                 .U32(129)
                                 .U8(2)
                                 .U32(id)
                                 .U8(1)
                                 .Str("gate")
                                 .Str("WMessage")
                                 .Str("close")
                                 .Str("prop")
                                 .data);
}

// Of five packets only two post. Type 0 carries class, name and target; type 1 puts a node name in
// front, and the posted message is then delivered to that node. The packet cut by one byte posts
// nothing, not even a message with a shortened target.
TEST_F(NetMessangerTest, SimPacketsFromAClient) {
    auto sim = Make<ANetMessageSim>("ANetMessageSim", "user");
    ASSERT_NE(sim, nullptr);
    Packet(*sim, 0, Bytes().Str("WTriggerMessage").Str("onenter").Str("trigger"));
    Packet(*sim, 1, Bytes().Str("gate").Str("").Str("open").Str("prop"));
    Packet(*sim, 2, Bytes().Str("a").Str("b").U8(3));                          // only logged
    Packet(*sim, 7, Bytes().Str("x"));                                         // unknown type
    Packet(*sim, 0, Bytes().Str("WMessage").Str("start").Str("prop").Cut(1));  // cut short
    EXPECT_EQ(router.posts,
              (std::vector<std::string>{"onenter:trigger(WTriggerMessage)", "open:prop()"}));
    EXPECT_EQ(router.delivered, (std::vector<std::string>{"gate"}));
    EXPECT_TRUE(router.payloads.empty());
}

TEST_F(NetMessangerTest, MessangerPostsAndLetsTheMessageReadItsPayload) {
    auto messanger = Make<ANetMessanger>("ANetMessanger", "MessagePlugin");
    ASSERT_NE(messanger, nullptr);
    EXPECT_GE(messanger->ObjectId(), 0);
    // The 9 after the three strings is left for the message itself. ReadPayload picks it up with a
    // new reader, so the read position belongs to the net message and not to the reader.
    Packet(*messanger, 0, Bytes().Str("ANetMessangerMsg").Str("createplayer").Str("network").U8(9));
    // Type 1 posts nothing here, unlike in the sim.
    Packet(*messanger, 1, Bytes().Str("WMessage").Str("open").Str("prop"));
    EXPECT_EQ(router.posts, (std::vector<std::string>{"createplayer:network(ANetMessangerMsg)"}));
    EXPECT_EQ(router.payloads, (std::vector<int>{9}));
}

TEST_F(NetMessangerTest, MessangerMessagesCanBePosted) {
    auto messanger = Make<ANetMessanger>("ANetMessanger", "MessagePlugin");
    ASSERT_NE(messanger, nullptr);
    WMessageMng messages;
    // Replaces the recording router with a real message queue, so the class name in the packet has
    // to yield an actual message object.
    TheNetMessageRouter = &messages;
    Packet(*messanger, 0, Bytes().Str("ANetMessangerMsg").Str("createplayer").Str("network"));
    ASSERT_EQ(messages.GetQueueCount(), 1);
    EXPECT_STREQ(messages.GetQueued(0)->ClassNameText(), "ANetMessangerMsg");
    EXPECT_STREQ(messages.GetQueued(0)->NameText(), "createplayer");
}

}  // namespace

// The distribution manager: ids, the per-frame update window, announcing objects to
// an entering client, and what it takes from clients.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "foundation/plugin_factory.h"
#include "foundation/plugin_mng.h"
#include "shell/tests/replication_support.h"
#include "shell/wdistributable.h"

namespace {

// A replicated object the per-frame cycle looks after, with one counter.
class Counter : public WDistributable {
public:
    Counter() {
        SetFlags(kFlagCycle);
        RegisterField(kFieldInt, &value, -1);
    }
    void OnReceivePacket(int packetType, ANetMessage& message) override {
        (void)message;
        packets.push_back(packetType);
    }
    int32_t value = 0;
    std::vector<int> packets;
};

// Registered, so that an announce naming it could make one.
PluginFactoryFor<Counter> counterFactory("TestCounter", "TestPlugin");
PluginRegistrar counterRegistrar(&counterFactory);

std::unique_ptr<Counter> NewCounter(ADistributionMng& manager) {
    auto counter = std::make_unique<Counter>();
    counter->SetFactory(&counterFactory);
    manager.AddObject(counter.get());
    return counter;
}

// Sub-type and object id of a 128 message; -1, -1 for other messages.
std::pair<int, int32_t> Distribution(const platform::engine::ClientMessage& sent) {
    Wire wire(sent);
    if (wire.U32() != 128) return {-1, -1};
    const int subType = static_cast<int>(wire.U8());
    return {subType, static_cast<int32_t>(wire.U32())};
}

void FromClient(ReplicationScope& scope, int subType, const Bytes& bytes) {
    Inbound in(bytes.data);
    scope.manager.OnReceivePacket(subType, scope.client, in.message);
}

TEST(DistributionMngTest, IdsStartAtZeroAndContinueAfterReset) {
    ReplicationScope scope;
    auto a = NewCounter(scope.manager);
    auto b = NewCounter(scope.manager);
    EXPECT_EQ(a->ObjectId(), 0);
    EXPECT_EQ(b->ObjectId(), 1);
    EXPECT_TRUE(a->IsValid());
    scope.manager.Reset();
    auto c = NewCounter(scope.manager);
    EXPECT_EQ(c->ObjectId(), 2);
    EXPECT_EQ(scope.manager.FindObject(2), c.get());

    // Registering an object again keeps its one entry.
    scope.manager.AddObject(c.get());
    EXPECT_EQ(scope.manager.GetObjectCount(), 3);

    // Objects made without the registry, or flagged so, are not registered.
    Counter loose;
    scope.manager.AddObject(&loose);
    Counter flagged;
    flagged.SetFactory(&counterFactory);
    flagged.SetFlags(WDistributable::kFlagNotRegistered);
    scope.manager.AddObject(&flagged);
    EXPECT_EQ(loose.ObjectId(), -1);
    EXPECT_EQ(flagged.ObjectId(), -1);

    ADistributionMng fresh;
    Counter other;
    other.SetFactory(&counterFactory);
    fresh.AddObject(&other);
    EXPECT_EQ(other.ObjectId(), 0);
    other.SetObjectId(-1);  // it is not the scope's manager's object 0
}

TEST(DistributionMngTest, AThousandObjectsAtAHundredFramesPerSecondTakeFourAFrame) {
    ReplicationScope scope;
    std::vector<std::unique_ptr<Counter>> counters;
    for (int i = 0; i < 1000; ++i)
        counters.push_back(NewCounter(scope.manager));
    const int32_t fast = 500;
    const int32_t slow = 900;
    counters[fast]->SetRate(40);
    counters[slow]->SetRate(30);

    scope.clock.frameTime = 0.01f;
    scope.clock.time = 1.0f;
    scope.manager.Update();  // announces everything; the window moves to [4, 8]
    TakeSent(scope.client);
    EXPECT_TRUE(counters[999]->IsAnnounced());

    std::vector<int> sendsPerFrame;
    std::multiset<int32_t> cycle;  // objects updated in frames 0 to 248
    int fastUpdates = 0;
    int slowUpdates = 0;
    for (int frame = 0; frame < 250; ++frame) {
        // The first frame is 0.1 s after the announcements' full updates.
        scope.clock.time = 1.1f + 0.01f * static_cast<float>(frame);
        for (auto& counter : counters)
            ++counter->value;
        scope.manager.Update();
        int sends = 0;
        for (const auto& sent : TakeSent(scope.client)) {
            const auto [subType, id] = Distribution(sent);
            ASSERT_EQ(subType, 1);
            if (id == fast) {
                ++fastUpdates;
            } else if (id == slow) {
                ++slowUpdates;
            } else {
                ++sends;
                if (frame < 249) cycle.insert(id);
            }
        }
        sendsPerFrame.push_back(sends);
    }
    // Windows [4, 8], [8, 12] ...: the shared end was sent a frame before and waits
    // for its interval, so each frame brings four new objects; the window reaches the
    // end at [996, 1000] and starts again at [0, 4].
    EXPECT_EQ(sendsPerFrame[0], 5);
    EXPECT_EQ(sendsPerFrame[1], 4);
    EXPECT_EQ(sendsPerFrame[60], 4);
    EXPECT_EQ(sendsPerFrame[248], 3);
    EXPECT_EQ(sendsPerFrame[249], 5);
    EXPECT_EQ(cycle.size(), 994u);  // objects 4 to 999 but the two below, once each
    EXPECT_EQ(std::set<int32_t>(cycle.begin(), cycle.end()).size(), 994u);
    EXPECT_EQ(*cycle.begin(), 4);
    // Rate 40 is looked at every frame (its 0.025 s interval lets about every third
    // frame through); rate 30 only when the window reaches it.
    EXPECT_GE(fastUpdates, 80);
    EXPECT_EQ(slowUpdates, 1);
}

TEST(DistributionMngTest, EnteringClientGetsTheAnnouncesThenTheIdCount) {
    ReplicationScope scope;
    auto shown = NewCounter(scope.manager);
    auto hidden = NewCounter(scope.manager);
    hidden->SetFlags(WDistributable::kFlagNotAnnounced);
    auto last = NewCounter(scope.manager);

    scope.manager.OnClientEnterWorld(scope.client);
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 5u);
    // Each announce is followed by the object's full update.
    const std::pair<int, int32_t> expected[] = {{0, 0}, {1, 0}, {0, 2}, {1, 2}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Distribution(sent[static_cast<size_t>(i)]), expected[i]) << i;
    Wire announce(sent[0]);
    announce.U32();
    announce.U8();
    announce.U32();
    EXPECT_EQ(announce.Str(), "TestCounter");
    Wire entered(sent[4]);
    EXPECT_EQ(entered.U32(), 131u);
    EXPECT_EQ(entered.U8(), 1u);
    EXPECT_EQ(entered.U32(), 3u);  // ids handed out
    EXPECT_TRUE(entered.ok && entered.AtEnd());

    scope.manager.OnClientExitWorld(scope.client);
    sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{131, 0, 0, 0, 2}));
}

TEST(DistributionMngTest, ClientsCannotCreateOrDestroyObjects) {
    ReplicationScope scope;
    auto counter = NewCounter(scope.manager);
    const uint32_t id = static_cast<uint32_t>(counter->ObjectId());
    TakeSent(scope.client);

    FromClient(scope, ADistributionMng::kAnnounce, Bytes().U32(5).Str("TestCounter"));
    FromClient(scope, ADistributionMng::kDestroyed, Bytes().U32(id));
    EXPECT_EQ(scope.manager.GetObjectCount(), 1);
    EXPECT_EQ(scope.manager.FindObject(static_cast<int32_t>(id)), counter.get());
    EXPECT_EQ(scope.manager.FindObject(5), nullptr);
    EXPECT_TRUE(TakeSent(scope.client).empty());  // nobody told of a destruction

    // Updates and packets for ids that are not registered are dropped.
    FromClient(scope, ADistributionMng::kUpdate, Bytes().U32(9).U8(1).U8(1).U32(3));
    FromClient(scope, ADistributionMng::kUpdate, Bytes().U32(0xffffffffu).U8(1).U8(1).U32(3));
    FromClient(scope, ADistributionMng::kCustom, Bytes().U32(9).U8(4));
    EXPECT_EQ(counter->value, 0);
    EXPECT_TRUE(TakeSent(scope.client).empty());

    // A custom packet reaches its object; one cut before its type does not.
    FromClient(scope, ADistributionMng::kCustom, Bytes().U32(id).U8(6));
    FromClient(scope, ADistributionMng::kCustom, Bytes().U32(id));
    FromClient(scope, ADistributionMng::kCustom, Bytes().U16(id));
    EXPECT_EQ(counter->packets, (std::vector<int>{6}));
}

TEST(DistributionMngTest, ReceivingSideTakesAnnouncesAndDestroyedPackets) {
    ReplicationScope scope;
    scope.manager.SetReceivingSide(true);
    FromClient(scope, ADistributionMng::kAnnounce, Bytes().U32(5).Str("TestCounter"));
    FromClient(scope, ADistributionMng::kAnnounce, Bytes().U32(6).Str("TestNoSuchClass"));
    FromClient(scope, ADistributionMng::kAnnounce, Bytes().U32(7).U16(40).U8('T'));  // cut short
    ASSERT_EQ(scope.manager.GetObjectCount(), 1);
    WDistributable* made = scope.manager.FindObject(5);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassNameText(), "TestCounter");
    EXPECT_FALSE(made->IsValid());  // until its fields arrive

    FromClient(scope, ADistributionMng::kDestroyed, Bytes().U32(5));
    EXPECT_EQ(scope.manager.GetObjectCount(), 0);
}

TEST(DistributionMngTest, DestroyedObjectIsUnlistedAndClientsAreTold) {
    ReplicationScope scope;
    auto counter = NewCounter(scope.manager);
    TakeSent(scope.client);
    counter.reset();
    EXPECT_EQ(scope.manager.GetObjectCount(), 0);
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{128, 0, 0, 0, 3, 0, 0, 0, 0}));
}

}  // namespace

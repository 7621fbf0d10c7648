#include "platform/engine/server.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/bit_message.h"
#include "platform/engine/engine.h"
#include "platform/engine/tests/plain_object.h"

namespace platform::engine {
namespace {

// What the test objects were told, in order.
std::vector<std::string> Log;
ILTServer* Services = nullptr;
// The handles of the test objects destroyed, in order, and the objects whose
// destructor removes another one.
std::vector<EngineHandle> Destroyed;
std::map<EngineHandle, EngineHandle> RemovesWhenDestroyed;

// A small engine class: logs its messages, reads "Speed" when created, asks for an
// update 0.5 s after its first one, and removes itself at its second update.
class TestProp final : public EngineObject {
public:
    ~TestProp() override {
        Log.push_back("destroyed");
        Destroyed.push_back(handle_);
        auto other = RemovesWhenDestroyed.find(handle_);
        if (other != RemovesWhenDestroyed.end()) Services->RemoveObject(other->second);
    }
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override {
        Log.push_back("msg" + std::to_string(id) + "/" + std::to_string(value).substr(0, 3));
        if (id == kEngineMsgCreate) {
            auto* record = static_cast<EngineCreateRecord*>(data);
            float speed = -1.0f;
            Services->GetPropReal("Speed", &speed);
            // Through int32: a negative float does not convert to an unsigned int.
            record->flags = static_cast<uint32_t>(static_cast<int32_t>(speed * 10.0f));
            char name[EngineCreateRecord::kNameSize] = "code";
            Services->GetPropString("Name", name, sizeof(name));
            CopyBounded(record->name, sizeof(record->name), name);
        } else if (id == kEngineMsgFirstUpdate) {
            Services->SetNextUpdate(handle_, 0.5f);
        } else if (id == kEngineMsgUpdate) {
            Services->RemoveObject(handle_);
        }
        return 1;
    }
    uint32_t OnObjectMessage(EngineHandle, ILTMessageRead*) override { return 1; }
    uint32_t ForwardCreate(void* r, float v) override { return OnEngineMessage(0, r, v); }
    uint32_t ForwardFirstUpdate(float v) override { return OnEngineMessage(1, nullptr, v); }
    uint32_t ForwardUpdate() override { return OnEngineMessage(2, nullptr, 0); }
    uint32_t Forward3(void* d, float v) override { return OnEngineMessage(3, d, v); }
    uint32_t Forward4(void* d) override { return OnEngineMessage(4, d, 0); }
    uint32_t Forward6(void* d) override { return OnEngineMessage(6, d, 0); }
    uint32_t Forward7(void* d, float v) override { return OnEngineMessage(7, d, v); }
    uint32_t Forward8(void* d, float v) override { return OnEngineMessage(8, d, v); }
    uint32_t Forward9(void* d) override { return OnEngineMessage(9, d, 0); }
    uint32_t Forward10() override { return OnEngineMessage(10, nullptr, 0); }
    uint32_t Forward12() override { return OnEngineMessage(12, nullptr, 0); }
    uint32_t Forward13() override { return OnEngineMessage(13, nullptr, 0); }
    uint32_t ForwardAllObjectsCreated() override { return OnEngineMessage(14, nullptr, 0); }
};

EngineObject* ConstructTestProp(void* memory) {
    return memory != nullptr ? new (memory) TestProp() : nullptr;
}
void DestructTestProp(EngineObject* object) {
    object->~EngineObject();
}

PropDef TestPropProps[] = {
    {"\"__NOPROP__!!\"", kPropString, {}, 0, "", 0, {0, 0}},
    {"Speed", kPropReal, {}, 1.5f, "", 0, {0, 0}},
};
ClassDef TestPropDef = {"TestProp",       nullptr, 0, ConstructTestProp,
                        DestructTestProp, nullptr, 1, TestPropProps + 1,
                        sizeof(TestProp), {0, 0}};

ClassDef** TestSetup(int* count, ILTServer* server, int* version) {
    static ClassDef* classes[] = {&TestPropDef};
    Services = server;
    *count = 1;
    *version = 1;
    return classes;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log.clear();
        Destroyed.clear();
        RemovesWhenDestroyed.clear();
        engine_.Files().AddRoot(TESTDATA_DIR);
        ASSERT_TRUE(engine_.AttachModule(TestSetup, nullptr));
    }
    Engine engine_;
    Server& server_ = engine_.GetServer();
};

TEST_F(ServerTest, WorldObjectsGetTheirMessagesInOrder) {
    ASSERT_EQ(server_.LoadWorld("worlds/props", 1), kEngineOk);
    EXPECT_EQ(server_.WorldName(), "worlds/props");
    ASSERT_EQ(server_.RunWorld(), kEngineOk);
    // Two objects of the known class; the unknown class is reported and skipped.
    ASSERT_EQ(server_.Objects().size(), 2u);
    EXPECT_EQ(Log, (std::vector<std::string>{"msg0/1.0", "msg0/1.0", "msg14/0.0", "msg14/0.0"}));
    ASSERT_EQ(server_.ConsoleLines().size(), 1u);
    EXPECT_NE(server_.ConsoleLines()[0].find("NoSuchClass"), std::string::npos);

    // "Speed" from the file, else the class table's default.
    EngineHandle first = server_.FindByName("first");
    EngineHandle second = server_.FindByName("second");
    EXPECT_EQ(server_.FindObject(first)->flags[0], 25u);
    EXPECT_EQ(server_.FindObject(second)->flags[0], 15u);

    Log.clear();
    engine_.RunFrame(0.1f);
    EXPECT_EQ(Log, (std::vector<std::string>{"msg1/1.0", "msg1/1.0"}));
    Log.clear();
    engine_.RunFrame(0.3f);
    EXPECT_TRUE(Log.empty());
    engine_.RunFrame(0.2f);  // 0.5 s after the first update: update, removal at frame end
    EXPECT_EQ(Log, (std::vector<std::string>{"msg2/0.0", "msg2/0.0", "destroyed", "destroyed"}));
    EXPECT_TRUE(server_.Objects().empty());
}

TEST_F(ServerTest, UnreadableWorldValuesAreLoggedAndTheDefaultHolds) {
    ASSERT_EQ(server_.LoadWorld("worlds/bad_values", 1), kEngineOk);
    ASSERT_EQ(server_.RunWorld(), kEngineOk);
    EXPECT_EQ(server_.ConsoleLines().size(), 15u);
    EXPECT_NE(server_.ConsoleLines().back().find(
                  "object 'unreadable': property 'Speed' has no usable REAL value; skipped"),
              std::string::npos);
    // "Speed" = 1e999 was skipped: the class table's 1.5 holds.
    EXPECT_EQ(server_.FindObject(server_.FindByName("unreadable"))->flags[0], 15u);
}

TEST_F(ServerTest, ObjectsMadeByCodeHaveNoProperties) {
    EngineCreateRecord record;
    EngineObject* object = server_.CreateObject(server_.GetClass("TestProp"), &record);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->Handle(), 0u);
    EXPECT_EQ(server_.FindObject(object->Handle())->flags[0], static_cast<uint32_t>(-10));
    EXPECT_EQ(server_.FindObject(object->Handle())->name, "code");
    EXPECT_EQ(Log.front(), "msg0/0.0");
    EXPECT_EQ(server_.GetClass("Unknown"), nullptr);
    EXPECT_EQ(server_.CreateObject(nullptr, &record), nullptr);
    // Removal outside a frame happens at once.
    EXPECT_EQ(server_.RemoveObject(object->Handle()), kEngineOk);
    EXPECT_EQ(Log.back(), "destroyed");
}

// Objects removed inside a call into the module stay until the outermost call ends;
// then they go in handle order, and with them those their destructors remove, while
// the others stay. A removed object is no longer listed in the meantime.
TEST_F(ServerTest, RemovalsWaitForTheOutermostCallAndGoInHandleOrder) {
    std::vector<EngineHandle> made;
    for (int i = 0; i < 5; ++i) {
        EngineCreateRecord record;
        EngineObject* object = server_.CreateObject(&TestPropDef, &record);
        ASSERT_NE(object, nullptr);
        made.push_back(object->Handle());
    }
    RemovesWhenDestroyed[made[1]] = made[2];
    server_.BeginCallbacks();
    server_.BeginCallbacks();
    EXPECT_EQ(server_.RemoveObject(made[3]), kEngineOk);
    EXPECT_EQ(server_.RemoveObject(made[1]), kEngineOk);
    EXPECT_EQ(server_.RemoveObject(made[1]), kEngineNotFound) << "marked already";
    server_.EndCallbacks();
    EXPECT_TRUE(Destroyed.empty()) << "still inside the outer call";
    EXPECT_EQ(server_.Objects().size(), 3u);
    server_.EndCallbacks();
    // The object made[1]'s destructor removes goes at once, outside any call.
    EXPECT_EQ(Destroyed, (std::vector<EngineHandle>{made[1], made[2], made[3]}));
    EXPECT_EQ(server_.Objects(), (std::vector<EngineHandle>{made[0], made[4]}));
    EXPECT_EQ(server_.FindObject(made[2]), nullptr);

    // Outside a call the removal is at once; nothing marked is left to flush.
    EXPECT_EQ(server_.RemoveObject(made[4]), kEngineOk);
    EXPECT_EQ(Destroyed.back(), made[4]);
    server_.FlushRemovals();
    EXPECT_EQ(server_.Objects(), (std::vector<EngineHandle>{made[0]}));
}

// Objects that note their first update, and may make or remove another object in it.
std::vector<EngineHandle> FirstUpdates;
std::vector<EngineHandle> MadeInUpdate;
EngineHandle MakesOne = 0;
std::map<EngineHandle, EngineHandle> RemovesInUpdate;
ClassDef* WalkerClass = nullptr;

class Walker final : public test::QuietObject {
public:
    uint32_t ForwardFirstUpdate(float) override {
        FirstUpdates.push_back(handle_);
        if (handle_ == MakesOne) {
            EngineCreateRecord record;
            MadeInUpdate.push_back(Services->CreateObject(WalkerClass, &record)->Handle());
        }
        auto other = RemovesInUpdate.find(handle_);
        if (other != RemovesInUpdate.end()) Services->RemoveObject(other->second);
        return 1;
    }
};

EngineObject* ConstructWalker(void* memory) {
    return new (memory) Walker();
}
void DestructWalker(EngineObject* object) {
    object->~EngineObject();
}
ClassDef WalkerDef = {"Walker", nullptr, 0,       ConstructWalker, DestructWalker,
                      nullptr,  0,       nullptr, sizeof(Walker),  {0, 0}};

// The frame's walk over the objects, after many have come and gone (so that the
// list it walks has been closed up): every live object gets its first update once,
// in handle order; one removed during the walk is skipped, and one made during it
// waits for the next frame.
TEST_F(ServerTest, TheFrameWalkVisitsTheLiveObjectsInHandleOrder) {
    FirstUpdates.clear();
    MadeInUpdate.clear();
    RemovesInUpdate.clear();
    WalkerClass = &WalkerDef;
    auto make = [&] {
        EngineCreateRecord record;
        EngineObject* object = server_.CreateObject(&WalkerDef, &record);
        return object != nullptr ? object->Handle() : 0u;
    };
    std::vector<EngineHandle> live;
    for (int round = 0; round < 4; ++round) {
        std::vector<EngineHandle> made;
        for (int i = 0; i < 30; ++i)
            made.push_back(make());
        // Two of every three go at once.
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (i % 3 != 0) {
                EXPECT_EQ(server_.RemoveObject(made[i]), kEngineOk);
            } else {
                live.push_back(made[i]);
            }
        }
    }
    ASSERT_EQ(server_.Objects(), live);
    MakesOne = live[1];
    RemovesInUpdate[live[2]] = live.back();
    RemovesInUpdate[live[5]] = live[3];  // one already visited: nothing changes for it

    server_.UpdateObjects();
    std::vector<EngineHandle> expected(live.begin(), live.end() - 1);
    EXPECT_EQ(FirstUpdates, expected);
    ASSERT_EQ(MadeInUpdate.size(), 1u);
    FirstUpdates.clear();
    server_.UpdateObjects();
    EXPECT_EQ(FirstUpdates, MadeInUpdate) << "the object made in the walk, a frame later";
    FirstUpdates.clear();
    server_.UpdateObjects();
    EXPECT_TRUE(FirstUpdates.empty());
}

// Objects that ask for updates at their own times among many that never do: each
// frame updates exactly the objects whose time has come, in handle order, whatever
// happened to the list meanwhile (objects removed and the list closed up, an update
// asked again from within an update, an object marked for removal while due).
std::vector<EngineHandle> Updates;
std::map<EngineHandle, float> AgainAfter;

class Ticker final : public test::QuietObject {
public:
    uint32_t ForwardUpdate() override {
        Updates.push_back(handle_);
        auto again = AgainAfter.find(handle_);
        if (again != AgainAfter.end()) Services->SetNextUpdate(handle_, again->second);
        auto other = RemovesInUpdate.find(handle_);
        if (other != RemovesInUpdate.end()) Services->RemoveObject(other->second);
        return 1;
    }
};

EngineObject* ConstructTicker(void* memory) {
    return new (memory) Ticker();
}
ClassDef TickerDef = {"Ticker", nullptr, 0,       ConstructTicker, DestructWalker,
                      nullptr,  0,       nullptr, sizeof(Ticker),  {0, 0}};

TEST_F(ServerTest, TheFrameWalkUpdatesExactlyTheObjectsWhoseTimeHasCome) {
    Updates.clear();
    AgainAfter.clear();
    RemovesInUpdate.clear();
    auto make = [&] {
        EngineCreateRecord record;
        EngineObject* object = server_.CreateObject(&TickerDef, &record);
        return object != nullptr ? object->Handle() : 0u;
    };
    std::vector<EngineHandle> all;
    for (int i = 0; i < 60; ++i)
        all.push_back(make());
    engine_.RunFrame(0.1f);  // first updates; time 0.1
    EXPECT_TRUE(Updates.empty());
    // The requests are made before two of every three objects go and the list is
    // closed up.
    std::vector<EngineHandle> live;
    for (std::size_t i = 0; i < all.size(); i += 3)
        live.push_back(all[i]);
    const EngineHandle a = live[1];      // every 0.2 s, asked again from its update
    const EngineHandle b = live[7];      // once, 0.3 s from now
    const EngineHandle c = live[15];     // due with a, which removes it first
    const EngineHandle d = live.back();  // asked, then the request is taken back
    AgainAfter[a] = 0.2f;
    RemovesInUpdate[a] = c;
    server_.SetNextUpdate(a, 0.2f);
    server_.SetNextUpdate(b, 0.3f);
    server_.SetNextUpdate(c, 0.2f);
    server_.SetNextUpdate(d, 0.1f);
    server_.SetNextUpdate(d, 0.0f);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i % 3 != 0) {
            ASSERT_EQ(server_.RemoveObject(all[i]), kEngineOk);
        }
    }
    ASSERT_EQ(server_.Objects(), live);
    const std::vector<std::vector<EngineHandle>> expected = {
        {},   // 0.2
        {a},  // 0.3 (c, due as well, is marked for removal by a's update)
        {b},  // 0.4
        {a},  // 0.5
        {},   // 0.6
        {a},  // 0.7
    };
    for (std::size_t frame = 0; frame < expected.size(); ++frame) {
        SCOPED_TRACE(frame);
        Updates.clear();
        engine_.RunFrame(0.1f);
        EXPECT_EQ(Updates, expected[frame]);
    }
    EXPECT_TRUE(server_.WasRemoved(c));
}

TEST_F(ServerTest, MissingWorldIsRefusedAndKeepsTheOldName) {
    ASSERT_EQ(server_.LoadWorld("worlds/props.dat", 1), kEngineOk);
    EXPECT_EQ(server_.LoadWorld("worlds/nowhere", 1), kEngineNotFound);
    EXPECT_EQ(server_.WorldName(), "worlds/props.dat");
    EXPECT_STREQ(engine_.GetTovel().GetCurrentWorldName(), "worlds/props.dat");
}

TEST_F(ServerTest, ClientMessagesAreQueuedWithTheirDelivery) {
    EngineClient one = server_.AddClient();
    EngineClient two = server_.AddClient();
    ILTMessageWrite* write = nullptr;
    ASSERT_EQ(engine_.GetCommon().CreateMessage(&write), kEngineOk);
    write->WriteBits(0x0A0B, 16);
    ILTMessageRead* read = write->Read();
    EXPECT_EQ(server_.SendToClient(read, one, kMessageGuaranteed), kEngineOk);
    EXPECT_EQ(server_.SendToClient(read, 0, 0), kEngineOk);  // every client
    EXPECT_EQ(server_.SendToClient(read, 99, 0), kEngineNotFound);
    read->Release();
    write->Release();

    std::vector<ClientMessage> first = server_.TakeClientMessages(one);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0].guaranteed);
    EXPECT_FALSE(first[1].guaranteed);
    EXPECT_EQ(first[0].bytes, (std::vector<uint8_t>{0x0B, 0x0A}));
    EXPECT_EQ(first[0].bitCount, 16u);
    EXPECT_EQ(server_.ClientMessages(two).size(), 1u);
    EXPECT_TRUE(server_.ClientMessages(one).empty());
}

TEST_F(ServerTest, RayCastsAnswerQueuedHitsThenNothing) {
    SegmentHit hit;
    hit.object = 42;
    server_.QueueSegmentHit(hit);
    SegmentQuery query;
    SegmentHit answer;
    EXPECT_TRUE(server_.IntersectSegment(query, &answer));
    EXPECT_EQ(answer.object, 42u);
    EXPECT_FALSE(server_.IntersectSegment(query, &answer));
    EXPECT_EQ(server_.SegmentQueries().size(), 2u);
}

TEST_F(ServerTest, GameInfoModeIsTwoUntilSet) {
    void* info = nullptr;
    ASSERT_EQ(server_.GetGameInfo(&info), kEngineOk);
    EXPECT_EQ(static_cast<EngineGameInfo*>(info)->mode, 2);
    server_.SetGameInfoMode(1);
    EXPECT_EQ(static_cast<EngineGameInfo*>(info)->mode, 1);
}

TEST(CommonTokenizer, SplitsStatementsAndKeepsQuotedTokensWhole) {
    Engine engine;
    TokenStatement statement;
    const char* text = "a b;  ;\"c d;e\" f\ng";
    statement.next = text;
    std::vector<std::vector<std::string>> statements;
    while (engine.GetCommon().ParseStatement(&statement) == kEngineOk) {
        std::vector<std::string> tokens(statement.tokens, statement.tokens + statement.count);
        statements.push_back(tokens);
    }
    EXPECT_EQ(statements,
              (std::vector<std::vector<std::string>>{{"a", "b"}, {}, {"c d;e", "f"}, {"g"}}));
    std::string longToken(300, 'x');
    statement.next = longToken.c_str();
    ASSERT_EQ(engine.GetCommon().ParseStatement(&statement), kEngineOk);
    EXPECT_EQ(std::string(statement.tokens[0]).size(), TokenStatement::kTokenSize - 1u);
}

}  // namespace
}  // namespace platform::engine
